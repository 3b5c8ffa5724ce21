// Recording runs and replaying them: the recording of a headless, screenshot or scripted run replays to
// the same trace and final snapshot; a changed tower shows as a divergence at its first frame; the
// recording's own steps and checks.
// Sections: whole runs recorded and replayed, the recording's steps, comparing a replay with its
// recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/HeadlessRunner.h"
#include "app/ReplayCheck.h"
#include "app/RunRecorder.h"
#include "app/Scenario.h"
#include "platform/core/DataError.h"
#include "platform/core/Engine.h"
#include "platform/services/SqliteStore.h"
#include "platform/widgets/EventSystem.h"
#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::platform::Json;
using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;

namespace {

std::string FirstLevel() {
    return std::string(CELLKEEP_TEST_DATA) + "/scenarios/first_level.json";
}

// Binary mode keeps the bytes as they are on disk, so comparing two traces is an exact byte
// comparison. A file that cannot be opened reads as an empty string rather than failing here.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each non-empty line is parsed as its own JSON document. Skipping blank lines keeps an index in
// the result equal to an event's position in the trace, which the divergence test relies on when
// it turns an index into an event number.
std::vector<Json> ReadLines(const std::string& path) {
    std::vector<Json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(Json::parse(line));
        }
    }
    return lines;
}

// GoogleTest builds a new fixture object for each test, so each test has its own TestAssets and
// the paths from Path() lie in that object's folder. A test that needs an asset overlay makes a
// second TestAssets, which keeps the overlay apart from the recordings and traces.
class RecordReplayTest : public ::testing::Test {
protected:
    cellkeep::test::TestAssets files;
    std::string Path(const std::string& name) { return (files.Folder() / name).string(); }
};

TEST_F(RecordReplayTest, ARecordingMadeWithSeedAndDtReplaysTheSameWithoutThem) {
    // The first level played through the interface: clicks, drags, a merge, a win, the menu, an upgrade.
    const std::string recording = Path("run.json");
    // The seed and the time step are given on this command line only. The two later runs of the
    // recording leave them out, so they can match only if both values travel inside the recording.
    RunResult made = RunCellkeep("--headless --seed 7 --dt 0.02 --scenario " + FirstLevel() + " --record " +
                                 recording + " --trace " + Path("recorded.jsonl"));
    ASSERT_EQ(made.Status, 0) << made.Output;

    RunResult check = RunCellkeep("--headless --replay-check " + recording);
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_NE(check.Output.find("the replay matches its recording"), std::string::npos) << check.Output;

    // Played as a plain scenario, the recording writes the very trace the recorded run wrote.
    RunResult replay =
        RunCellkeep("--headless --scenario " + recording + " --trace " + Path("replayed.jsonl"));
    ASSERT_EQ(replay.Status, 0) << replay.Output;
    const std::string recorded = ReadText(Path("recorded.jsonl"));
    EXPECT_EQ(ReadText(Path("replayed.jsonl")), recorded);
    // Equal traces would prove little if the run had done nothing. These four fragments show that
    // the compared trace really holds a purchase, a merge, a win and a store event.
    for (const char* event : {R"("ev":"buy")", R"("ev":"merge")", R"("state":"Win")", R"("ev":"store")"}) {
        EXPECT_NE(recorded.find(event), std::string::npos) << event;
    }

    // The recording holds the same trace, and the inputs as pointer input at screen points.
    const Json doc = Json::parse(ReadText(recording));
    EXPECT_EQ(doc["seed"], 7);
    EXPECT_EQ(doc["dt"], 0.02);
    // The recording keeps the trace as one JSON array while the trace file has one event per line,
    // so the array's size must equal the number of lines.
    EXPECT_EQ(doc["trace"].size(), ReadLines(Path("recorded.jsonl")).size());
    size_t clicks = 0, presses = 0;
    for (const Json& step : doc["steps"]) {
        // The scenario's high-level steps must not survive into the recording: what is stored is
        // the pointer input they led to, at fixed screen points.
        EXPECT_FALSE(step.contains("click") || step.contains("drag") || step.contains("wait")) << step.dump();
        // The comparison yields a bool that adds 0 or 1. Steps without a pointer key, such as
        // frame counts, take the empty default and count for neither sum.
        clicks += step.value("pointer", "") == "click";
        presses += step.value("pointer", "") == "press";
    }
    EXPECT_GE(clicks, 8u);
    EXPECT_GE(presses, 4u);
}

