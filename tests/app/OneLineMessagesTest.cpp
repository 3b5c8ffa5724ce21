// What the game says when it cannot go on or cannot keep progress: one line, with the real cause, the
// input's numbers as given, and no megabytes of the input echoed back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/RunBinary.h"
#include "support/TestAssets.h"

namespace {

using cellkeep::test::Count;
using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;

} // namespace

TEST(OneLineMessages, LongInputsAreCutAndNumbersShownAsGiven) {
    cellkeep::test::TestAssets files;
    // Long, yet under the largest text a data file may hold (longer ones are refused by their size alone).
    const std::string huge(60'000, 'x');
    struct Case {
        const char* name;
        std::string scenario;
        std::string words;
    };
    const Case cases[] = {
        {"scene", R"({"start": {"scene": ")" + huge + R"("}})", "bytes left out"},
        {"call", R"({"steps": [{"call": ")" + huge + R"("}]})", "steps[0].call"},
        {"key", "{\"" + huge + "\": 1}", "bytes left out"},
        {"level", R"({"start": {"level": 9999999999999}})", "start.level: 9999999999999 is not a level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.Write("s.json", c.scenario);
        RunResult r = RunCellkeep("--headless --scenario " + (files.Folder() / "s.json").string());
        EXPECT_EQ(r.Status, 2);
        EXPECT_LT(r.Output.size(), 2000u) << r.Output.substr(0, 300);
        EXPECT_EQ(Count(r.Output, "\n"), 1u) << r.Output.substr(0, 300);
        EXPECT_NE(r.Output.find(c.words), std::string::npos) << r.Output.substr(0, 300);
    }
}

TEST(OneLineMessages, ADataFolderThatCannotBeMadeIsOneLine) {
    cellkeep::test::TestAssets files;
    files.Write("file", "a file where a folder of the path should be");
    const std::string dataDir = (files.Folder() / "file" / "data").string();
    RunResult r = RunCellkeep("--headless --frames 3 --data-dir " + dataDir);
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(Count(r.Output, "\n"), 1u) << r.Output;
    EXPECT_NE(r.Output.find("cannot create the data folder " + dataDir), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("kept in memory"), std::string::npos) << r.Output;
}
