// The shipped enemy kinds in a real level: every boss kind raises the boss warning when it spawns (its
// stats say it is a boss), an ordinary enemy does not.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Reflection.h"
#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::platform::Json;
using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;

// Each kind plays in its own run of the game over its own overlay folder, and the verdict comes
// from counting events in the trace that the run prints.
TEST(BossKinds, EachBossKindRaisesTheWarningAndAnOrdinaryEnemyDoesNot) {
    struct Case {
        const char* Kind;
        bool Warns;
    };
    const Case cases[] = {
        {"boss", true}, {"boss_swift", true}, {"boss_giant", true}, {"basic", false}, {"brute", false},
    };
    std::ifstream in(std::string(CELLKEEP_SOURCE_ASSETS) + "/data/levels/level_03.json");
    std::stringstream text;
    text << in.rdbuf();
    const Json shipped = Json::parse(text.str());
    for (const Case& c : cases) {
        // Level 3 as shipped, but for its waves: one enemy of the kind.
        cellkeep::test::TestAssets overlay;
        // A fresh copy for each kind, so the parsed shipped level stays as it was for the next
        // one.
        Json level = shipped;
        // The kind is spliced into the template name: "boss_swift" gives "enemies/boss_swift".
        level["Waves"] = Json::parse(R"([{"WaveParts": [{"UnitTemplate": {"template": "enemies/)" +
                                     std::string(c.Kind) + R"("}, "UnitCount": 1, "Delay": 1}]}])");
        overlay.Write("data/levels/level_03.json", level.dump());
        overlay.Write("play.json",
                      R"({"store": {"level": 3, "level_loop": 1, "sound": 1}, "start": {"level": 3},
            "steps": [{"call": "LevelController.StartLevel"}, {"wait": 5}, {"snapshot": "spawned"}]})");
        RunResult r = RunCellkeep("--headless --assets " + overlay.Folder().string() + " --scenario " +
                                  (overlay.Folder() / "play.json").string() + " --trace -");
        ASSERT_EQ(r.Status, 0) << c.Kind << ": " << r.Output;
        int spawns = 0, warnings = 0;
        std::istringstream lines(r.Output);
        for (std::string line; std::getline(lines, line);) {
            // The trace shares the output with other text, and a line that does not open an object
            // would not parse as an event.
            if (line.empty() || line.front() != '{') {
                continue;
            }
            const Json event = Json::parse(line);
            // Each comparison adds 0 or 1. The name is looked up only for sound events, so other
            // events need not carry one.
            spawns += event["ev"] == "spawn";
            warnings += event["ev"] == "sound" && event["name"] == "boss_warning";
        }
        // Without this count, an ordinary enemy that never spawned would pass as one that raised
        // no warning.
        EXPECT_EQ(spawns, 1) << c.Kind;
        EXPECT_EQ(warnings, c.Warns ? 1 : 0) << c.Kind;
    }
}
