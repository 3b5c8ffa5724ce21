#include "platform/services/LocalStorageAnalytics.h"

#include <utility>

#include <emscripten.h>

#include "platform/services/JsonLinesAnalytics.h"

namespace cellkeep::platform {

namespace {

// The UTC time as "2026-12-23T04:50:00Z", into text (at least 21 bytes).
// The bodies of EM_JS are JavaScript.
// clang-format off
EM_JS(void, cellkeep_utc_now, (char* text, int size),
      { stringToUTF8(new Date().toISOString().slice(0, 19) + "Z", text, size); });

// Appends lines (newline-separated, no final newline) to the entry, keeping the newest maxLines.
// 1 when written, 0 when the browser refused.
EM_JS(int, cellkeep_analytics_append, (const char* key, const char* lines, int maxLines), {
    try {
        var name = UTF8ToString(key);
        // clang-format on
        var old = window.localStorage.getItem(name);
        var all = (old ? old.split("\n") : []).concat(UTF8ToString(lines).split("\n"));
        if (all.length > maxLines)
            all = all.slice(all.length - maxLines);
        window.localStorage.setItem(name, all.join("\n"));
        return 1;
    } catch (e) {
        return 0;
    }
});

} // namespace

LocalStorageAnalytics::LocalStorageAnalytics(std::string k) : key(std::move(k)) {}

LocalStorageAnalytics::~LocalStorageAnalytics() {
    Send();
}

void LocalStorageAnalytics::Report(const std::string& name, AnalyticsParameters parameters) {
    char at[32] = {};
    cellkeep_utc_now(at, int(sizeof at));
    pending.push_back(JsonLinesAnalytics::Line(name, std::move(parameters), at));
}

void LocalStorageAnalytics::Send() {
    if (pending.empty()) {
        return;
    }
    std::string text;
    for (const std::string& line : pending) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    if (cellkeep_analytics_append(key.c_str(), text.c_str(), MaxLines)) {
        pending.clear();
    }
}

} // namespace cellkeep::platform