TEST_F(RecordReplayTest, ARecordingOfTheScreenshotModeReplaysHeadless) {
    const std::string recording = Path("drawn.json");
    RunResult made = RunCellkeep(
        "--screenshot " + Path("drawn.png") + " --screen 270x480 --scenario " +
            std::string(CELLKEEP_TEST_DATA) + "/scenarios/level_in_play.json --record " + recording,
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0");
    // Drawing needs a GLES context, which a build machine may lack. Only status 1 together with
    // the program's own message prefix skips the test; any other failure goes on to the assertion
    // below and fails it.
    if (made.Status == 1 && made.Output.find("cellkeep: ") != std::string::npos) {
        GTEST_SKIP() << "no offscreen GLES context here: " << made.Output;
    }
    ASSERT_EQ(made.Status, 0) << made.Output;
    // The drawn run's screen size comes with the recording.
    EXPECT_EQ(Json::parse(ReadText(recording))["screen"], Json::array({270, 480}));
    // No --screen is passed here, so the 270x480 size has to come from the recording.
    RunResult check = RunCellkeep("--headless --replay-check " + recording);
    EXPECT_EQ(check.Status, 0) << check.Output;
}

TEST_F(RecordReplayTest, ATowerWithOtherDamageShowsTheFirstFrameThatDiffers) {
    const std::string recording = Path("run.json");
    ASSERT_EQ(RunCellkeep("--headless --scenario " + FirstLevel() + " --record " + recording).Status, 0);
    const Json doc = Json::parse(ReadText(recording));

    // The tower the first merge made hits ten times as hard in an overlay.
    std::string merged;
    // The first merge event names the template of the tower it made. The same name locates the
    // template file below, both in the shipped assets and in the overlay, so the overlay replaces
    // exactly the tower this run uses.
    for (const Json& line : doc["trace"]) {
        if (line["ev"] == "merge") {
            merged = line["template"].get<std::string>();
            break;
        }
    }
    ASSERT_FALSE(merged.empty()) << "the run merges no towers";
    Json tower =
        Json::parse(ReadText(std::string(CELLKEEP_SOURCE_ASSETS) + "/templates/" + merged + ".json"));
    // A tier that builds on the tier below sets its damage among its root's overrides.
    bool changed = false;
    // Multiplies the damage in place, so the component must be passed by reference into the parsed
    // tower. The flag records that some field was really changed; without it an unchanged template
    // would only show up later as two equal traces.
    auto scale = [&](Json& component) {
        if (component.contains("damage")) {
            component["damage"] = component["damage"].get<double>() * 10;
            changed = true;
        }
    };
    if (tower.contains("components")) {
        for (Json& component : tower["components"]) {
            scale(component);
        }
    }
    // Here the components are an object keyed by type, not an array as above, hence the walk over
    // items(). A template may have either shape or both, and each one present is scaled.
    if (tower.contains("overrides") && tower["overrides"].contains("")) {
        for (auto& [type, component] : tower["overrides"][""]["components"].items()) {
            scale(component);
        }
    }
    ASSERT_TRUE(changed) << merged << " has no damage field";
    cellkeep::test::TestAssets overlay;
    overlay.Write("templates/" + merged + ".json", tower.dump());

    // Where the traces part, found independently: the replay's own trace against the recorded one.
    const std::string overlayDir = overlay.Folder().string();
    // Played as a plain scenario the recording is not compared with anything, so the run is
    // expected to end with status 0 even though its events differ. It serves only to produce the
    // changed trace.
    ASSERT_EQ(RunCellkeep("--headless --scenario " + recording + " --assets " + overlayDir + " --trace " +
                          Path("changed.jsonl"))
                  .Status,
              0);
    const std::vector<Json> changedLines = ReadLines(Path("changed.jsonl"));
    size_t first = 0;
    // Walks both traces in step and stops at the first unequal pair or at the end of the shorter
    // one. Afterwards first is the zero-based index of the divergence, and everything before it is
    // equal.
    while (first < changedLines.size() && first < doc["trace"].size() &&
           changedLines[first] == doc["trace"][first]) {
        ++first;
    }
    ASSERT_LT(first, changedLines.size()) << "the stronger tower changed nothing";
    // The two lines at the divergence may lie in different frames, since a stronger hit can bring
    // an event forward. The earlier frame is the one where the runs part: with 120 recorded and
    // 110 replayed it is 110.
    const uint64_t frame =
        std::min(changedLines[first]["frame"].get<uint64_t>(), doc["trace"][first]["frame"].get<uint64_t>());
    uint64_t mergeFrame = 0;
    for (const Json& line : doc["trace"]) {
        if (line["ev"] == "merge") {
            mergeFrame = line["frame"].get<uint64_t>();
            break;
        }
    }
    // The changed template comes into play only once the merge has made the tower, so a divergence
    // at or before the merge frame would have some other cause.
    EXPECT_GT(frame, mergeFrame) << "the runs part before the tower exists";

    RunResult check = RunCellkeep("--headless --replay-check " + recording + " --assets " + overlayDir);
    // Status 1 means that the check ran and found a difference. Input that is refused before a run
    // ends with status 2, as the next test expects.
    EXPECT_EQ(check.Status, 1) << check.Output;
    // The message counts events from 1 while first counts from 0, hence the added one: index 4 is
    // reported as event 5.
    EXPECT_NE(check.Output.find("differs at frame " + std::to_string(frame) + ": event " +
                                std::to_string(first + 1) + " of the trace"),
              std::string::npos)
        << check.Output;
    EXPECT_LE(cellkeep::test::Count(check.Output, "\n"), 3u) << check.Output;
}

// Each case pairs a command line with a fragment of the message it must give, and each must end
// with status 2. The cases cover recordings that lack what a check needs as well as options that
// cannot be combined.
TEST_F(RecordReplayTest, ReplayCheckRefusesWhatItCannotCheck) {
    files.Write("plain.json", R"({"start": {"scene": "Demo_scene"}, "steps": [{"wait": 0.1}]})");
    files.Write("lost_assets.json", R"({"assets": ["/nonexistent/overlay"], "trace": [], "final": {}})");
    files.Write("progress.json", R"({"progress": {"money": 5}, "start": {"scene": "Demo_scene"}})");
    struct Case {
        std::string Arguments;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"--headless --replay-check " + Path("plain.json"), "needs the recorded trace and final snapshot"},
        {"--headless --replay-check " + Path("lost_assets.json"), "assets[0]: the asset folder"},
        {"--headless --scenario " + Path("progress.json") + " --data-dir " + Path("data"),
         "progress: a recording sets the whole progress store"},
        {"--headless --replay-check " + Path("plain.json") + " --data-dir " + Path("data"), "in memory"},
        {"--replay-check " + Path("plain.json"), "runs with --headless"},
        {"--headless --autoplay --record " + Path("bot.json"), "--record cannot go with --autoplay"},
    };
    for (const auto& c : cases) {
        RunResult r = RunCellkeep(c.Arguments);
        EXPECT_EQ(r.Status, 2) << c.Arguments << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Message), std::string::npos) << c.Arguments << "\n" << r.Output;
    }
    // Two of the cases name this folder with --data-dir. It was never created by the test, so its
    // existence would mean that a run opened its store before refusing.
    EXPECT_FALSE(std::filesystem::exists(Path("data"))) << "a refused replay touched the data folder";
}

