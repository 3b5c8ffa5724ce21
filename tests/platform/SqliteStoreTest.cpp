// The SQLite store. Sections: the fixture (a store file in a fresh folder), values and durability,
// damaged files moved aside, files that cannot be used, stores without a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/services/SqliteStore.h"
#include "support/FaultySqliteFiles.h"

namespace {

namespace fs = std::filesystem;
using cellkeep::platform::SqliteStore;

// --- The fixture ---

class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cellkeep-store-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // pattern holds the real folder name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // This only composes the name. No file exists until a test writes one or opens a store on
        // it.
        path = (folder / "progress.db").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string Contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        // A file that cannot be opened reads as an empty string instead of failing, so callers
        // compare the result with known bytes or check its size.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteFile(const fs::path& file, const std::string& bytes) {
        // The stream replaces earlier contents, and being a temporary it is closed at the end of
        // the statement, so the bytes are in the file before a store opens it.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Files in the folder other than the store itself and its log.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    // Overwrites a big-endian 32-bit field of the database header of a closed store.
    void PatchHeader(std::size_t offset, uint32_t value) {
        std::string bytes = Contents(path);
        ASSERT_GT(bytes.size(), offset + 4);
        for (int i = 0; i < 4; ++i) {
            // The shifts are 24, 16, 8 and 0, most significant byte first: the value 2 becomes the
            // bytes 0, 0, 0, 2.
            bytes[offset + i] = char((value >> (24 - 8 * i)) & 0xff);
        }
        WriteFile(path, bytes);
    }
    // "<path>.corrupt-yyyymmddThhmmss", optionally followed by "-n".
    bool IsAsideName(const std::string& name) const {
        const std::string prefix = path + ".corrupt-";
        // The length check has to come before the cuts below: it guarantees the 15 characters of
        // the stamp, 8 digits, a T and 6 digits, so that reading stamp[8] stays in range.
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 15) {
            return false;
        }
        const std::string stamp = name.substr(prefix.size(), 15);
        const std::string rest = name.substr(prefix.size() + 15);
        auto digits = [](const std::string& text) {
            return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        };
        return digits(stamp.substr(0, 8)) && stamp[8] == 'T' && digits(stamp.substr(9)) &&
               (rest.empty() || (rest[0] == '-' && digits(rest.substr(1))));
    }
    // Asserts the store at path was replaced by a fresh one and the old bytes kept aside.
    void ExpectMovedAside(const SqliteStore& store, const std::string& originalBytes) {
        // The count must be exactly one, and it is asserted because the next line indexes the
        // list. A failed assertion here leaves only this helper; the calling test carries on.
        ASSERT_EQ(store.Messages().size(), 1u);
        const std::string& message = store.Messages()[0];
        EXPECT_EQ(message.find('\n'), std::string::npos);
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(store.MovedAsidePath()), std::string::npos) << message;
        EXPECT_TRUE(IsAsideName(store.MovedAsidePath())) << store.MovedAsidePath();
        EXPECT_EQ(Contents(store.MovedAsidePath()), originalBytes);
        EXPECT_TRUE(store.IsPersistent());
        // The replacement must start empty: the default comes back and the key is absent, whatever
        // the old file held.
        EXPECT_EQ(store.Read("level", 1), 1);
        EXPECT_FALSE(store.Contains("level"));
    }

    fs::path folder;
    std::string path;
};

// SQLite header fields (big-endian): user version at 60, application id at 68.
constexpr std::size_t USER_VERSION_OFFSET = 60;
constexpr std::size_t APPLICATION_ID_OFFSET = 68;

} // namespace

// --- Values and durability ---

TEST_F(SqliteStoreTest, FreshStoreGivesDefaults) {
    SqliteStore store(path);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_TRUE(store.Messages().empty());
    EXPECT_EQ(store.Read("level", 1), 1);
    EXPECT_EQ(store.Read("money", 0), 0);
    EXPECT_EQ(store.Read("sound", 1), 1);
    EXPECT_FALSE(store.Contains("level"));
    // Writing a value equal to the usual default still has to store the key. Reading it back with
    // the default 99 tells a stored 0 from a missing one.
    store.Write("money", 0);
    EXPECT_TRUE(store.Contains("money"));
    EXPECT_EQ(store.Read("money", 99), 0);
}

