#pragma once
// The shipped main menu scene, loaded as the base of a test scene that may override its fields, with
// a small level list whose every level is the scene "Level_scene".
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "data/SaveDataManager.h"
#include "platform/core/Engine.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/Text.h"
#include "support/TestAssets.h"

namespace cellkeep::test {

class MenuSceneFixture : public ::testing::Test {
protected:
    static constexpr double DT = 1.0 / 60.0;

    // store: progress values set before the load; overrides: the test scene's "overrides" JSON;
    // objects: extra objects of the test scene (a JSON array's items).
    void Load(const std::map<std::string, int>& store = {}, const std::string& overrides = "{}",
              const std::string& objects = "", int refreshRate = 60) {
        assets.Write("data/levels/level_1.json", R"({"type": "LevelData", "Number": 1})");
        assets.Write("data/levels/level_2.json", R"({"type": "LevelData", "Number": 2})");
        std::string locations;
        for (const char* style : {"Beach", "Forest", "Lava", "Twilight", "Gray"}) {
            locations += std::string(locations.empty() ? "" : ",") + R"({"Style": ")" + style +
                         R"(", "Variants": ["Level_scene"]})";
        }
        assets.Write("data/levels.json",
                     R"({"type": "LevelsManager", "Levels": [{"asset": "data/levels/level_1"},
            {"asset": "data/levels/level_2"}], "Locations": [)" +
                         locations + R"(], "ChangeLocationLevels": 5})");
        assets.Write("scenes/Level_scene.json", R"({"objects": [{"name": "Nothing"}]})");
        assets.Write("scenes/MenuTest_scene.json", R"({"base": "MainMenu_scene", "overrides": )" + overrides +
                                                       R"(, "objects": [)" + objects + "]}");
        platform::EngineOptions options;
        options.AssetRoots = {CELLKEEP_SOURCE_ASSETS, assets.Folder().string()};
        engine = test::MakeGameEngine(options);
        engine->Display().SetRefreshRate(refreshRate);
        for (const auto& [key, value] : store) {
            engine->Store().Write(key, value);
        }
        auto error = engine->LoadScene("MenuTest_scene");
        ASSERT_FALSE(error) << *error;
        engine->Frame(DT);
    }

    platform::SceneObject& Find(const std::string& path) const {
        platform::SceneObject* o = engine->GetScene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    std::string TextOf(const std::string& path) const {
        auto* t = Find(path).GetComponent<platform::Text>();
        return t ? t->GetText() : std::string("<no text>");
    }
    platform::EventSystem::ClickResult Click(const std::string& path) {
        return Events(*engine).Click(Find(path));
    }

    TestAssets assets;
    std::unique_ptr<platform::Engine> engine;
};

} // namespace cellkeep::test
