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

// How often part occurs in text, overlapping occurrences included.
inline size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace cellkeep::test
