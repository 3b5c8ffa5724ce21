#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "app/AutoplayStrategy.h"
#include "platform/core/Reflection.h"

namespace cellkeep::platform {
class Engine;
}
namespace cellkeep::combat {
class GridElement;
class Tower;
} // namespace cellkeep::combat
namespace cellkeep::level {
class LevelController;
}
namespace cellkeep::ui {
class MainMenuController;
}

namespace cellkeep::app {

// A player made of code: from the main menu it buys upgrades, presses play, and plays the level
// through the game's own controls (the buy button's action, pointer drags that move, swap and merge
// towers, the start action), then goes back to the menu. A lost level is passed over with the level
// list's own advance, so every level of the range is played once. Emits one JSON object per level.
class AutoplayBot {
public:
    // Game seconds between two decisions; each decision makes at most one drag.
    static constexpr double THINK_SECONDS = 0.25;
    // A level still running after this much game time is reported as stuck.
    static constexpr double MAX_LEVEL_SECONDS = 3600.0;

    struct Stuck : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // frame runs one game frame of frameSeconds real time; output receives each level's line. The
    // engine must be at the main menu (or about to load it) with the stored level set to the first
    // level to play.
    AutoplayBot(platform::Engine& engine, const AutoplayStrategy& strategy, double frameSeconds,
                std::function<void()> frame, std::function<void(const platform::Json&)> output);

    // Plays `count` levels in a row. Throws Stuck when the game stops moving on (no menu, no level
    // scene, or a level without a result).
    void Run(int32_t count);

private:
    template <class T> T& WaitFor(const char* what);
    void BuyUpgrades(ui::MainMenuController& menu);
    platform::Json PlayLevel(level::LevelController& level);
    void Think(level::LevelController& level);
    bool Merge(level::LevelController& level);
    bool Arrange(level::LevelController& level);
    bool Drag(combat::GridElement& from, combat::GridElement& to);
    // At a whole fast speed: the steps the next frame may run so that it ends where the bot looks next
    // (its next decision at nextThink), from 1 to the speed's.
    int StepsToNextLook(double nextThink) const;
    // The world positions of the level's road cells, in the level's cell order.
    static std::vector<glm::vec3> RoadPoints(const level::LevelController& level);
    // Road cells (of RoadPoints) within a tower's range from a cell.
    static int Coverage(const std::vector<glm::vec3>& road, const combat::Tower& tower,
                        const combat::GridElement& cell);
    // Which tower deserves the better cell: higher tier first, then the catalogue's cell priority of
    // its type.
    static std::pair<int32_t, int32_t> Value(const level::LevelController& level, const combat::Tower& tower);

    platform::Engine& engine;
    const AutoplayStrategy& strategy;
    double frameSeconds;
    std::function<void()> frame;
    std::function<void(const platform::Json&)> output;
    // The steps of a frame at the level's fast speed while the bot plays fast (0: not fast, or not at a
    // whole speed).
    int fastSteps = 0;
    bool stateChanged = false; // the level's state changed since the bot last looked (when fast)
    int32_t bought = 0;
    int32_t merges = 0;
    double nextArrange = 0; // game time from which the next arranging move may be made
};

} // namespace cellkeep::app
