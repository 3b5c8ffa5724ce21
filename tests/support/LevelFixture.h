#pragma once
#include <memory>
#include <string>
#include <vector>

#include "support/TestAssets.h"

namespace cellkeep::level {
class LevelController;
}

namespace cellkeep::test {

// A small level world in a temporary asset folder: a 6 × 4 board whose road runs down column 1 from
// the enemy base at (1, -1) to the player's base at (1, 4), an enemy template "enemy" (speed 2, 30
// health), a fake level view that records its calls, and a level list of `levels` definitions whose
// waves the test gives as JSON. Load() starts level `number` the way the runner does.
class LevelFixture {
public:
    explicit LevelFixture(int levels = 1);

    // Waves of every level, as the JSON array of the "Waves" field; replaces the default (one wave of
    // one enemy).
    std::string WavesJson = R"([{"WaveParts": [{"UnitTemplate": {"template": "enemy"}, "UnitCount": 1}]}])";
    // Extra fields of the level controller, as JSON members (`"baseMoney": 50, ...`).
    std::string ControllerFields;
    std::string EnemyFields;
    // Extra fields of the level list, as JSON members.
    std::string ListFields;
    // Extra objects of the level scene, as JSON array members (`{"name": "Loader", ...}`).
    std::string SceneObjects;

    // Writes the files, makes the engine, chooses the level and loads its scene.
    platform::Engine& Load(int number = 1);
    platform::Engine& GetEngine() { return *engine; }
    level::LevelController& Level();
    // Calls recorded by the fake level view, in order ("ShowTipBuy", "SetFinishScore 3 10", ...).
    std::vector<std::string>& ViewCalls();
    // The countdown label's texts, in the order they were set.
    std::vector<std::string>& CountdownTexts();
    // Runs frames of 1/60 s until the level reaches the state (by name) or seconds pass.
    bool RunUntilState(const std::string& state, double seconds);

    TestAssets Assets;

private:
    int levels;
    std::unique_ptr<platform::Engine> engine;
};

} // namespace cellkeep::test
