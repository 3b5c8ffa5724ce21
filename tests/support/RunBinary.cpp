/*
 * Starts the binary through a shell pipe, reads the pipe to its end and only then collects the
 * exit status, so a call blocks until the output closes.
 */
#include "support/RunBinary.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace cellkeep::test {

RunResult RunCellkeep(const std::string& arguments, const std::string& environment) {
    const std::string command = environment + (environment.empty() ? "" : " ") +
                                std::string(CELLKEEP_BINARY) + " " + arguments + " 2>&1";
    RunResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.Output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    // A shell ended by a signal has no exit code and gives -1.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace cellkeep::test