TEST_F(RecordReplayTest, ARecordingsStoreValuesNeverGoOverAPlayersProgress) {
    const std::string dataDir = Path("data");
    std::filesystem::create_directories(dataDir);
    {
        // The inner block ends this store's life before the program is started on the same
        // database file.
        cellkeep::platform::SqliteStore store(dataDir + "/progress.db");
        store.Write("level", 6);
        store.Write("money", 210);
    }
    // A recording without its progress (cut by hand, or made by an older version) still carries the
    // recorded run's store values.
    files.Write("recording.json", R"({"store": {"level": 1, "money": 0}, "start": {"scene": "MainMenu_scene"},
        "steps": [{"frames": 2}], "trace": [], "final": {}})");
    RunResult r = RunCellkeep("--headless --scenario " + Path("recording.json") + " --data-dir " + dataDir);
    // The run has to refuse as a whole instead of skipping the store values, and the line count
    // below holds it to a single line of output.
    EXPECT_EQ(r.Status, 2) << r.Output;
    EXPECT_NE(r.Output.find("recording.json: store: a recording's store values"), std::string::npos)
        << r.Output;
    EXPECT_EQ(cellkeep::test::Count(r.Output, "\n"), 1u) << r.Output;
    cellkeep::platform::SqliteStore store(dataDir + "/progress.db");
    // The player's 6 and 210 differ from the recording's 1 and 0 and also from the second
    // arguments passed here, so a lost or overwritten value cannot pass for a kept one.
    EXPECT_EQ(store.Read("level", 1), 6);
    EXPECT_EQ(store.Read("money", 0), 210);
}

