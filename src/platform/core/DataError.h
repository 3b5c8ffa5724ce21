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

    // Text for a message: past most bytes, its start and end with the middle left out (a file name or
    // a value echoed from the input may be megabytes long). Never cuts inside a UTF-8 character.
    static std::string Cut(const std::string& text, std::size_t most = 400) {
        if (text.size() <= most) {
            return text;
        }
        std::size_t head = most / 2, tail = text.size() - most / 2;
        while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80) {
            --head;
        }
        while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80) {
            ++tail;
        }
        return text.substr(0, head) + "…(" + std::to_string(tail - head) + " bytes left out)…" +
               text.substr(tail);
    }

private:
    static std::string Compose(const std::string& file, const std::string& path, const std::string& message) {
        std::string s = file.empty() ? std::string("<data>") : Cut(file);
        if (!path.empty()) {
            s += ": " + Cut(path);
        }
        return s + ": " + Cut(message, 1000);
    }
};

} // namespace cellkeep::platform
