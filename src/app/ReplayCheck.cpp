/*
 * Turns the first divergence between a recording and its replay into one readable message with a
 * frame number. Replayed lines go in order through Traces::Next, which pairs them with recorded
 * lines by position and keeps the first difference; Finish comes after the last of them, because a
 * replay that stopped early shows only then. Traces and final snapshots both rely on the recursive
 * FirstMismatch to find the JSON path that differs.
 */
#include "app/ReplayCheck.h"

#include <algorithm>
#include <string>

namespace cellkeep::app {

using platform::Json;

namespace {
// Falls back to 0 when the member is absent or not stored as an unsigned number, so a 0 in a
// message can also mean that the frame is unknown.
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
    // text[end] is the first byte dropped; while it is a continuation byte, the cut would split a
    // character. With limit 80 and a three-byte character starting at byte 79, end moves back to
    // 79 and the whole character goes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end) + "... (" + std::to_string(text.size()) + " bytes)";
}

// A whole line or value as JSON text, uncut (Cut shortens it for a message and says how long it
// was); bytes that are not UTF-8 shown as replacement characters.
std::string Line(const Json& line) {
    // The replace handler matters: the default strict one throws on invalid UTF-8, which would
    // lose the report.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

constexpr size_t VALUE_LIMIT = 80; // a differing value
constexpr size_t LINE_LIMIT = 160; // a whole trace line
} // namespace

// At least one pointer must be non-null, and if both are, the lines must be unequal, since the
// result of FirstMismatch is dereferenced unchecked.
ReplayCheck::Difference ReplayCheck::Describe(size_t index, const Json* recorded, const Json* replayed) {
    Difference d;
    const std::string event = "event " + std::to_string(index + 1) + " of the trace";
    if (recorded && replayed) {
        // The lines may carry different frames: recorded 12 against replayed 10 gives 10, the
        // earlier point of divergence.
        d.Frame = std::min(FrameOf(*recorded), FrameOf(*replayed));
        const Mismatch m = *FirstMismatch(*recorded, *replayed, "");
        // The member that differs first, then both lines for the context.
        d.Message = event + (m.Path.empty() ? "" : ", at " + m.Path) + ": recorded " + Cut(m.A, VALUE_LIMIT) +
                    ", replayed " + Cut(m.B, VALUE_LIMIT) + "\n  recorded " +
                    Cut(Line(*recorded), LINE_LIMIT) + "\n  replayed " + Cut(Line(*replayed), LINE_LIMIT);
    } else if (recorded) {
        d.Frame = FrameOf(*recorded);
        d.Message =
            event + ": recorded " + Cut(Line(*recorded), LINE_LIMIT) + ", the replay has no more events";
    } else {
        d.Frame = FrameOf(*replayed);
        d.Message =
            event + ": the recording has no more events, replayed " + Cut(Line(*replayed), LINE_LIMIT);
    }
    d.Message = "frame " + std::to_string(d.Frame) + ": " + d.Message;
    return d;
}

void ReplayCheck::Traces::Next(const Json& replayed) {
    // Counts even after a difference is found, and the bounds test below must precede the
    // indexing, as a replay can outrun the recording.
    const size_t index = count++;
    if (difference || (index < recorded.size() && recorded[index] == replayed)) {
        return;
    }
    difference = Describe(index, index < recorded.size() ? &recorded[index] : nullptr, &replayed);
}

std::optional<ReplayCheck::Difference> ReplayCheck::Traces::Finish() const {
    if (difference || count >= recorded.size()) {
        return difference;
    }
    // With 5 recorded lines and 3 replayed, count is 3, so recorded[3] is reported as event 4.
    return Describe(count, &recorded[count], nullptr);
}

std::optional<ReplayCheck::Difference> ReplayCheck::CompareTraces(const Json& recorded,
                                                                  const std::vector<Json>& replayed) {
    Traces traces(recorded);
    for (const Json& line : replayed) {
        traces.Next(line);
    }
    return traces.Finish();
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
                // A real string "absent" would appear in JSON quotes, so the bare word is
                // unambiguous.
                return Mismatch{at, Line(it.value()), "absent"};
            }
            if (auto m = FirstMismatch(it.value(), b[it.key()], at)) {
                return m;
            }
        }
        // Shared members have already compared equal, so just those missing from a are left to
        // find.
        for (auto it = b.begin(); it != b.end(); ++it) {
            if (!a.contains(it.key())) {
                return Mismatch{path.empty() ? it.key() : path + "." + it.key(), "absent", Line(it.value())};
            }
        }
    } else if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (auto m = FirstMismatch(a[i], b[i], path + "[" + std::to_string(i) + "]")) {
                return m;
            }
        }
    }
    // Reached for scalars, differing types and arrays of unequal length, which are reported whole
    // instead of by element. For {"p":[1,2]} against {"p":[1,3]} the recursion ends here with path
    // p[1], values 2 and 3.
    return Mismatch{path, Line(a), Line(b)};
}

std::optional<ReplayCheck::Difference> ReplayCheck::CompareFinal(const Json& recorded, const Json& replayed) {
    const auto m = FirstMismatch(recorded, replayed, "");
    if (!m) {
        return std::nullopt;
    }
    Difference d;
    // Taking the larger value keeps a snapshot without a usable frame, read as 0, from hiding the
    // other's number.
    d.Frame = std::max(FrameOf(recorded), FrameOf(replayed));
    d.Message = "frame " + std::to_string(d.Frame) + ": the final snapshot differs at " +
                (m->Path.empty() ? std::string("its top") : m->Path) + ": recorded " +
                Cut(m->A, VALUE_LIMIT) + ", replayed " + Cut(m->B, VALUE_LIMIT);
    return d;
}

} // namespace cellkeep::app