TEST_F(SqliteStoreTest, ValuesSurviveClosingAndReopening) {
    const std::pair<std::string, int32_t> values[] = {
        {"level", 7},
        {"money", std::numeric_limits<int32_t>::max()},
        {"upgrade_luck", std::numeric_limits<int32_t>::min()},
        {"sound", 0},
        {"music", -1},
    };
    {
        // The inner scope closes the store before it is opened again, so the values below can only
        // come from the file.
        SqliteStore store(path);
        for (const auto& [key, value] : values) {
            store.Write(key, value + 1 - 1);
        }
        store.Write("level", 8); // overwrites
        store.Write("level", 7);
    }
    SqliteStore reopened(path);
    EXPECT_TRUE(reopened.Messages().empty());
    for (const auto& [key, value] : values) {
        // The default 12345 is none of the stored values, so a lost key cannot pass for a kept
        // one.
        EXPECT_EQ(reopened.Read(key, 12345), value) << key;
    }
    EXPECT_FALSE(reopened.Contains("vibration"));
}

TEST_F(SqliteStoreTest, WriteIsDurableWhenItReturns) {
    // Opened before the child writes, so reading 250 through it later shows that Read sees changes
    // committed by another process, not just what was there on opening.
    SqliteStore reader(path);
    // A child process writes and dies at once: no Save, no destructor, no flush of its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens a store of its own because an SQLite connection must not be used across
        // a fork; the inherited reader is left alone.
        SqliteStore writer(path);
        writer.Write("money", 250);
        // _exit skips destructors and exit handlers, so whatever Write had not yet handed over is
        // lost. It also keeps the child from running the rest of the test program.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(reader.Read("money", 0), 250);
    EXPECT_EQ(SqliteStore(path).Read("money", 0), 250);
}

