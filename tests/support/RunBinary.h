#pragma once
#include <string>

namespace cellkeep::test {

struct RunResult {
    int Status = -1;    // exit status, -1 when the process did not exit normally
    std::string Output; // standard output and standard error together
};

// Runs the game binary with arguments (already quoted for the shell), with environment assignments
// ("NAME=value ...") in front.
RunResult RunCellkeep(const std::string& arguments, const std::string& environment = "");

} // namespace cellkeep::test
