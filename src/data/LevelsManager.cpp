/*
 * Turns a level number into a definition and a scene name, then hands the scene to the registered
 * transition or, without one, to the engine. LoadLevel reports a failed choice and stays in the
 * current scene. SetNextLevel only moves the stored progress; loading the new level takes a
 * separate call such as LoadLastLevel.
 */
#include "data/LevelsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/LevelLoader.h"
#include "data/SaveDataManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_ASSET(LevelsManager, platform::Asset) {
    type.Field("Levels", &LevelsManager::Levels);
    type.Field("Locations", &LevelsManager::Locations);
    type.Field("ChangeLocationLevels", &LevelsManager::ChangeLocationLevels, 1, 1000);
    type.Field("PassHealthFactor", &LevelsManager::PassHealthFactor, 0.0f, 1000.0f);
}

float LevelsManager::EnemyHealthFactor(int32_t loop) const {
    // Written as a negated comparison so that NaN is caught along with zero and negative factors.
    if (loop <= 1 || !(PassHealthFactor > 0.0f) || !std::isfinite(PassHealthFactor)) {
        return 1.0f;
    }
    // For a factor of 1.5, pass 3 gives 1.5^2 = 2.25. A late pass may push the power to infinity,
    // which the minimum below still brings down to the cap before narrowing to float.
    const double factor = std::pow(double(PassHealthFactor), double(loop - 1));
    return float(std::min(factor, double(MAX_ENEMY_HEALTH_FACTOR)));
}

std::optional<std::string> LevelsManager::ChooseLevel(int32_t number) {
    if (Levels.empty() || ChangeLocationLevels < 1) {
        return std::nullopt;
    }
    // A stored level below 1 would index before the list: play level 1 instead.
    if (number < 1) {
        number = 1;
    }
    const int32_t count = int32_t(Levels.size());
    // Set before the location search, so CurrentLevel changes even when no scene is found. Numbers
    // past the end wrap: with 10 levels, number 12 takes index 1.
    CurrentLevel = Levels[size_t((number - 1) % count)];
    // Each style lasts ChangeLocationLevels levels, and the cycle restarts after STYLE_COUNT
    // styles. With 2 levels per style, level 4 gives (3 % 10) / 2 = 1 and level 11 returns to
    // style 0.
    const int32_t style = ((number - 1) % (STYLE_COUNT * ChangeLocationLevels)) / ChangeLocationLevels;
    for (const auto& location : Locations) {
        if (int32_t(location.Style) == style && !location.Variants.empty()) {
            // The variant rotates with the number itself, not number - 1: level 4 with 3 variants
            // takes index 1.
            return location.Variants[size_t(number % int32_t(location.Variants.size()))];
        }
    }
    return std::nullopt;
}

void LevelsManager::LoadLevel(int32_t number) {
    auto scene = ChooseLevel(number);
    if (!scene) {
        std::fprintf(stderr, "cellkeep: the level list has no location for level %d\n", int(number));
        return;
    }
    StartTransition(*scene);
}

void LevelsManager::LoadLastLevel() {
    LoadLevel(SaveDataManager::Level());
}

void LevelsManager::LoadMainMenu() {
    StartTransition(MAIN_MENU_SCENE);
}

void LevelsManager::SetNextLevel() {
    // After the last level the pass and the level change together.
    SaveDataManager::WriteGroup advance;
    const int32_t next = platform::SaturatingAdd(SaveDataManager::Level(), 1);
    // With 10 levels, finishing level 10 gives 11, so the pass goes up and the level returns to 1.
    if (next > int32_t(Levels.size())) {
        SaveDataManager::SetLevelLoop(platform::SaturatingAdd(SaveDataManager::LevelLoop(), 1));
        SaveDataManager::SetLevel(1);
    } else {
        SaveDataManager::SetLevel(next);
    }
}

void LevelsManager::StartTransition(const std::string& scene) {
    if (auto* loader = LevelLoader.Get()) {
        loader->LoadScene(scene);
    } else if (auto* engine = platform::Engine::Current()) {
        // No transition in this scene (a bare test scene): change at the end of the frame.
        engine->RequestScene(scene);
    }
}

} // namespace cellkeep::data