TEST_F(SqliteStoreTest, GroupCommitsAllItsWritesOrNone) {
    {
        SqliteStore store(path);
        store.Write("money", 300);
        store.Write("upgrade_luck", 1);
    }
    struct Case {
        const char* name;
        bool ends; // the child reaches the end of the group before it dies
        int32_t money;
        int32_t luck;
    };
    // The order matters, since both cases share one file: the killed group must leave 300 and 1 in
    // place, and only then does the completed group replace them with 100 and 2.
    for (const Case& c :
         {Case{"killed inside the group", false, 300, 1}, Case{"group ended", true, 100, 2}}) {
        SCOPED_TRACE(c.name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SqliteStore writer(path);
            writer.BeginGroup();
            writer.Write("money", 100);
            writer.BeginGroup(); // nested: only the outer end commits
            writer.Write("upgrade_luck", 2);
            writer.EndGroup();
            // Neither the inner EndGroup nor this Save may commit while the outer group is open.
            // If either did, the killed case would reopen with 100 and 2 instead of 300 and 1.
            writer.Save(); // waits for the group
            if (c.ends) {
                writer.EndGroup();
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        SqliteStore reopened(path);
        EXPECT_EQ(reopened.Read("money", 0), c.money);
        EXPECT_EQ(reopened.Read("upgrade_luck", 0), c.luck);
    }
}

TEST_F(SqliteStoreTest, RefusedGroupStaysWholeInMemoryUntilASaveSucceeds) {
    using Fault = cellkeep::test::FaultySqliteFiles::Fault;
    // Declared before the store, so it is in place when the store opens its file and is destroyed
    // after the store has closed it.
    cellkeep::test::FaultySqliteFiles files;
    SqliteStore store(path);
    store.Write("money", 300);
    // Injected only after the first write, so 300 is already in the file and serves as the state
    // the refused group has to leave there.
    files.Inject(Fault::WriteFull);
    store.BeginGroup();
    store.Write("money", 100);
    store.Write("upgrade_luck", 2);
    store.EndGroup();
    EXPECT_EQ(store.Read("money", 0), 100);
    EXPECT_EQ(store.Read("upgrade_luck", 0), 2);
    // Two writes were in the group, but its refusal is reported once.
    ASSERT_EQ(store.Messages().size(), 1u);
    EXPECT_NE(store.Messages()[0].find("refused a write"), std::string::npos) << store.Messages()[0];
    {
        // The fault is lifted so that the second store can open the file. The first store has not
        // tried again yet, so the file must still show none of the group.
        files.Inject(Fault::None);
        SqliteStore other(path); // what a crash now would leave: the group's values before it
        EXPECT_EQ(other.Read("money", 0), 300);
        EXPECT_FALSE(other.Contains("upgrade_luck"));
    }
    // Save has to write the refused values again by itself; the test does not repeat the group or
    // its writes.
    store.Save();
    SqliteStore other(path);
    EXPECT_EQ(other.Read("money", 0), 100);
    EXPECT_EQ(other.Read("upgrade_luck", 0), 2);
}

TEST_F(SqliteStoreTest, KeysAreStoredLiterally) {
    const std::string keys[] = {
        "a'b", "\"quoted\"", "x'); DROP TABLE progress; --", "' OR 1=1 --", "?1", "%_*", "ключ", "",
    };
    {
        SqliteStore store(path);
        int32_t value = 1;
        for (const std::string& key : keys) {
            // Each key gets a different number, so two keys that were mixed up or merged would
            // show as a wrong value on reading.
            store.Write(key, value++);
        }
        // These are the parts of two keys before their quote character. They would exist if a key
        // were cut off at the quote.
        EXPECT_FALSE(store.Contains("a"));
        EXPECT_FALSE(store.Contains("x"));
    }
    SqliteStore reopened(path);
    EXPECT_TRUE(reopened.Messages().empty());
    int32_t value = 1;
    for (const std::string& key : keys) {
        EXPECT_EQ(reopened.Read(key, 0), value++) << key;
    }
    EXPECT_EQ(reopened.Read("a", -5), -5);
}

// --- Damaged files ---

TEST_F(SqliteStoreTest, NotADatabaseIsMovedAsideAndReported) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The explicit length 16 keeps the zero byte that ends SQLite's opening signature. The third
    // file therefore starts as a real database does, and looking at the signature alone would not
    // find the damage.
    const Case cases[] = {
        {"text", "this is not a database\n"},
        {"binary", std::string(4096, '\xA5')},
        {"header only", std::string("SQLite format 3\0", 16) + std::string(200, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        {
            SqliteStore store(path);
            ExpectMovedAside(store, c.bytes);
            store.Write("level", 3);
            EXPECT_EQ(SqliteStore(path).Read("level", 1), 3);
        }
        // Only the fresh store is removed. The copies moved aside stay in the folder, because they
        // are counted after the loop.
        fs::remove(path);
    }
    EXPECT_EQ(AsideFiles().size(), std::size(cases)); // same second: distinct names, nothing overwritten
}

TEST_F(SqliteStoreTest, TruncatedStoreIsMovedAside) {
    {
        SqliteStore store(path);
        for (int i = 0; i < 2000; ++i) {
            store.Write("key" + std::to_string(i), i); // several pages
        }
    }
    std::string bytes = Contents(path);
    // With more than 8192 bytes, the half that is kept is at least 4096 long. It still has its
    // complete 100-byte header, so the damage lies in the missing pages.
    ASSERT_GT(bytes.size(), 8192u);
    bytes.resize(bytes.size() / 2);
    WriteFile(path, bytes);
    SqliteStore store(path);
    ExpectMovedAside(store, bytes);
}

TEST_F(SqliteStoreTest, WrongSchemaIsMovedAside) {
    struct Case {
        const char* name;
        std::size_t offset;
        uint32_t value;
        const char* reason;
    };
    const Case cases[] = {
        {"another application", APPLICATION_ID_OFFSET, 0, "another kind"},
        {"newer schema", USER_VERSION_OFFSET, 2, "schema version 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SqliteStore store(path);
            store.Write("money", 500);
        }
        // The store has to be closed by now, because the whole file is rewritten behind SQLite's
        // back.
        PatchHeader(c.offset, c.value);
        // Read after the patch, since the copy moved aside has to match the file as the store
        // found it, changed field included.
        const std::string original = Contents(path);
        {
            SqliteStore store(path);
            ExpectMovedAside(store, original);
            // Checked again although the helper asserts it, because a failed assertion there does
            // not stop this test and the next line needs an element.
            ASSERT_FALSE(store.Messages().empty());
            EXPECT_NE(store.Messages()[0].find(c.reason), std::string::npos) << store.Messages()[0];
            EXPECT_EQ(store.Read("money", 0), 0);
        }
        fs::remove(path);
    }
}

// --- Files that cannot be used ---

TEST_F(SqliteStoreTest, HealthyStoreThatCannotBeOpenedIsLeftUntouched) {
    using Fault = cellkeep::test::FaultySqliteFiles::Fault;
    struct Case {
        const char* name;
        Fault fault;
        const char* reason;
    };
    const Case cases[] = {
        {"disk I/O error", Fault::ReadError, "disk I/O error"},
        {"file we may not open", Fault::OpenRefused, "unable to open"},
    };
    {
        SqliteStore store(path);
        store.Write("money", 500);
    }
    const std::string original = Contents(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            cellkeep::test::FaultySqliteFiles files;
            files.Inject(c.fault);
            SqliteStore store(path);
            // The fault lasts only while the store opens. From here on the file could be written
            // again, so the unchanged bytes checked below show that the store itself keeps away
            // from it.
            files.Inject(Fault::None);
            EXPECT_FALSE(store.IsPersistent());
            EXPECT_TRUE(store.MovedAsidePath().empty());
            ASSERT_EQ(store.Messages().size(), 1u);
            const std::string& message = store.Messages()[0];
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_NE(message.find("left untouched"), std::string::npos) << message;
            // The run plays on from memory and writes nothing over the file.
            store.Write("money", 7);
            store.Save();
            EXPECT_EQ(store.Read("money", 0), 7);
        }
        EXPECT_TRUE(AsideFiles().empty());
        // Compared after the store's scope has ended, so its destructor is covered as well as
        // Write and Save.
        EXPECT_EQ(Contents(path), original);
        // Opening and reading must not change the bytes either, since the next case compares the
        // file with the same original.
        SqliteStore reopened(path);
        EXPECT_TRUE(reopened.Messages().empty());
        EXPECT_EQ(reopened.Read("money", 0), 500);
    }
}

TEST_F(SqliteStoreTest, FolderWhereTheFileShouldBeIsLeftUntouched) {
    // SQLite cannot open a folder as a database, but that is no sign of damage, so the folder must
    // neither be renamed nor lose its contents.
    fs::create_directory(path);
    WriteFile(fs::path(path) / "inside", "kept");
    SqliteStore store(path);
    ASSERT_EQ(store.Messages().size(), 1u);
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_TRUE(store.MovedAsidePath().empty());
    EXPECT_EQ(Contents(fs::path(path) / "inside"), "kept");
    store.Write("level", 2);
    EXPECT_EQ(store.Read("level", 1), 2);
    EXPECT_TRUE(AsideFiles().empty());
}

// --- Stores without a file ---

TEST_F(SqliteStoreTest, MissingFolderKeepsValuesInMemory) {
    const std::string nowhere = (folder / "missing" / "progress.db").string();
    SqliteStore store(nowhere);
    EXPECT_FALSE(store.IsPersistent());
    // Falling back to memory is reported once and names the file, so the loss of persistence is
    // not silent. The in-memory store requested in the next test gives no message.
    ASSERT_EQ(store.Messages().size(), 1u);
    EXPECT_NE(store.Messages()[0].find(nowhere), std::string::npos);
    EXPECT_TRUE(store.MovedAsidePath().empty());
    store.Write("level", 4);
    store.Save();
    EXPECT_EQ(store.Read("level", 1), 4);
    // The store must not create the missing parent folder, neither on opening nor on Save.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(SqliteStoreTest, MemoryStoreNeedsNoFile) {
    // SQLite's own name for a database that lives in memory. Here memory is what the caller asked
    // for, so there is nothing to report.
    SqliteStore store(":memory:");
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_TRUE(store.Messages().empty());
    store.Write("vibration", 0);
    store.Save();
    EXPECT_EQ(store.Read("vibration", 1), 0);
    EXPECT_TRUE(fs::is_empty(folder));
}
