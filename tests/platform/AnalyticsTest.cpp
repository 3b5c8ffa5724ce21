/*
 * Checks three analytics services: one that records events in memory, one that accepts and ignores
 * them, and one that appends them as JSON lines to a file. They share a two-step flow in which
 * Report buffers an event and Send passes on what is waiting. The file tests each work in a
 * temporary folder with a fixed clock, so whole lines can be compared. They also cover a file that
 * cannot be written: events stay buffered up to a limit and go out in order once writing works.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/services/JsonLinesAnalytics.h"
#include "platform/services/NullAnalytics.h"
#include "platform/services/RecordingAnalytics.h"

namespace {

namespace fs = std::filesystem;
using namespace cellkeep::platform;

// Serves as both the input and the expected value. The order of the four entries matters, because
// the tests compare it after recording and again in the written JSON.
AnalyticsParameters FinishParameters(const char* result) {
    return {{"level_number", 3}, {"result", std::string(result)}, {"time", 42}, {"level_loop", 1}};
}

// A file that cannot be opened gives an empty list, so a missing log shows up as a wrong line
// count.
std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class JsonLinesAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // afterwards the string holds the real folder name. The unique name keeps tests that run
        // side by side out of each other's files.
        std::string pattern = (fs::temp_directory_path() / "cellkeep-analytics-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = (folder / "analytics.jsonl").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string FixedClock() { return "2026-12-23T04:50:00Z"; }

    fs::path folder;
    std::string path;
};

} // namespace

// Reported keeps every event, while Pending holds only those since the last Send. Each Send
// records one batch, even an empty one, so the three calls give the start event, the finish event
// and an empty list.
TEST(RecordingAnalytics, KeepsEventsAndSendsInOrder) {
    RecordingAnalytics analytics;
    analytics.Report("level_start", {{"level_number", 3}, {"level_loop", 1}});
    ASSERT_EQ(analytics.Pending().size(), 1u);
    EXPECT_TRUE(analytics.Sends().empty());
    analytics.Send();
    analytics.Report("level_finish", FinishParameters("win"));
    analytics.Send();
    analytics.Send();

    ASSERT_EQ(analytics.Reported().size(), 2u);
    const AnalyticsEvent& finish = analytics.Reported()[1];
    EXPECT_EQ(finish.Name, "level_finish");
    EXPECT_EQ(finish.Parameters, FinishParameters("win")); // names, values and order
    ASSERT_NE(finish.Find("result"), nullptr);
    EXPECT_EQ(*finish.Find("result"), AnalyticsValue(std::string("win")));
    EXPECT_EQ(*finish.Find("time"), AnalyticsValue(42));
    EXPECT_EQ(finish.Find("missing"), nullptr);

    ASSERT_EQ(analytics.Sends().size(), 3u);
    EXPECT_EQ(analytics.Sends()[0], std::vector<AnalyticsEvent>{analytics.Reported()[0]});
    EXPECT_EQ(analytics.Sends()[1], std::vector<AnalyticsEvent>{finish});
    EXPECT_TRUE(analytics.Sends()[2].empty());
    EXPECT_TRUE(analytics.Pending().empty());
}

// Has no expectations: it passes if both calls, made through the base interface, compile and
// return.
TEST(NullAnalytics, AcceptsEverything) {
    NullAnalytics analytics;
    AnalyticsService& service = analytics;
    service.Report("level_start", {{"level_number", 1}});
    service.Send();
}

TEST_F(JsonLinesAnalyticsTest, SendAppendsOneLinePerEvent) {
    {
        // The scope makes the destructor run before the second object opens the same path. Its
        // buffer is already empty by then, so it adds no line: 2 lines from here and 1 from the
        // next object make 3.
        JsonLinesAnalytics analytics(path, FixedClock);
        analytics.Report("level_start", {{"level_number", 3}, {"level_loop", 1}});
        analytics.Report("level_finish", FinishParameters("lose"));
        EXPECT_FALSE(fs::exists(path)); // buffered until Send
        EXPECT_EQ(analytics.PendingCount(), 2u);
        analytics.Send();
        EXPECT_EQ(analytics.PendingCount(), 0u);
        EXPECT_EQ(Lines(path).size(), 2u);
    }
    {
        JsonLinesAnalytics analytics(path, FixedClock);
        analytics.Report("level_finish", FinishParameters("win"));
        // Not sent explicitly: the destructor sends it.
    }
    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 3u); // appended, never overwritten
    EXPECT_EQ(lines[0], R"({"event":"level_start","at":"2026-12-23T04:50:00Z",)"
                        R"("parameters":{"level_number":3,"level_loop":1}})");
    // ordered_json keeps keys as they stand in the text. The plain json type sorts them by name,
    // which would hide a wrong parameter order.
    const auto last = nlohmann::ordered_json::parse(lines[2]);
    EXPECT_EQ(last["event"], "level_finish");
    std::vector<std::string> order;
    for (const auto& [name, value] : last["parameters"].items()) {
        order.push_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"level_number", "result", "time", "level_loop"}));
    EXPECT_TRUE(last["parameters"]["result"].is_string());
    EXPECT_TRUE(last["parameters"]["time"].is_number_integer());
}

TEST_F(JsonLinesAnalyticsTest, TextIsEscapedOntoOneLine) {
    // Holds a raw line break, quotes, a backslash, a tab and a non-ASCII letter. An unescaped line
    // break would split the event into two lines, neither of them valid JSON.
    const std::string awkward = "two\nlines, \"quotes\", back\\slash, tab\t, é";
    {
        JsonLinesAnalytics analytics(path, FixedClock);
        // The byte 0xFF cannot occur in UTF-8. The literal is split before the b because a hex
        // escape would otherwise take it in as another digit.
        analytics.Report("note", {{"text", awkward},
                                  {"broken_utf8", std::string("a\xff"
                                                              "b")}});
    }
    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 1u);
    const auto event = nlohmann::ordered_json::parse(lines[0]);
    EXPECT_EQ(event["parameters"]["text"], awkward);
    EXPECT_EQ(event["parameters"]["broken_utf8"], "a\xEF\xBF\xBD"
                                                  "b"); // replacement character
}

// The folder is missing at first, so two sends fail and both events must stay, in order. Once it
// exists, the same object writes them, which shows that an earlier failure does not stop later
// attempts.
TEST_F(JsonLinesAnalyticsTest, UnwritableFileKeepsEventsBuffered) {
    const fs::path later = folder / "later";
    JsonLinesAnalytics analytics((later / "analytics.jsonl").string(), FixedClock);
    analytics.Report("level_start", {{"level_number", 1}});
    analytics.Send();
    analytics.Report("level_finish", FinishParameters("win"));
    analytics.Send();
    EXPECT_EQ(analytics.PendingCount(), 2u);
    ASSERT_EQ(analytics.Messages().size(), 1u); // reported once, not per send
    EXPECT_NE(analytics.Messages()[0].find(analytics.Path()), std::string::npos);

    fs::create_directory(later);
    analytics.Send();
    EXPECT_EQ(analytics.PendingCount(), 0u);
    const std::vector<std::string> lines = Lines(later / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::ordered_json::parse(lines[0])["event"], "level_start");
    EXPECT_EQ(nlohmann::ordered_json::parse(lines[1])["event"], "level_finish");
}

// The link points at an existing file. The send must be refused, with the event still buffered,
// the target's text unchanged and the link itself left in place.
TEST_F(JsonLinesAnalyticsTest, LinkAtTheLogsNameIsNotFollowed) {
    const fs::path other = folder / "someone_elses.txt";
    { std::ofstream(other) << "kept\n"; }
    fs::create_symlink(other, path);
    JsonLinesAnalytics analytics(path, FixedClock);
    analytics.Report("level_start", {{"level_number", 1}});
    analytics.Send();
    EXPECT_EQ(analytics.PendingCount(), 1u);
    ASSERT_EQ(analytics.Messages().size(), 1u);
    EXPECT_NE(analytics.Messages()[0].find("symbolic links"), std::string::npos) << analytics.Messages()[0];
    EXPECT_EQ(Lines(other), std::vector<std::string>{"kept"});
    EXPECT_TRUE(fs::is_symlink(path));
}

TEST_F(JsonLinesAnalyticsTest, LogIsBoundedInSize) {
    JsonLinesAnalytics analytics(path, FixedClock);
    const std::string filler(200, 'x');
    std::size_t sent = 0;
    while (sent < 3 * JsonLinesAnalytics::MaxBytes) {
        analytics.Report("level_start", {{"filler", filler}});
        analytics.Send();
        // Counts less than a line really takes, which is 279 bytes with its line break. More than
        // three times MaxBytes is therefore written, too much for the two files checked below to
        // hold within their limits.
        sent += 250;
    }
    ASSERT_TRUE(fs::exists(path + ".1"));
    EXPECT_LE(fs::file_size(path), JsonLinesAnalytics::MaxBytes);
    EXPECT_LE(fs::file_size(path + ".1"), JsonLinesAnalytics::MaxBytes);
    // Whole lines only: both files parse line by line.
    for (const std::string& file : {path, path + ".1"}) {
        // A line cut off at the size limit would make parse throw, so this also proves that the
        // log changes files only between events.
        for (const std::string& line : Lines(file)) {
            EXPECT_EQ(nlohmann::ordered_json::parse(line)["event"], "level_start");
        }
    }
}

TEST_F(JsonLinesAnalyticsTest, BufferWhileTheFileRefusesIsBounded) {
    JsonLinesAnalytics analytics((folder / "missing" / "analytics.jsonl").string(), FixedClock);
    // Reports ten events more than the buffer holds, so 0 to 9 are dropped and the first line
    // written later carries 10. The failed send in between must not change the count.
    for (std::size_t i = 0; i < JsonLinesAnalytics::MaxPending + 10; ++i) {
        analytics.Report("tick", {{"i", int32_t(i)}});
    }
    analytics.Send();
    EXPECT_EQ(analytics.PendingCount(), JsonLinesAnalytics::MaxPending);
    fs::create_directory(folder / "missing");
    analytics.Send();
    const std::vector<std::string> lines = Lines(folder / "missing" / "analytics.jsonl");
    ASSERT_EQ(lines.size(), JsonLinesAnalytics::MaxPending);
    EXPECT_EQ(nlohmann::ordered_json::parse(lines[0])["parameters"]["i"], 10); // the oldest went first
}