TEST_F(RecordReplayTest, ARecordingEndsAtItsLargestSizeAndStillReplays) {
    constexpr size_t LARGEST = 8192;
    const std::string file = Path("bounded.json");
    {
        // The engine and the recorder run inside the test process, because the size limit is set
        // through the recorder's constructor. The saved file is then checked by the real program,
        // after the block has ended the engine and the recorder.
        auto engine = cellkeep::app::HeadlessRunner::MakeEngine(cellkeep::app::LaunchOptions{}, false);
        cellkeep::app::RunRecorder recorder(*engine, LARGEST);
        std::vector<std::string> notices;
        // Collecting the notices in a list lets the test see that reaching the limit is reported
        // exactly once, although thousands of frames may follow.
        recorder.OnStopped = [&](const std::string& text) { notices.push_back(text); };
        recorder.FollowTrace(engine->GetTrace());
        // Recording begins before the scene is loaded, so the load and what it puts into the trace
        // fall inside the recording. The start object names the same scene that is loaded next.
        recorder.Begin(cellkeep::app::RunRecorder::Settings{}, Json{{"scene", "Demo_scene"}});
        ASSERT_FALSE(engine->LoadScene("Demo_scene"));
        // A long run that moves the pointer every frame: far more than the recording may hold.
        for (int i = 0; i < 3000; ++i) {
            // A pointer step between every two frames keeps the frames from folding into one
            // count, so the recording grows with each pass. The remainder keeps x between 0 and
            // 499.
            engine->Pointer().Move({float(i % 500), 300.0f});
            engine->Frame(1.0 / 60.0);
        }
        EXPECT_TRUE(recorder.Stopped());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("largest size"), std::string::npos) << notices[0];
        // Frames played after the stop are not counted. The recording therefore covers a shorter
        // run than the engine played, and the replay check below has to match that shorter run.
        EXPECT_LT(recorder.FrameCount(), 3000u);
        ASSERT_FALSE(recorder.Save(file));
    }
    // The limit does not bound the file to the byte. The test accepts less than four times the
    // limit, which is 32768 bytes.
    EXPECT_LT(std::filesystem::file_size(file), 4 * LARGEST);
    RunResult check = RunCellkeep("--headless --replay-check " + file);
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_NE(check.Output.find("the replay matches its recording"), std::string::npos) << check.Output;
}

