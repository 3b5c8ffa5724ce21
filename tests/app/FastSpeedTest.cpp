// The game at the speed button's fast setting: a level whose inputs come at the same game times plays
// the same at 2x as at 1x (the same events at the same times and steps), and a run recorded at 2x
// replays exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"
#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::platform::Json;
using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;

namespace {

std::vector<Json> TraceLines(const std::string& output) {
    std::vector<Json> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '{') {
            lines.push_back(Json::parse(line));
        }
    }
    return lines;
}

// Level 3 with three towers bought at the start and one more in play, until enemies have come, been
// shot and died or arrived. Every input is a call between two frames, and every wait an even number of
// 1/60 s steps, so the inputs come at the same steps at both speeds. fast: the speed button pressed
// first.
std::vector<Json> PlayLevel(cellkeep::test::TestAssets& files, bool fast) {
    const std::string name = fast ? "fast.json" : "normal.json";
    files.Write(name, std::string(R"({"store": {"level": 3, "level_loop": 1, "money": 0, "sound": 1},
        "start": {"level": 3},
        "steps": [)") + (fast ? R"({"call": "LevelController.ToggleSpeed"},)" : "") +
                          R"({"call": "LevelController.BuyNewTower"}, {"call": "LevelController.BuyNewTower"},
                  {"call": "LevelController.BuyNewTower"}, {"call": "LevelController.StartLevel"},
                  {"wait": 8}, {"call": "LevelController.BuyNewTower"}, {"wait": 22},
                  {"snapshot": "end"}]})");
    RunResult r =
        RunCellkeep("--headless --seed 5 --scenario " + (files.Folder() / name).string() + " --trace -");
    EXPECT_EQ(r.Status, 0) << r.Output;
    return TraceLines(r.Output);
}

} // namespace

TEST(FastSpeed, ALevelPlaysAtTwoTimesAsAtOneTime) {
    cellkeep::test::TestAssets files;
    const std::vector<Json> normal = PlayLevel(files, false);
    std::vector<Json> fast = PlayLevel(files, true);
    // The speed button's own line is the one difference in the events.
    size_t speedLines = 0;
    std::erase_if(fast, [&](const Json& line) {
        const bool speed = line["ev"] == "time" && line["speed"] == 2.0;
        speedLines += speed;
        return speed;
    });
    EXPECT_EQ(speedLines, 1u);
    ASSERT_FALSE(normal.empty());
    ASSERT_EQ(fast.size(), normal.size());
    size_t shots = 0, deaths = 0;
    for (size_t i = 0; i + 1 < normal.size(); ++i) {
        // The same event, at the same game time and step number.
        ASSERT_EQ(fast[i], normal[i]) << "event " << i + 1;
        shots += normal[i]["ev"] == "sound" && normal[i]["name"] == "shot";
        deaths += normal[i]["ev"] == "dead";
    }
    EXPECT_GT(shots, 0u) << "the towers never fired";
    EXPECT_GT(deaths, 0u) << "no enemy came and went";
    // The last line is the snapshot: the same board, enemies and money (the speed button shows 2x).
    const Json& a = normal.back();
    const Json& b = fast.back();
    ASSERT_EQ(a["ev"], "snapshot");
    for (const char* key : {"t", "frame", "state", "money", "health", "wave", "towers", "enemies"}) {
        EXPECT_EQ(b[key], a[key]) << key;
    }
}

TEST(FastSpeed, ARunRecordedAtTwoTimesReplaysExactly) {
    // Clicks, a press, move and release, and waits, every frame of them two steps.
    cellkeep::test::TestAssets files;
    files.Write("play.json", R"({"store": {"level": 3, "level_loop": 1, "money": 200},
        "start": {"level": 3},
        "steps": [{"call": "LevelController.ToggleSpeed"}, {"wait": 0.5},
                  {"click": "LevelInterface/Game/BuyButton"}, {"click": "LevelInterface/Game/BuyButton"},
                  {"click": "LevelInterface/Game/BuyButton"}, {"pointer": "press", "screen": [540, 1000]},
                  {"pointer": "move", "screen": [700, 1100]}, {"pointer": "release", "screen": [700, 1100]},
                  {"click": "LevelInterface/Game/StartWaveButton"}, {"wait": 9.9},
                  {"click": "LevelInterface/Game/BuyButton"}, {"wait": 5}]})");
    const std::string recording = (files.Folder() / "run.json").string();
    RunResult made = RunCellkeep("--headless --seed 9 --scenario " + (files.Folder() / "play.json").string() +
                                 " --record " + recording);
    ASSERT_EQ(made.Status, 0) << made.Output;
    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    const Json doc = Json::parse(text.str());
    // Played at 2x: the step numbers run at twice the frames recorded.
    uint64_t frames = 0;
    for (const Json& step : doc["steps"]) {
        if (step.contains("frames")) {
            frames += step["frames"].is_array() ? step["frames"].size() : step["frames"].get<uint64_t>();
        }
    }
    EXPECT_GT(doc["final"]["frame"].get<uint64_t>(), frames * 19 / 10) << frames;

    RunResult check = RunCellkeep("--headless --replay-check " + recording);
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_NE(check.Output.find("the replay matches its recording"), std::string::npos) << check.Output;
}
