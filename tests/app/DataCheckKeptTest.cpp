// A data check kept between runs over one engine (as the fuzz target runs it: the database forgets
// what read a changed file, the kept scenes drop the builds that read it) gives the same problems as
// a check of a fresh engine over the same files, and the shipped content is sound again once the
// changed file is taken away; a changed text held in memory (the fuzz target's way) gives the same
// lines as the file written to the overlay folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/DataCheck.h"
#include "platform/core/AssetDatabase.h"
#include "support/ShippedText.h"
#include "support/TestAssets.h"

using cellkeep::app::DataCheck;
using cellkeep::platform::Engine;
using cellkeep::platform::EngineOptions;
using cellkeep::test::ShippedTextWith;
using cellkeep::test::TestAssets;

namespace {

std::unique_ptr<Engine> EngineOver(const TestAssets& overlay) {
    EngineOptions options;
    options.AssetRoots = {CELLKEEP_SOURCE_ASSETS, overlay.Folder().string()};
    return cellkeep::test::MakeGameEngine(options);
}

std::string Lines(const std::vector<std::string>& problems) {
    std::string all;
    for (const auto& p : problems) {
        all += p + "\n";
    }
    return all;
}

struct Change {
    std::string File;
    std::string Text;
};

std::vector<Change> Changes() {
    return {
        // An enemy's stats that every level and the boss templates use, misspelt and then refused.
        {"data/enemies/basic.json", R"({"type":"UnitStats","Sped":1.5,"Hp":30})"},
        {"data/enemies/fast.json", R"({"type": "UnitStats", "Speed": 2.6, "Hp": -5})"},
        // A base template under every enemy, and a tower template the tower list names.
        {"templates/enemies/bases/enemy.json", "{\"base\": \"enemies/nope\"}"},
        {"templates/towers/red_1.json", "[]"},
        // A scene's base that every level scene builds on, and one level scene.
        {"scenes/Level_base.json",
         ShippedTextWith("scenes/Level_base.json", "\"baseHealth\"", "\"baseHealthy\"")},
        {"scenes/Forest_1_scene.json", "{\"base\": \"Level_base\", \"overrides\": 3}"},
        // The settings every template with a physics layer reads, and the level list.
        {"settings.json", R"({"startScene": "MainMenu_scene", "layers": ["Default", "UI"]})"},
        {"data/levels.json",
         ShippedTextWith("data/levels.json", "\"ChangeLocationLevels\": 3", "\"ChangeLocationLevels\": 0")},
    };
}

} // namespace

TEST(DataCheckKept, AKeptCheckFindsWhatAFreshCheckFinds) {
    TestAssets overlay;
    auto kept = EngineOver(overlay);
    DataCheck::KeptScenes scenes;
    ASSERT_EQ(Lines(DataCheck::Run(*kept, &scenes)), "");
    for (const Change& c : Changes()) {
        SCOPED_TRACE(c.File);
        overlay.Write(c.File, c.Text);
        kept->Assets().Forget(c.File);
        scenes.Forget(c.File);
        const std::string found = Lines(DataCheck::Run(*kept, &scenes));
        EXPECT_NE(found, "");
        EXPECT_EQ(found, Lines(DataCheck::Run(*EngineOver(overlay))));
        std::filesystem::remove(overlay.Folder() / c.File);
        kept->Assets().Forget(c.File);
        scenes.Forget(c.File);
        EXPECT_EQ(Lines(DataCheck::Run(*kept, &scenes)), "");
    }
}

TEST(DataCheckKept, AHeldTextFindsWhatTheWrittenFileFinds) {
    TestAssets overlay;
    auto kept = EngineOver(overlay);
    DataCheck::KeptScenes scenes;
    ASSERT_EQ(Lines(DataCheck::Run(*kept, &scenes)), "");
    for (const Change& c : Changes()) {
        SCOPED_TRACE(c.File);
        kept->Assets().HoldText(c.File, std::make_shared<const std::string>(c.Text));
        kept->Assets().Forget(c.File);
        scenes.Forget(c.File);
        const std::string found = Lines(DataCheck::Run(*kept, &scenes));
        EXPECT_NE(found, "");
        overlay.Write(c.File, c.Text);
        EXPECT_EQ(found, Lines(DataCheck::Run(*EngineOver(overlay))));
        std::filesystem::remove(overlay.Folder() / c.File);
        kept->Assets().HoldText(c.File, nullptr);
        kept->Assets().Forget(c.File);
        scenes.Forget(c.File);
        EXPECT_EQ(Lines(DataCheck::Run(*kept, &scenes)), "");
    }
}