TEST_F(RecordReplayTest, AnAssetFolderWhoseNameIsNotUtf8IsRecordedWithoutStopping) {
    // The bytes FF and FE never occur in valid UTF-8, while a Linux file name may contain them.
    // JSON text has to be valid Unicode, so the recorder cannot store this path unchanged.
    const std::filesystem::path odd = files.Folder() / "overlay-\xff\xfe";
    std::filesystem::create_directories(odd);
    const std::string file = Path("odd.json");
    RunResult r = RunCellkeep("--headless --frames 5 --assets '" + odd.string() + "' --record " + file);
    EXPECT_EQ(r.Status, 0) << r.Output;
    const Json doc = Json::parse(ReadText(file));
    ASSERT_EQ(doc["assets"].size(), 1u);
    // EF BF BD is the UTF-8 encoding of the replacement character. The recorded path is thus
    // readable but no longer the folder's exact name.
    EXPECT_NE(doc["assets"][0].get<std::string>().find("overlay-\xef\xbf\xbd"), std::string::npos); // U+FFFD
    EXPECT_EQ(doc["final"]["frame"], 5);
}

TEST_F(RecordReplayTest, ALinkWhereTheRecordingsTemporaryFileGoesIsNotFollowed) {
    const std::string file = Path("run.json");
    files.Write("victim.txt", "kept");
    // The recording is written under the name with .part added. Opening that name through the link
    // would overwrite victim.txt, so its unchanged text shows the link was not followed, and the
    // last check shows that the recording still arrived under its own name.
    std::filesystem::create_symlink(Path("victim.txt"), file + ".part");
    RunResult r = RunCellkeep("--headless --frames 3 --record " + file);
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(ReadText(Path("victim.txt")), "kept");
    EXPECT_EQ(Json::parse(ReadText(file))["final"]["frame"], 3);
}

// The level scenes with their location (the scene's first object) changed by edit; written into an
// asset folder laid over the shipped one.
void WriteLocations(const cellkeep::test::TestAssets& overlay, const std::function<void(Json&)>& edit) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(CELLKEEP_SOURCE_ASSETS) + "/scenes")) {
        const std::string name = entry.path().filename().string();
        Json scene = Json::parse(ReadText(entry.path().string()));
        if (!scene.contains("objects") ||
            !scene["objects"][0]["name"].get<std::string>().starts_with("Location_")) {
            continue;
        }
        edit(scene["objects"][0]);
        overlay.Write("scenes/" + name, scene.dump());
    }
}

