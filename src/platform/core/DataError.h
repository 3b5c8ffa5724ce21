#pragma once
#include <stdexcept>
#include <string>

namespace cellkeep::platform {

// Bad data: names the file, the JSON path inside it, and what was expected and found. Loading code
// throws it; the runner reports it; a failed load changes nothing that was running.
class DataError : public std::runtime_error {
public:
    DataError(std::string file, std::string jsonPath, std::string message)
        : std::runtime_error(Compose(file, jsonPath, message)), File(std::move(file)),
          JsonPath(std::move(jsonPath)), Message(std::move(message)) {}

    std::string File;
    std::string JsonPath;
    std::string Message;

private:
    static std::string Compose(const std::string& file, const std::string& path, const std::string& message) {
        std::string s = file.empty() ? std::string("<data>") : file;
        if (!path.empty()) {
            s += ": " + path;
        }
        return s + ": " + message;
    }
};

} // namespace cellkeep::platform
