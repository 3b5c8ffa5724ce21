#include "platform/core/JsonText.h"

#include <algorithm>
#include <vector>

#include "platform/core/DataError.h"

namespace cellkeep::platform {

namespace {

// Where the parser is: one frame per open array or object. An array counts the elements begun so
// far; an object remembers its last key.
struct Frame {
    bool IsArray = false;
    std::size_t Count = 0;
    std::string Key;
};

// The JSON path of the value being read: "levels[2].Waves[0].Delay".
std::string PathOf(const std::vector<Frame>& frames) {
    std::string path;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        if (f.IsArray) {
            // Open containers below the top are the element begun last; at the top, the next one.
            const std::size_t index = i + 1 < frames.size() ? f.Count - 1 : f.Count;
            path += "[" + std::to_string(index) + "]";
        } else if (!f.Key.empty() || i + 1 < frames.size()) {
            path += (path.empty() ? "" : ".") + f.Key;
        }
    }
    return path;
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest reads well alone.
std::string WithoutPrefix(const std::string& message) {
    const std::size_t bracket = message.find("] ");
    return bracket == std::string::npos ? message : message.substr(bracket + 2);
}

// Throws DataError at the first text (a string value or key) longer than MAX_TEXT_BYTES, before the
// parser builds it; its place is given by line and column, as the parser's own errors are.
void RefuseLongTexts(const std::string& text, const std::string& file) {
    for (std::size_t at = text.find('"'); at != std::string::npos;) {
        std::size_t end = at + 1;
        for (;; ++end) {
            end = text.find('"', end);
            if (end == std::string::npos) {
                return; // unterminated: the parser says so
            }
            std::size_t backslashes = 0;
            while (text[end - 1 - backslashes] == '\\') {
                ++backslashes;
            }
            if (backslashes % 2 == 0) {
                break;
            }
        }
        if (end - at - 1 > JsonText::MAX_TEXT_BYTES) {
            const std::size_t lineStart = text.rfind('\n', at);
            const std::size_t line = 1 + std::size_t(std::count(text.begin(), text.begin() + long(at), '\n'));
            const std::size_t column = at - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
            throw DataError(file, "",
                            "a text of " + std::to_string(end - at - 1) + " bytes at line " +
                                std::to_string(line) + ", column " + std::to_string(column) +
                                ", longer than the " + std::to_string(JsonText::MAX_TEXT_BYTES) + " allowed");
        }
        at = text.find('"', end + 1);
    }
}

} // namespace

Json JsonText::Parse(const std::string& text, const std::string& file) {
    RefuseLongTexts(text, file);
    std::vector<Frame> frames;
    auto track = [&](int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            if (depth >= MAX_DEPTH) {
                throw DataError(file, PathOf(frames),
                                "nested deeper than " + std::to_string(MAX_DEPTH) + " arrays and objects");
            }
            if (!frames.empty() && frames.back().IsArray) {
                ++frames.back().Count;
            }
            frames.push_back({event == Json::parse_event_t::array_start, 0, {}});
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            if (!frames.empty()) {
                frames.pop_back();
            }
            break;
        case Json::parse_event_t::key:
            if (!frames.empty() && parsed.is_string()) {
                frames.back().Key = parsed.get<std::string>();
            }
            break;
        case Json::parse_event_t::value:
            if (!frames.empty() && frames.back().IsArray) {
                ++frames.back().Count;
            }
            break;
        }
        return true;
    };
    try {
        return Json::parse(text, track);
    } catch (const Json::parse_error& e) {
        throw DataError(file, "", WithoutPrefix(e.what()));
    } catch (const Json::exception& e) {
        // A number beyond double range: the lexer stops at the value, so the path is where it stands.
        throw DataError(file, PathOf(frames), WithoutPrefix(e.what()));
    }
}

} // namespace cellkeep::platform
