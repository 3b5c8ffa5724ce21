#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace cellkeep::app {

// Compares a replay with its recording: the trace lines one by one, then the final snapshots.
class ReplayCheck {
public:
    struct Difference {
        uint64_t Frame = 0;  // the first frame whose events (or final state) differ
        std::string Message; // "frame N: ..." naming the recorded and the replayed line
    };
    // The first line where replayed differs from recorded (an array of trace lines), or nothing. A
    // line missing on either side counts as a difference at its own frame.
    static std::optional<Difference> CompareTraces(const platform::Json& recorded,
                                                   const std::vector<platform::Json>& replayed);
    // The first member (by JSON path) where the final snapshots differ, or nothing.
    static std::optional<Difference> CompareFinal(const platform::Json& recorded,
                                                  const platform::Json& replayed);

private:
    // The difference at line index (0-based), either side null when it has no such line.
    static Difference Describe(size_t index, const platform::Json* recorded, const platform::Json* replayed);
    struct Mismatch {
        std::string Path; // JSON path, empty for the top
        std::string A, B; // the values there, "absent" for a missing member
    };
    // The first difference of a and b under path, or nothing when they are equal.
    static std::optional<Mismatch> FirstMismatch(const platform::Json& a, const platform::Json& b,
                                                 const std::string& path);
};

} // namespace cellkeep::app
