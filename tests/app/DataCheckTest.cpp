/*
 * Runs the binary's data check over overlay folders holding broken settings, levels and scenes,
 * and reads the printed problems. Each test writes its files first, runs the check through one
 * helper, and builds the expected text from the overlay's path, so a line that blames another file
 * does not match. The tests also look for what must be absent or appear once, because one mistake
 * has to give one line even where many templates or scenes depend on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::test::Count;
using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;
using cellkeep::test::TestAssets;

namespace {

// The exit status and output come back unjudged, so each test decides what to assert. The
// overlay's files must be written before this call.
RunResult CheckWith(const TestAssets& overlay) {
    return RunCellkeep("--check-data --assets " + overlay.Folder().string());
}

// A level scene that is the shipped level base with the controller's fields changed.
std::string LevelScene(const std::string& controllerFields) {
    // The fields are pasted in as raw JSON without braces of their own: "baseHealth": 5 becomes
    // the whole body of LevelController. The five closing braces match the five opened here.
    return R"({"base": "Level_base", "overrides": {"Level": {"components": {"LevelController": {)" +
           controllerFields + "}}}}}";
}

TEST(DataCheck, ABrokenOverlaySettingsFileIsOneLineNamingThatFile) {
    TestAssets overlay;
    overlay.Write("settings.json", "{bad");
    RunResult r = CheckWith(overlay);
    EXPECT_EQ(r.Status, 2) << r.Output;
    EXPECT_NE(r.Output.find((overlay.Folder() / "settings.json").string() + ": "), std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("\n1 problem\n"), std::string::npos) << r.Output;
    // A settings file that cannot be read must not also be reported through the templates.
    EXPECT_EQ(r.Output.find("templates/"), std::string::npos) << r.Output;
}

// The bad enemy sits in the second part of the first wave, after a sound one, so the expected path
// must carry the index 1 and not merely the first entry.
TEST(DataCheck, AMissingOrRefusedEnemyIsOneLineNamingTheLevelFileAndTheField) {
    struct Case {
        std::string Template;
        std::string Message;
    };
    // The two names fail differently: one is well formed but has no template, the other steps out
    // with ".." and is refused as a name.
    const std::vector<Case> cases = {
        {"enemies/missing", "no template 'enemies/missing'"},
        {"../enemies/basic", "template name '../enemies/basic' refused"},
    };
    for (const auto& c : cases) {
        TestAssets overlay;
        overlay.Write("data/levels/level_05.json",
                      R"({"type": "LevelData", "Number": 5, "GridX": 6, "GridY": 10,
            "EnemyBase": [2, -1], "PlayerBase": [2, 10],
            "Waves": [{"WaveParts": [{"UnitTemplate": {"template": "enemies/basic"}, "UnitCount": 3},
                                     {"UnitTemplate": {"template": ")" +
                          c.Template + R"("}, "UnitCount": 2}]}]})");
        RunResult r = CheckWith(overlay);
        EXPECT_EQ(r.Status, 2) << r.Output;
        const std::string expected = (overlay.Folder() / "data/levels/level_05.json").string() +
                                     ": Waves[0].WaveParts[1].UnitTemplate: " + c.Message;
        EXPECT_NE(r.Output.find(expected), std::string::npos) << expected << "\n" << r.Output;
        // The path may appear once only, so the same reference is not reported again in other
        // words.
        EXPECT_EQ(Count(r.Output, "WaveParts[1]"), 1u) << r.Output;
        EXPECT_NE(r.Output.find("\n1 problem\n"), std::string::npos) << r.Output;
        EXPECT_EQ(r.Output.find("<data>"), std::string::npos) << r.Output;
    }
}

TEST(DataCheck, EveryLevelSceneVariantIsCheckedAndNamedWhereTheValueIsSet) {
    // Beach's first variant is broken, its last one sound: the values of each count, not the last's.
    TestAssets overlay;
    // Two faults in one scene: 9 is above the limit of five, and 4 is below the 80 that the first
    // tower costs. Both must be listed, so the first does not hide the second.
    overlay.Write("scenes/Beach_1_scene.json", LevelScene(R"("baseHealth": 9, "baseMoney": 4)"));
    // Health 5 sits exactly on the limit and must pass, which is why this scene may not be named
    // in the output.
    overlay.Write("scenes/Beach_2_scene.json", LevelScene(R"("baseHealth": 5)"));
    RunResult r = CheckWith(overlay);
    EXPECT_EQ(r.Status, 2) << r.Output;
    const std::string file = (overlay.Folder() / "scenes/Beach_1_scene.json").string();
    for (const std::string& expected :
         {file + ": overrides.\"Level\".components.LevelController.baseHealth: 9 is more than the win "
                 "screen's five stars",
          file + ": overrides.\"Level\".components.LevelController.baseMoney: 4 cannot buy the first tower "
                 "(80)"}) {
        EXPECT_NE(r.Output.find(expected), std::string::npos) << expected << "\n" << r.Output;
    }
    EXPECT_EQ(r.Output.find("Beach_2_scene"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("\n2 problems\n"), std::string::npos) << r.Output;
}

TEST(DataCheck, AValueSetInTheBaseSceneIsReportedOnceAtTheBase) {
    // Every level scene inherits the base's health: one line, at the base file's field.
    TestAssets overlay;
    // LevelLoader comes first in the list, so the controller is components[1] in the expected
    // path. The path has the form objects[0] rather than overrides, since the value is set in the
    // base itself.
    overlay.Write("scenes/Level_base.json",
                  R"({"objects": [{"name": "Level", "components": [{"type": "LevelLoader"},
                      {"type": "LevelController", "baseHealth": 7, "baseMoney": 30}]}]})");
    RunResult r = CheckWith(overlay);
    const std::string expected = (overlay.Folder() / "scenes/Level_base.json").string() +
                                 ": objects[0].components[1].baseHealth: 7 is more than";
    EXPECT_NE(r.Output.find(expected), std::string::npos) << expected << "\n" << r.Output;
    // Counting the field's name over the whole output catches a repeat under any inheriting scene,
    // whichever file it names. The total number of problems is left open here, as the money of 30
    // is also below the tower's 80.
    EXPECT_EQ(Count(r.Output, "baseHealth"), 1u) << r.Output;
}

} // namespace
