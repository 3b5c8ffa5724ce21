#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;
using Json = nlohmann::json;

namespace {

// Level 3 played with four towers bought, until enemies have come and gone; the sound switch as given.
std::vector<Json> PlayLevel(cellkeep::test::TestAssets& files, int soundSwitch) {
    files.Write("play.json", R"({"store": {"level": 3, "level_loop": 1, "money": 200, "sound": )" +
                                 std::to_string(soundSwitch) + R"(},
        "start": {"level": 3},
        "steps": [{"wait": 0.5},
                  {"click": "LevelInterface/Game/BuyButton"}, {"click": "LevelInterface/Game/BuyButton"},
                  {"click": "LevelInterface/Game/BuyButton"}, {"click": "LevelInterface/Game/BuyButton"},
                  {"click": "LevelInterface/Game/StartWaveButton"},
                  {"wait": 40}]})");
    RunResult r = RunCellkeep("--headless --seed 3 --scenario " + (files.Folder() / "play.json").string() +
                              " --trace -");
    EXPECT_EQ(r.Status, 0) << r.Output;
    std::vector<Json> lines;
    std::istringstream in(r.Output);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '{') {
            lines.push_back(Json::parse(line));
        }
    }
    return lines;
}

std::vector<std::string> Sounds(const std::vector<Json>& lines) {
    std::vector<std::string> names;
    for (const Json& l : lines) {
        if (l.value("ev", std::string()) == "sound") {
            names.push_back(l["name"]);
        }
    }
    return names;
}

TEST(SoundTrace, ALevelInPlaySoundsItsEventsInTheirOrderAndTheSameEveryRun) {
    cellkeep::test::TestAssets files;
    const std::vector<Json> lines = PlayLevel(files, 1);
    const std::vector<std::string> sounds = Sounds(lines);
    ASSERT_FALSE(sounds.empty());
    // Each purchase sounds in its own frame, right after its trace line and before the next event.
    // The countdown sounds each number once, then the start; the first shot comes in play.
    std::vector<std::string> timeline;
    std::map<std::pair<int64_t, std::string>, int> copies;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Json& l = lines[i];
        if (l["ev"] == "buy") {
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1]["ev"], "sound") << "line " << i;
            EXPECT_EQ(lines[i + 1]["name"], "buy") << "line " << i;
            EXPECT_EQ(lines[i + 1]["frame"], l["frame"]);
        }
        if (l["ev"] == "state") {
            timeline.push_back(l["state"]);
        }
        if (l.value("ev", std::string()) == "sound") {
            const std::string name = l["name"];
            if (name != "shot" && name != "hit" && name != "slow_zap" && name != "tesla") {
                timeline.push_back(name);
            }
            const int copiesInFrame = ++copies[std::make_pair(l["frame"].get<int64_t>(), name)];
            EXPECT_LE(copiesInFrame, 2) << name << " in frame " << l["frame"];
        }
    }
    // The countdown's first number sounds as the countdown begins, inside the change to PrePlay
    // (whose trace line follows its enter handler).
    std::vector<std::string> opening = {"Init"};
    for (const Json& l : lines) {
        if (l["ev"] == "buy") {
            opening.push_back("buy");
        }
    }
    ASSERT_GE(opening.size(), 2u) << "a tower was bought";
    for (const char* next : {"countdown", "PrePlay", "countdown", "countdown", "countdown_go", "Play"}) {
        opening.push_back(next);
    }
    ASSERT_GE(timeline.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(timeline.begin(), timeline.begin() + long(opening.size())), opening);
    for (const char* name : {"shot", "hit"}) {
        EXPECT_NE(std::find(sounds.begin(), sounds.end(), name), sounds.end()) << name;
    }
    // The same input, the same sounds in the same order.
    cellkeep::test::TestAssets again;
    EXPECT_EQ(Sounds(PlayLevel(again, 1)), sounds);
}

TEST(SoundTrace, WithTheSoundSwitchOffNothingSounds) {
    cellkeep::test::TestAssets files;
    const std::vector<Json> lines = PlayLevel(files, 0);
    ASSERT_GT(lines.size(), 20u);
    EXPECT_TRUE(Sounds(lines).empty());
}

} // namespace