// The shipped run's trace is the reference. Each variant changes how many objects the location
// holds and must still give the same text byte for byte, so the ids of spawned objects must not
// depend on the number of decoration objects created before them.
TEST_F(RecordReplayTest, DecorationMovesNoIdsOfThePlayAndOlderRecordingsReplay) {
    // A level in play: spawns, hits and a snapshot of the enemies, all naming object ids.
    const std::string scenario = std::string(CELLKEEP_TEST_DATA) + "/scenarios/level_in_play.json";
    RunResult shipped =
        RunCellkeep("--headless --scenario " + scenario + " --trace " + Path("shipped.jsonl"));
    ASSERT_EQ(shipped.Status, 0) << shipped.Output;
    const std::string expected = ReadText(Path("shipped.jsonl"));
    ASSERT_NE(expected.find(R"("ev":"spawn")"), std::string::npos);

    // Returns a reference into the scene so that assigning to it or inserting into it changes the
    // scene itself. Throwing when Terrain is absent stops a variant from passing without having
    // edited anything.
    auto terrainProps = [](Json& location) -> Json& {
        for (Json& child : location["children"]) {
            if (child["name"] == "Terrain") {
                return child["children"];
            }
        }
        throw std::runtime_error("no Terrain under " + location["name"].get<std::string>());
    };
    // As the locations were before their decoration was generated: a ground and 14 props, plain objects.
    auto before = [](Json& location) {
        Json parts = Json::array({Json{{"name", "Ground"}}});
        for (int i = 0; i < 14; ++i) {
            parts.push_back(Json{{"name", "Prop" + std::to_string(i)}});
        }
        // The whole location is replaced, and only its name is carried over. The new one has 15
        // direct children and no Terrain, so both the number of objects and their nesting differ
        // from the shipped scene.
        location = Json{{"name", location["name"]}, {"children", parts}};
    };
    const std::vector<std::pair<std::string, std::function<void(Json&)>>> variants = {
        {"no props", [&](Json& location) { terrainProps(location) = Json::array(); }},
        {"twice the props",
         [&](Json& location) {
             Json& props = terrainProps(location);
             // The copy is needed because a JSON array cannot insert a range taken from itself:
             // the iterators must belong to another container.
             const Json copy = props;
             props.insert(props.end(), copy.begin(), copy.end());
         }},
        {"as before decoration", before},
    };
    for (const auto& [name, edit] : variants) {
        cellkeep::test::TestAssets overlay;
        WriteLocations(overlay, edit);
        RunResult run = RunCellkeep("--headless --assets " + overlay.Folder().string() + " --scenario " +
                                    scenario + " --trace " + Path("variant.jsonl"));
        ASSERT_EQ(run.Status, 0) << name << ": " << run.Output;
        EXPECT_EQ(ReadText(Path("variant.jsonl")), expected) << name;
    }

    // A recording made when the locations were as before replays on the decorated ones.
    cellkeep::test::TestAssets old;
    WriteLocations(old, before);
    const std::string recording = Path("older.json");
    RunResult made = RunCellkeep("--headless --assets " + old.Folder().string() + " --scenario " + scenario +
                                 " --record " + recording);
    ASSERT_EQ(made.Status, 0) << made.Output;
    Json doc = Json::parse(ReadText(recording));
    // The recording lists the overlay folder it was made with, and a replay would load the old
    // locations from there again. With the list emptied, the replay meets the decorated scenes
    // while the recorded trace and final snapshot stay as they were.
    doc["assets"] = Json::array(); // replayed on the shipped assets alone
    files.Write("older.json", doc.dump());
    RunResult check = RunCellkeep("--headless --replay-check " + recording);
    EXPECT_EQ(check.Status, 0) << check.Output;
}

// --- The recording's steps ---

TEST(ScenarioRecordedSteps, BadValuesNameTheirPath) {
    struct Case {
        std::string Text;
        std::string Path; // in the message
    };
    const std::vector<Case> cases = {
        {R"({"steps": [{"frames": -1}]})", "steps[0].frames"},
        {R"({"steps": [{"frames": [0.01, 2]}]})", "steps[0].frames[1]"},
        {R"({"steps": [{"frames": "many"}]})", "steps[0].frames"},
        {R"({"steps": [{"switch": "vibration"}]})", "steps[0].switch"},
        {R"({"steps": [{"resize": [8, 8]}]})", "steps[0].resize"},
        {R"({"steps": [{"pointer": "tap", "screen": [1, 2]}]})", "steps[0].pointer"},
        {R"({"steps": [{"pointer": "press", "screen": [1, 2], "frame": "no"}]})", "steps[0].frame"},
        {R"({"seed": -3})", "seed"},
        {R"({"dt": 0})", "dt"},
        {R"({"screen": [100]})", "screen"},
        {R"({"assets": [""]})", "assets[0]"},
        {R"({"progress": {"money": 1.5}})", "progress.money"},
        {R"({"trace": [{"ev": "scene"}]})", "trace[0]"},
        {R"({"final": []})", "final"},
        {R"({"recorded": true})", "recorded"},
    };
    for (const Case& c : cases) {
        try {
            cellkeep::app::Scenario::Parse(Json::parse(c.Text), "rec.json");
            ADD_FAILURE() << "accepted " << c.Text;
        } catch (const cellkeep::platform::DataError& e) {
            // The colon after the path makes the match exact at its end: an error reported at
            // steps[0].frames[1] does not satisfy a case that expects steps[0].frames. The file
            // name in front comes from the second argument of Parse.
            EXPECT_NE(std::string(e.what()).find("rec.json: " + c.Path + ":"), std::string::npos)
                << c.Text << "\n"
                << e.what();
        }
    }
}

