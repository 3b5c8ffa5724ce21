#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/Reflection.h"

namespace cellkeep::app {

// A scripted run: progress values to set, where to start, and steps (see docs/headless.md).
struct Scenario {
    enum class StepKind { Wait, Call, Click, Drag, Pointer, Snapshot };
    struct Step {
        StepKind Kind;
        std::string Path;                  // JSON path in the scenario file: "steps[3]"
        double Seconds = 0;                // Wait
        std::string Target;                // Call: "Type.Operation"; Click: object path; Snapshot: name
        platform::Json Args;               // Call arguments
        glm::ivec2 FromCell{0}, ToCell{0}; // Drag
        std::string PointerAction;         // Pointer: press, move, release
        glm::vec2 Screen{0};               // Pointer
    };
    // The longest wait a step may ask for: a day of game time (a longer one would never end).
    static constexpr double MAX_WAIT_SECONDS = 86400.0;

    std::vector<std::pair<std::string, int32_t>> Store;
    std::optional<int> StartLevel;
    std::optional<std::string> StartScene;
    std::vector<Step> Steps;
    std::string File; // the file it was read from

    // Reads and checks a scenario file; throws DataError naming the file and the JSON path.
    static Scenario Load(const std::string& file);
    static Scenario Parse(const platform::Json& j, const std::string& file);
};

} // namespace cellkeep::app
