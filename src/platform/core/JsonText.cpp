#include "platform/core/JsonText.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/core/DataError.h"

namespace cellkeep::platform {

namespace {

// Where the parser is: one frame per open array or object. An array counts the elements begun so
// far; an object remembers its last key and, once it has many, where each key stands.
struct Frame {
    bool IsArray = false;
    std::size_t Count = 0;
    std::string Key;
    std::unordered_map<std::string, std::size_t> Index;
};

// Objects with fewer keys are searched for a repeated key one by one; larger ones through Index.
constexpr std::size_t INDEXED_FROM = 16;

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

// Builds the tree from the parser's events. An object's members are appended in order without the
// ordered map's search for the key (which makes an object of n keys cost n squared); a repeated key
// replaces the value where the key first stood, as the ordered map would.
class TreeBuilder {
public:
    using Object = Json::object_t;
    using Members = Object::Container;

    explicit TreeBuilder(const std::string& file) : file(file) {}

    Json& Root() { return root; }

    bool null() { return Value(nullptr); }
    bool boolean(bool value) { return Value(value); }
    bool number_integer(Json::number_integer_t value) { return Value(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return Value(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return Value(value); }
    bool string(Json::string_t& value) { return Value(std::move(value)); }
    bool binary(Json::binary_t& value) { return Value(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return Open(Json::object(), false); }
    bool start_array(std::size_t) { return Open(Json::array(), true); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(Json::string_t& name) {
        Frame& frame = frames.back();
        Members& members = static_cast<Members&>(open.back()->get_ref<Object&>());
        std::size_t at = members.size();
        if (members.size() < INDEXED_FROM) {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i].first == name) {
                    at = i;
                    break;
                }
            }
        } else {
            if (frame.Index.empty()) {
                for (std::size_t i = 0; i < members.size(); ++i) {
                    frame.Index.emplace(members[i].first, i);
                }
            }
            at = frame.Index.emplace(name, members.size()).first->second;
        }
        if (at == members.size()) {
            if (members.size() == members.capacity()) {
                // Grown here: the vector's own growth copies a member whenever its move may throw, as
                // the constant key's does, and so copied each member's whole tree.
                Members grown;
                grown.reserve(std::max<std::size_t>(8, 2 * members.capacity()));
                for (auto& m : members) {
                    grown.emplace_back(std::move(m));
                }
                members.swap(grown);
            }
            members.emplace_back(name, nullptr);
        }
        member = &members[at].second;
        frame.Key = std::move(name);
        return true;
    }

    // Parsing only the text before `at` (where a text begins that is too long to build): the end of
    // that text throws Stopped with the JSON path of what begins there, a key (the object holding it)
    // or a value.
    struct Stopped {
        std::string Path;
    };
    void StopAt(std::size_t at, bool key) {
        stopAt = at;
        stopAtKey = key;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        if (stopAt != std::string::npos && position >= stopAt) {
            if (stopAtKey && !frames.empty()) {
                frames.back().Key.clear();
                if (frames.size() == 1) {
                    throw Stopped{""};
                }
                // The object's own place: its parent's key, or its index (the element begun last,
                // where the top frame names the next one).
                frames.pop_back();
                if (frames.back().IsArray) {
                    --frames.back().Count;
                }
                throw Stopped{PathOf(frames)};
            }
            throw Stopped{PathOf(frames)};
        }
        // A number beyond double range (406): the lexer stops at the value, so the path is where it
        // stands. Bad syntax carries its line and column instead.
        throw DataError(file, e.id == 406 ? PathOf(frames) : "", WithoutPrefix(e.what()));
    }

private:
    template <typename T> bool Value(T&& value) {
        Place(Json(std::forward<T>(value)));
        return true;
    }

    Json* Place(Json value) {
        if (open.empty()) {
            root = std::move(value);
            return &root;
        }
        if (frames.back().IsArray) {
            ++frames.back().Count;
            Json::array_t& array = open.back()->get_ref<Json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        *member = std::move(value);
        return member;
    }

    bool Open(Json container, bool isArray) {
        if (frames.size() >= JsonText::MAX_DEPTH) {
            throw DataError(file, PathOf(frames),
                            "nested deeper than " + std::to_string(JsonText::MAX_DEPTH) +
                                " arrays and objects");
        }
        open.push_back(Place(std::move(container)));
        frames.push_back({isArray, 0, {}, {}});
        return true;
    }

    bool Close() {
        // Moving the finished container through a temporary links each of its values to it, as the
        // library's own inserts do (its messages follow those links); the appends above did not.
        Json& finished = *open.back();
        finished = Json(std::move(finished));
        open.pop_back();
        frames.pop_back();
        return true;
    }

    const std::string& file;
    Json root;
    std::vector<Json*> open; // the containers being filled, innermost last
    std::vector<Frame> frames;
    Json* member = nullptr; // where the value of the object's last key goes
    std::size_t stopAt = std::string::npos;
    bool stopAtKey = false;
};

// Where the first text (a string value or key) longer than MAX_TEXT_BYTES opens, and its length;
// found before the parser would build it.
struct LongText {
    std::size_t At = std::string::npos;
    std::size_t Bytes = 0;
};
LongText FindLongText(const std::string& text) {
    for (std::size_t at = text.find('"'); at != std::string::npos;) {
        std::size_t end = at + 1;
        for (;; ++end) {
            end = text.find('"', end);
            if (end == std::string::npos) {
                return {}; // unterminated: the parser says so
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
            return {at, end - at - 1};
        }
        at = text.find('"', end + 1);
    }
    return {};
}

// Throws DataError for the long text found at `found`, named by line and column and by the JSON path
// where it stands. The text before it is parsed to learn the path: the parser stops at the text's
// opening quote. A fault before it in the file is the one reported.
[[noreturn]] void RefuseLongText(const std::string& text, const LongText& found, const std::string& file) {
    const std::size_t at = found.At;
    const std::size_t lineStart = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    const std::size_t line = 1 + std::size_t(std::count(text.begin(), text.begin() + long(at), '\n'));
    const std::size_t column = at - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
    const std::size_t after = text.find_first_not_of(" \t\r\n", at + found.Bytes + 2);
    const bool isKey = after != std::string::npos && text[after] == ':';
    TreeBuilder builder(file);
    std::string path;
    try {
        builder.StopAt(at, isKey);
        Json::sax_parse(text.substr(0, at), &builder);
    } catch (const TreeBuilder::Stopped& stop) {
        path = stop.Path;
    }
    throw DataError(file, path,
                    std::string(isKey ? "a key" : "a text") + " of " + std::to_string(found.Bytes) +
                        " bytes at line " + std::to_string(line) + ", column " + std::to_string(column) +
                        ", longer than the " + std::to_string(JsonText::MAX_TEXT_BYTES) + " allowed");
}

} // namespace

Json JsonText::Parse(const std::string& text, const std::string& file) {
    if (const LongText found = FindLongText(text); found.At != std::string::npos) {
        RefuseLongText(text, found, file);
    }
    TreeBuilder builder(file);
    Json::sax_parse(text, &builder);
    return std::move(builder.Root());
}

} // namespace cellkeep::platform