// The complete message is compared here, with both bounds and the value found. The seed has the
// range of an unsigned 64-bit number, while progress and store values have that of a signed 32-bit
// one; -2147483649 lies just one below its lower bound.
TEST(ScenarioRecordedSteps, WholeNumbersStateTheirRange) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"seed": -3})",
         "rec.json: seed: expected a whole number from 0 to 18446744073709551615, found -3"},
        {R"({"progress": {"money": 3000000000}})", "rec.json: progress.money: expected a whole number from "
                                                   "-2147483648 to 2147483647, found 3000000000"},
        {R"({"store": {"level": -2147483649}})",
         "rec.json: store.level: expected a whole number from -2147483648 to 2147483647, found -2147483649"},
    };
    for (const auto& [text, message] : cases) {
        try {
            cellkeep::app::Scenario::Parse(Json::parse(text), "rec.json");
            ADD_FAILURE() << "accepted " << text;
        } catch (const cellkeep::platform::DataError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(RunRecorderSteps, MovesBetweenTwoFramesCollapseAndFramesOfTheRunsTimeBecomeCounts) {
    auto made = cellkeep::test::MakeGameEngine();
    cellkeep::platform::Engine& engine = *made;
    cellkeep::app::RunRecorder recorder(engine);
    cellkeep::app::RunRecorder::Settings settings;
    // This is the run's own time step. A frame of exactly this length is recorded as part of a
    // count, while one of another length is recorded with its time in a list.
    settings.Dt = 0.02;
    recorder.Begin(settings, Json{{"scene", "Demo_scene"}});
    ASSERT_FALSE(engine.LoadScene("Demo_scene"));
    auto& pointer = engine.Pointer();
    engine.Frame(0.02);
    engine.Frame(0.02);
    pointer.Move({1, 1});
    pointer.Move({2, 2}); // only this move counts
    pointer.Press({3, 3});
    pointer.Move({4, 4}); // a move after a press is its own step
    // The odd length breaks the run of equal frames: it becomes a list holding 0.05, and the 0.02
    // frame after it starts a new count of 1.
    engine.Frame(0.05);
    engine.Frame(0.02);
    pointer.Move({5, 5});
    engine.Frame(0.02);
    pointer.Move({6, 6}); // a frame between two moves keeps both
    pointer.Release({7, 7});
    // A click made through the event system is recorded as a single click step, not as a press and
    // a release.
    Events(engine).ClickAt({8, 8});

    const Json steps = recorder.Document()["steps"];
    const Json expected = Json::parse(R"([
        {"frames": 2},
        {"pointer": "move", "screen": [2.0, 2.0], "frame": false},
        {"pointer": "press", "screen": [3.0, 3.0], "frame": false},
        {"pointer": "move", "screen": [4.0, 4.0], "frame": false},
        {"frames": [0.05]},
        {"frames": 1},
        {"pointer": "move", "screen": [5.0, 5.0], "frame": false},
        {"frames": 1},
        {"pointer": "move", "screen": [6.0, 6.0], "frame": false},
        {"pointer": "release", "screen": [7.0, 7.0], "frame": false},
        {"pointer": "click", "screen": [8.0, 8.0], "frame": false}
    ])");
    EXPECT_EQ(steps, expected) << steps.dump(1);
    // The count covers frames of both kinds: 2 in the first step, then one of 0.05 and two more of
    // 0.02 make 5.
    EXPECT_EQ(recorder.FrameCount(), 5u);
}

// --- Comparing a replay with its recording ---

TEST(ReplayCompare, TheFirstDifferingLineNamesItsFrame) {
    const Json recorded = Json::parse(R"([
        {"t": 0.5, "frame": 30, "ev": "buy", "template": "towers/red_1", "cell": [1, 0]},
        {"t": 2.0, "frame": 120, "ev": "dead", "id": 3, "cause": "killed"}
    ])");
    using cellkeep::app::ReplayCheck;
    // Replayed is compared with the recorded trace, and Words is a fragment the message must
    // contain. An empty Frame says that no difference may be reported at all.
    struct Case {
        std::vector<Json> Replayed;
        std::optional<uint64_t> Frame; // of the difference; none when equal
        std::string Words;
    };
    // When one side runs out of events, the frame comes from the line that only the other side
    // has: 120 from the recorded death when the replay stops early, 180 from the extra state line
    // when it goes on.
    std::vector<Case> cases = {
        {{recorded[0], recorded[1]}, std::nullopt, ""},
        // A kill two frames late: the recorded frame comes first.
        {{recorded[0],
          Json::parse(R"({"t": 2.033333, "frame": 122, "ev": "dead", "id": 3, "cause": "killed"})")},
         120,
         "frame 120: event 2 of the trace, at t: recorded 2.0, replayed 2.033333\n  recorded {"},
        // The replay stops early, or goes on.
        {{recorded[0]}, 120, "the replay has no more events"},
        {{recorded[0], recorded[1], Json::parse(R"({"t": 3, "frame": 180, "ev": "state", "state": "Win"})")},
         180,
         "the recording has no more events"},
    };
    // A snapshot line of kilobytes that differs in one deep value: the path and the two values, and
    // both lines cut short.
    Json bulky = Json::parse(R"({"t": 2.0, "frame": 120, "ev": "snapshot", "name": "end"})");
    bulky["ui"] = std::string(3000, 'x');
    bulky["towers"] = Json::array({Json{{"cell", {1, 0}}, {"tier", 2}}});
    Json bulkier = bulky;
    bulkier["towers"][0]["tier"] = 3;
    // The long text is the same on both sides, so the tier is the only difference and the reported
    // path has to lead to it rather than to the bulky field.
    bulkier["ui"] = std::string(3000, 'x');
    cases.push_back(
        {{recorded[0], bulkier}, 120, "event 2 of the trace, at towers[0].tier: recorded 2, replayed 3"});
    // The bulky line must also be the recorded second event for its case. The loop below picks
    // this trace for the case whose words mention towers[0] and the short one for the others.
    Json lastRecorded = recorded;
    lastRecorded[1] = bulky;
    for (const Case& c : cases) {
        const auto d = ReplayCheck::CompareTraces(
            c.Words.find("towers[0]") != std::string::npos ? lastRecorded : recorded, c.Replayed);
        ASSERT_EQ(d.has_value(), c.Frame.has_value()) << (d ? d->Message : "");
        if (d) {
            EXPECT_EQ(d->Frame, *c.Frame);
            EXPECT_NE(d->Message.find(c.Words), std::string::npos) << d->Message;
            EXPECT_LE(cellkeep::test::Count(d->Message, "\n"), 2u) << d->Message;
            // The two differing lines of the bulky case hold over 3000 bytes each, so staying
            // below 600 is possible only if both are cut.
            EXPECT_LT(d->Message.size(), 600u) << d->Message;
        }
    }
    const Json a = Json::parse(R"({"frame": 200, "money": 30, "towers": [{"cell": [1, 0], "tier": 2}]})");
    Json b = a;
    b["towers"][0]["tier"] = 1;
    const auto d = ReplayCheck::CompareFinal(a, b);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Message, "frame 200: the final snapshot differs at towers[0].tier: recorded 2, replayed 1");
    // Equal snapshots give an empty result, which is how callers tell a match from a difference.
    EXPECT_FALSE(ReplayCheck::CompareFinal(a, a));
    Json longA = a, longB = a;
    longA["ui"] = std::string(3000, 'y');
    longB["ui"] = std::string(3000, 'z');
    const auto cut = ReplayCheck::CompareFinal(longA, longB);
    ASSERT_TRUE(cut);
    EXPECT_NE(cut->Message.find("differs at ui: recorded \"yyy"), std::string::npos) << cut->Message;
    // Each value cut once, with the length of the whole.
    EXPECT_EQ(cellkeep::test::Count(cut->Message, "(3002 bytes)"), 2u) << cut->Message;
    EXPECT_LT(cut->Message.size(), 300u) << cut->Message;
}

} // namespace
