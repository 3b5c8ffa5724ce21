/*
 * Writes small level lists as JSON assets, loads them through an engine and checks how a level
 * number becomes a definition, a scene name and saved progress. The files must be written before
 * they are loaded, and the engine must exist before SaveDataManager is used, since progress goes
 * to the engine's store. Two cases run frames to follow the scene transition that LoadLevel
 * starts. The last case covers the unit totals and the ratio text of a single level.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/LevelData.h"
#include "data/LevelLoader.h"
#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "platform/motion/Animator.h"
#include "support/CommitRecordingStore.h"
#include "support/TestAssets.h"

using namespace cellkeep::data;
using cellkeep::test::CommitRecordingStore;
using cellkeep::test::TestAssets;

namespace {

// A level list of `levels` definitions numbered 1.., five locations of two variants each
// ("<Style>_0", "<Style>_1"), and C levels per style.
void WriteLevelList(const TestAssets& assets, int levels, int changeLocationLevels) {
    std::string list;
    // Each definition becomes a file of its own and also an entry in the list. A comma goes before
    // every entry but the first, which keeps the JSON valid for any count.
    for (int i = 1; i <= levels; ++i) {
        assets.Write("data/levels/level_" + std::to_string(i) + ".json",
                     R"({"type": "LevelData", "Number": )" + std::to_string(i) + "}");
        list +=
            std::string(i > 1 ? "," : "") + R"({"asset": "data/levels/level_)" + std::to_string(i) + R"("})";
    }
    std::string locations;
    // The order matters: the expected scenes below rely on Beach being the first style and Gray
    // the fifth.
    for (const char* style : {"Beach", "Forest", "Lava", "Twilight", "Gray"}) {
        locations += std::string(locations.empty() ? "" : ",") + R"({"Style": ")" + style +
                     R"(", "Variants": [")" + style + R"(_0", ")" + style + R"(_1"]})";
    }
    assets.Write("data/levels.json",
                 R"({"type": "LevelsManager", "Levels": [)" + list + R"(], "Locations": [)" + locations +
                     R"(], "ChangeLocationLevels": )" + std::to_string(changeLocationLevels) + "}");
}

TEST(LevelsManager, ChoosesDefinitionStyleAndVariantByTheLevelNumber) {
    TestAssets assets;
    WriteLevelList(assets, 30, 3);
    auto engine = assets.MakeEngine();
    auto& levels = engine->Assets().Load<LevelsManager>("data/levels");
    struct Case {
        int Number;
        int Definition;
        std::string Scene;
    };
    // With 3 levels per style, the style index is (number - 1) / 3 modulo 5 and the variant is the
    // number modulo 2. Level 7 gives 6 / 3 = 2, Lava, and variant 1. The definition is (number -
    // 1) modulo 30, plus 1, so 46 uses definition 16, while its style index 15 modulo 5 is Beach
    // again.
    const Case cases[] = {
        {1, 1, "Beach_1"},
        {2, 2, "Beach_0"},
        {3, 3, "Beach_1"},
        {4, 4, "Forest_0"},
        {6, 6, "Forest_0"},
        {7, 7, "Lava_1"},
        {10, 10, "Twilight_0"},
        {13, 13, "Gray_1"},
        {15, 15, "Gray_1"},
        {16, 16, "Beach_0"},
        {18, 18, "Beach_0"},
        {30, 30, "Gray_0"},
        // Beyond the list: the definition wraps, style and variant come from the number itself.
        {31, 1, "Beach_1"},
        {46, 16, "Beach_0"},
        // Below 1 (a damaged store): level 1.
        {0, 1, "Beach_1"},
        {-4, 1, "Beach_1"},
    };
    for (const auto& c : cases) {
        auto scene = levels.ChooseLevel(c.Number);
        // Fatal, because the optional is dereferenced on the next line.
        ASSERT_TRUE(scene) << c.Number;
        EXPECT_EQ(*scene, c.Scene) << "level " << c.Number;
        // ChooseLevel returns the scene name and also leaves the chosen definition in
        // CurrentLevel, so both results are checked.
        ASSERT_NE(levels.CurrentLevel, nullptr);
        EXPECT_EQ(levels.CurrentLevel->Number, c.Definition) << "level " << c.Number;
    }
}

TEST(LevelsManager, ShortenedListStillPicksADefinition) {
    TestAssets assets;
    WriteLevelList(assets, 4, 3);
    auto engine = assets.MakeEngine();
    auto& levels = engine->Assets().Load<LevelsManager>("data/levels");
    // A saved number can exceed a list that has become shorter. Here 11 modulo 4, plus 1, is
    // definition 4, while the scene still follows from 12 itself: 11 / 3 = 3 is Twilight and 12 is
    // even.
    auto scene = levels.ChooseLevel(12);
    ASSERT_TRUE(scene);
    EXPECT_EQ(levels.CurrentLevel->Number, 4);
    EXPECT_EQ(*scene, "Twilight_0");
}

TEST(LevelsManager, SetNextLevelAdvancesAndWrapsIntoTheNextPass) {
    TestAssets assets;
    WriteLevelList(assets, 3, 1);
    auto engine = assets.MakeEngine();
    auto& levels = engine->Assets().Load<LevelsManager>("data/levels");
    // Nothing has been saved yet, so this step starts from level 1 of pass 1.
    levels.SetNextLevel();
    EXPECT_EQ(SaveDataManager::Level(), 2);
    EXPECT_EQ(SaveDataManager::LevelLoop(), 1);
    // Level 3 is the last of the list, so the next step goes back to level 1 and raises the pass.
    SaveDataManager::SetLevel(3);
    levels.SetNextLevel();
    EXPECT_EQ(SaveDataManager::Level(), 1);
    EXPECT_EQ(SaveDataManager::LevelLoop(), 2);
}

TEST(LevelsManager, WrapIntoTheNextPassIsOneCommit) {
    TestAssets assets;
    WriteLevelList(assets, 3, 1);
    auto engine = assets.MakeEngine();
    // Filled beforehand with the last level of pass 4, so that a single SetNextLevel has to change
    // both values.
    auto store =
        std::make_unique<CommitRecordingStore>(CommitRecordingStore::Values{{"level", 3}, {"level_loop", 4}});
    // Taken before the move, because the engine owns the store afterwards. The reference is good
    // for as long as the engine keeps that store.
    CommitRecordingStore& commits = *store;
    engine->SetStore(std::move(store));
    engine->Assets().Load<LevelsManager>("data/levels").SetNextLevel();
    // Level 1 of pass 4 or level 3 of pass 5 would replay the pass or skip it.
    ASSERT_EQ(commits.Commits().size(), 1u);
    // Both keys have to be in the same commit. Comparing the whole set of values also rules out
    // any other key written along with them.
    EXPECT_EQ(commits.Commits()[0], (CommitRecordingStore::Values{{"level", 1}, {"level_loop", 5}}));
}

TEST(LevelsManager, PassCounterAtItsLimitStaysThere) {
    TestAssets assets;
    WriteLevelList(assets, 3, 1);
    auto engine = assets.MakeEngine();
    // Both values sit at the top of the range, where adding 1 would overflow a signed integer. The
    // level lies past the end of the list and wraps to 1, while the pass counter has to stay put
    // and not turn negative.
    SaveDataManager::SetLevel(INT32_MAX);
    SaveDataManager::SetLevelLoop(INT32_MAX);
    engine->Assets().Load<LevelsManager>("data/levels").SetNextLevel();
    EXPECT_EQ(SaveDataManager::Level(), 1);
    EXPECT_EQ(SaveDataManager::LevelLoop(), INT32_MAX);
}

TEST(LevelsManager, LoadLevelSetsTheLevelAtOnceAndChangesSceneAfterTheTransition) {
    TestAssets assets;
    WriteLevelList(assets, 3, 1);
    // With one level per style, level 1 leads to Beach in variant 1, so this is the only target
    // scene the test needs.
    assets.Write("scenes/Beach_1.json", R"({"objects": [{"name": "Beach"}]})");
    assets.Write("scenes/start.json", R"({"objects": [{"name": "Loader", "components": [
        {"type": "LevelLoader", "levelsManager": {"asset": "data/levels"}}]}]})");
    auto engine = assets.MakeEngine();
    ASSERT_FALSE(engine->LoadScene("start").has_value());
    // The frame lets the scene's loader start and enter itself in the levels asset. LevelLoader is
    // asserted below before LoadLevel depends on it.
    engine->Frame(1.0 / 60.0);
    // This is the same object that the loader in the scene refers to, which is why the loader's
    // entry can be seen here.
    auto& levels = engine->Assets().Load<LevelsManager>("data/levels");
    ASSERT_TRUE(levels.LevelLoader);
    levels.LoadLevel(1);
    EXPECT_EQ(levels.CurrentLevel->Number, 1);
    // 59 frames come to 59/60 of a second, just short of the one-second wait. The sixtieth frame,
    // run after the name check, completes it.
    for (int i = 0; i < 59; ++i) {
        engine->Frame(1.0 / 60.0);
    }
    EXPECT_EQ(engine->SceneName(), "start") << "changed before transitionTime";
    engine->Frame(1.0 / 60.0);
    EXPECT_EQ(engine->SceneName(), "Beach_1");
    EXPECT_FALSE(levels.LevelLoader) << "the old scene's transition is gone";
}

TEST(LevelsManager, TransitionPlaysTheClosingAnimationOfItsTriggerBeforeTheWait) {
    TestAssets assets;
    WriteLevelList(assets, 3, 1);
    assets.Write("scenes/Beach_1.json", R"({"objects": [{"name": "Beach"}]})");
    // The loader refers to the Animator on another object. Idle is the default clip and only the
    // Start trigger leads to Close, so a change of clip shows that the trigger was set.
    assets.Write("scenes/start.json", R"({"objects": [
        {"name": "Fade", "components": [{"type": "Animator", "Clips": [
            {"Name": "Idle", "Duration": 1},
            {"Name": "Close", "Duration": 1, "Trigger": "Start"}], "DefaultClip": "Idle"}]},
        {"name": "Loader", "components": [{"type": "LevelLoader", "levelsManager": {"asset": "data/levels"},
            "animator": {"object": "Fade", "component": "Animator"}}]}]})");
    auto engine = assets.MakeEngine();
    ASSERT_FALSE(engine->LoadScene("start").has_value());
    engine->Frame(1.0 / 60.0);
    auto* fade = engine->GetScene().Find("Fade")->GetComponent<cellkeep::platform::Animator>();
    EXPECT_EQ(fade->CurrentClip(), "Idle");
    engine->Assets().Load<LevelsManager>("data/levels").LoadLevel(1);
    // No frame has run since LoadLevel, so the clip must have changed within the call itself.
    EXPECT_EQ(fade->CurrentClip(), "Close") << "the trigger is set when the transition starts";
    EXPECT_EQ(engine->SceneName(), "start");
}

TEST(LevelData, RatioCheckAndTotals) {
    TestAssets assets;
    assets.Write("templates/base.json", R"({"name": "Base"})");
    assets.Write("templates/fast.json", R"({"name": "Fast"})");
    struct Case {
        int Base;
        int Other;
        bool UnsetBase;
        const char* Text;
    };
    // The text is right only if a quarter of all units is strictly less than the base units. Of 8
    // units a quarter is 2: 2 base units fail and 3 pass. With the base unset the count is 0, so
    // the same 3 and 5 fail.
    const Case cases[] = {
        {0, 0, false, LevelData::RATIO_WRONG}, // no enemies: 0 is not less than 0
        {2, 6, false, LevelData::RATIO_WRONG}, // exactly a quarter
        {3, 5, false, LevelData::RATIO_RIGHT},
        {3, 5, true, LevelData::RATIO_WRONG}, // unset base counts only unset templates
    };
    int n = 0;
    for (const auto& c : cases) {
        // Every case gets its own asset name, which also tells in a failure message which case it
        // was.
        const std::string name = "data/ratio_" + std::to_string(n++);
        assets.Write(name + ".json",
                     std::string(R"({"type": "LevelData", )") +
                         (c.UnsetBase ? "" : R"("baseUnitTemplate": {"template": "base"}, )") +
                         R"("Waves": [{"WaveParts": [
            {"UnitTemplate": {"template": "base"}, "UnitCount": )" +
                         std::to_string(c.Base) + R"(},
            {"UnitTemplate": {"template": "fast"}, "UnitCount": )" +
                         std::to_string(c.Other) + R"(}]}]})");
        auto engine = assets.MakeEngine();
        auto& level = engine->Assets().Load<LevelData>(name);
        EXPECT_EQ(level.TotalUnits(), c.Base + c.Other);
        // Both wave parts name a template, so with the base unset none of them matches and the
        // count is 0.
        EXPECT_EQ(level.TotalBaseUnits(), c.UnsetBase ? 0 : c.Base);
        EXPECT_EQ(level.baseEnemyCounter(), c.Text) << name;
    }
}

} // namespace
