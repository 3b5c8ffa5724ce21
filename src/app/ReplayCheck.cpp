#include "app/ReplayCheck.h"

#include <algorithm>

namespace cellkeep::app {

using platform::Json;

namespace {
uint64_t FrameOf(const Json& line) {
    return line.contains("frame") && line["frame"].is_number_unsigned() ? line["frame"].get<uint64_t>() : 0;
}

// A value or line as it appears in a message: at most limit bytes (never cutting a UTF-8 sequence),
// then how long the whole was.
std::string Cut(const std::string& text, size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end) + "... (" + std::to_string(text.size()) + " bytes)";
}

constexpr size_t VALUE_LIMIT = 80; // a differing value
constexpr size_t LINE_LIMIT = 160; // a whole trace line
} // namespace

ReplayCheck::Difference ReplayCheck::Describe(size_t index, const Json* recorded, const Json* replayed) {
    Difference d;
    const std::string event = "event " + std::to_string(index + 1) + " of the trace";
    if (recorded && replayed) {
        d.Frame = std::min(FrameOf(*recorded), FrameOf(*replayed));
        const Mismatch m = *FirstMismatch(*recorded, *replayed, "");
        // The member that differs first, then both lines for the context.
        d.Message = event + (m.Path.empty() ? "" : ", at " + m.Path) + ": recorded " + Cut(m.A, VALUE_LIMIT) +
                    ", replayed " + Cut(m.B, VALUE_LIMIT) + "\n  recorded " +
                    Cut(recorded->dump(), LINE_LIMIT) + "\n  replayed " + Cut(replayed->dump(), LINE_LIMIT);
    } else if (recorded) {
        d.Frame = FrameOf(*recorded);
        d.Message =
            event + ": recorded " + Cut(recorded->dump(), LINE_LIMIT) + ", the replay has no more events";
    } else {
        d.Frame = FrameOf(*replayed);
        d.Message =
            event + ": the recording has no more events, replayed " + Cut(replayed->dump(), LINE_LIMIT);
    }
    d.Message = "frame " + std::to_string(d.Frame) + ": " + d.Message;
    return d;
}

std::optional<ReplayCheck::Difference> ReplayCheck::CompareTraces(const Json& recorded,
                                                                  const std::vector<Json>& replayed) {
    const size_t count = std::max(recorded.size(), replayed.size());
    for (size_t i = 0; i < count; ++i) {
        const bool haveRecorded = i < recorded.size();
        const bool haveReplayed = i < replayed.size();
        if (haveRecorded && haveReplayed && recorded[i] == replayed[i]) {
            continue;
        }
        return Describe(i, haveRecorded ? &recorded[i] : nullptr, haveReplayed ? &replayed[i] : nullptr);
    }
    return std::nullopt;
}

std::optional<ReplayCheck::Mismatch> ReplayCheck::FirstMismatch(const Json& a, const Json& b,
                                                                const std::string& path) {
    if (a == b) {
        return std::nullopt;
    }
    if (a.is_object() && b.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            const std::string at = path.empty() ? it.key() : path + "." + it.key();
            if (!b.contains(it.key())) {
                return Mismatch{at, it.value().dump(), "absent"};
            }
            if (auto m = FirstMismatch(it.value(), b[it.key()], at)) {
                return m;
            }
        }
        for (auto it = b.begin(); it != b.end(); ++it) {
            if (!a.contains(it.key())) {
                return Mismatch{path.empty() ? it.key() : path + "." + it.key(), "absent", it.value().dump()};
            }
        }
    } else if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (auto m = FirstMismatch(a[i], b[i], path + "[" + std::to_string(i) + "]")) {
                return m;
            }
        }
    }
    return Mismatch{path, a.dump(), b.dump()};
}

std::optional<ReplayCheck::Difference> ReplayCheck::CompareFinal(const Json& recorded, const Json& replayed) {
    const auto m = FirstMismatch(recorded, replayed, "");
    if (!m) {
        return std::nullopt;
    }
    Difference d;
    d.Frame = std::max(FrameOf(recorded), FrameOf(replayed));
    d.Message = "frame " + std::to_string(d.Frame) + ": the final snapshot differs at " +
                (m->Path.empty() ? std::string("its top") : m->Path) + ": recorded " +
                Cut(m->A, VALUE_LIMIT) + ", replayed " + Cut(m->B, VALUE_LIMIT);
    return d;
}

} // namespace cellkeep::app
