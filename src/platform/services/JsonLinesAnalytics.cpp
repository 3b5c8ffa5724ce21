/*
 * Turns each event into a finished JSON line when it is reported and holds the lines in memory
 * until Send joins them into one block and appends it to the file. The time stamp is therefore
 * that of the report, not of the write. The buffer is emptied only after both write and close
 * succeed.
 */
#include "platform/services/JsonLinesAnalytics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

namespace cellkeep::platform {

namespace {

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

// Calling an empty std::function would throw, so UtcNow takes its place here.
JsonLinesAnalytics::JsonLinesAnalytics(std::string path, std::function<std::string()> clock)
    : path(std::move(path)), clock(clock ? std::move(clock) : UtcNow) {}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    Send();
}

std::string JsonLinesAnalytics::Line(const std::string& name, AnalyticsParameters parameters,
                                     const std::string& at) {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (AnalyticsParameter& parameter : parameters) {
        if (const int32_t* number = std::get_if<int32_t>(&parameter.Value)) {
            // A repeated name keeps its first position in the object but takes the last value.
            values[parameter.Name] = *number;
        } else {
            values[parameter.Name] = std::move(std::get<std::string>(parameter.Value));
        }
    }
    nlohmann::ordered_json line = {{"event", name}, {"at", at}, {"parameters", std::move(values)}};
    // Indent -1 puts the object on one line and line breaks inside text are escaped, so an event
    // never spans two lines.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void JsonLinesAnalytics::Report(const std::string& name, AnalyticsParameters parameters) {
    if (pending.size() >= MaxPending) {
        pending.erase(pending.begin());
    }
    pending.push_back(Line(name, std::move(parameters), clock()));
}

void JsonLinesAnalytics::Send() {
    if (pending.empty()) {
        return;
    }
    std::string text;
    for (const std::string& line : pending) {
        text += line;
        text += '\n';
    }
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(path, sizeError);
    // With 1,048,000 bytes on disk, a batch of 1,000 passes the limit of 1,048,576, so the file is
    // renamed first. A missing file sets sizeError and skips this.
    if (!sizeError && size + text.size() > MaxBytes) {
        std::error_code renameError;
        std::filesystem::rename(path, path + ".1", renameError);
    }
    // A failed write keeps the whole batch buffered; if it failed part way, the next send repeats it.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr) {
        // fclose stands first so that it runs even after a short write; buffered data may fail
        // only here.
        written = std::fclose(file) == 0 && written;
    }
    const int error = errno;
    if (written) {
        pending.clear();
        return;
    }
    if (!reportedFailure) {
        reportedFailure = true;
        messages.push_back("Analytics log " + path + " cannot be written (" + std::strerror(error) + "); " +
                           std::to_string(pending.size()) + " event(s) stay buffered.");
        std::fprintf(stderr, "%s\n", messages.back().c_str());
    }
}

} // namespace cellkeep::platform
