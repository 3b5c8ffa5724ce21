/*
 * Turns each reported event into one line of JSON text, holds the lines in memory and appends them
 * to a log file in one batch. Report stamps and serialises at once, so Send only joins finished
 * lines, moves a log that would grow too large aside, and writes. The buffer is emptied only after
 * the whole batch is written and the file closed without error.
 */
#include "platform/services/JsonLinesAnalytics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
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

JsonLinesAnalytics::JsonLinesAnalytics(std::string path, std::function<std::string()> clock)
    : path(std::move(path)), clock(clock ? std::move(clock) : UtcNow) {}

// Last attempt to write; lines that still fail here are lost with the object.
JsonLinesAnalytics::~JsonLinesAnalytics() {
    Send();
}

std::string JsonLinesAnalytics::Line(const std::string& name, AnalyticsParameters parameters,
                                     const std::string& at) {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (AnalyticsParameter& parameter : parameters) {
        // A name given twice keeps its first place in the object but takes the later value.
        if (const int32_t* number = std::get_if<int32_t>(&parameter.Value)) {
            values[parameter.Name] = *number;
        } else {
            values[parameter.Name] = std::move(std::get<std::string>(parameter.Value));
        }
    }
    nlohmann::ordered_json line = {{"event", name}, {"at", at}, {"parameters", std::move(values)}};
    // Indent -1 keeps the object on one line, and line breaks inside strings are escaped. Invalid
    // UTF-8 is replaced, where the default handler would throw.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void JsonLinesAnalytics::Report(const std::string& name, AnalyticsParameters parameters) {
    // When full, the oldest line makes room for the new one.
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
    // The log's size as the entry at its name, a link not followed.
    struct stat entry {};
    // The rename replaces an earlier ".1" file, so one old log is kept. If it fails, the batch is
    // appended to the large log.
    if (::lstat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) &&
        std::size_t(entry.st_size) + text.size() > MaxBytes) {
        std::error_code renameError;
        std::filesystem::rename(path, path + ".1", renameError);
    }
    // Opened without following a link at its name (one would send the lines into another file), and
    // only when it is a plain file. A failed write keeps the whole batch buffered; if it failed part
    // way, the next send repeats it.
    errno = 0;
    const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool written = file >= 0 && ::fstat(file, &entry) == 0 && S_ISREG(entry.st_mode);
    if (file >= 0 && !written && errno == 0) {
        errno = EINVAL; // not a plain file
    }
    // A write may take only part: if 60 of 100 bytes go out, the next call starts at offset 60
    // with 40 left. A result of 0 counts as failure, so the loop cannot spin.
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(file, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? std::size_t(n) : 0;
    }
    // Saved first because close may change errno.
    const int error = errno;
    if (file >= 0) {
        // close stands first in the condition so that it also runs after a failed write.
        written = ::close(file) == 0 && written;
    }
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
