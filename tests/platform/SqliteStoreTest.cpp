// The SQLite store. Sections: the fixture (a store file in a fresh folder), values and durability,
// damaged files moved aside, two copies at once, files that cannot be used, writes that meet a lock,
// stores without a file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "platform/services/SqliteStore.h"
#include "support/FaultySqliteFiles.h"
#include "support/HeldLock.h"

namespace {

namespace fs = std::filesystem;
using cellkeep::platform::SqliteStore;
using Fault = cellkeep::test::FaultySqliteFiles::Fault;

using cellkeep::test::HeldLock;

// --- The fixture ---

class SqliteStoreTest : public ::testing::Test {
protected:
    // Each test gets a folder of its own. mkdtemp replaces the X characters inside the buffer it
    // is given, so the pattern has to be a writable string and holds the real folder name
    // afterwards. The store file itself is not created here: a test that opens the path starts
    // from nothing.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cellkeep-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = (folder / "progress.db").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // Reads in binary so the bytes can be compared exactly. A file that does not exist gives an
    // empty string instead of an error, so a comparison with known bytes fails visibly.
    static std::string Contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces whatever the file held. The temporary stream is destroyed at the end of the
    // statement, which flushes and closes it, so the bytes are in place before the next line opens
    // a store on them.
    static void WriteFile(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Files in the folder other than the store itself and its log.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            // The mark is looked for anywhere in the name, so the store, its -wal and its -shm do
            // not count, while numbered names such as "….corrupt-…-1" do.
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    // Overwrites a big-endian 32-bit field of the database header of a closed store.
    void PatchHeader(std::size_t offset, uint32_t value) {
        // Reads the whole file, changes four bytes and writes it all back, so no store may be open
        // on the path meanwhile. The shifts run 24, 16, 8, 0, most significant byte first: the
        // value 2 at offset 60 becomes 00 00 00 02 in bytes 60 to 63.
        std::string bytes = Contents(path);
        ASSERT_GT(bytes.size(), offset + 4);
        for (int i = 0; i < 4; ++i) {
            bytes[offset + i] = char((value >> (24 - 8 * i)) & 0xff);
        }
        WriteFile(path, bytes);
    }
    // "<path>.corrupt-yyyymmddThhmmss", optionally followed by "-n".
    bool IsAsideName(const std::string& name) const {
        // Checks the shape only, not that the stamp is a real date. The 15 characters are eight
        // digits, a 'T' and six digits; the length test comes first so that the substr calls below
        // stay inside the name.
        const std::string prefix = path + ".corrupt-";
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 15) {
            return false;
        }
        const std::string stamp = name.substr(prefix.size(), 15);
        const std::string rest = name.substr(prefix.size() + 15);
        // An empty text does not count as digits. That makes a name ending in a bare "-" fail,
        // while "-1" or "-12" passes.
        auto digits = [](const std::string& text) {
            return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        };
        return digits(stamp.substr(0, 8)) && stamp[8] == 'T' && digits(stamp.substr(9)) &&
               (rest.empty() || (rest[0] == '-' && digits(rest.substr(1))));
    }
    // Asserts the store at path was replaced by a fresh one and the old bytes kept aside.
    void ExpectMovedAside(const SqliteStore& store, const std::string& originalBytes) {
        // The caller must take originalBytes before it opens the store, because afterwards the
        // path holds a new file. A failed ASSERT leaves only this helper, not the test that called
        // it, so callers that go on to index Messages() check it again.
        ASSERT_EQ(store.Messages().size(), 1u);
        const std::string message = store.Messages()[0];
        EXPECT_EQ(message.find('\n'), std::string::npos);
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(store.MovedAsidePath()), std::string::npos) << message;
        EXPECT_TRUE(IsAsideName(store.MovedAsidePath())) << store.MovedAsidePath();
        EXPECT_EQ(Contents(store.MovedAsidePath()), originalBytes);
        EXPECT_TRUE(store.IsPersistent());
        // Read alone could not tell a stored 1 from the default 1; Contains settles that the new
        // store really has no such key.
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
    // Writing the value that was also the default a moment ago must still create the key. The
    // later Read passes 99 as its default, so getting 0 proves the value came from the store.
    store.Write("money", 0);
    EXPECT_TRUE(store.Contains("money"));
    EXPECT_EQ(store.Read("money", 99), 0);
}

TEST_F(SqliteStoreTest, ValuesSurviveClosingAndReopening) {
    // Both ends of the int32_t range, zero and a negative number, so a column or conversion that
    // is too narrow, or that treats 0 as absent, would show.
    const std::pair<std::string, int32_t> values[] = {
        {"level", 7},
        {"money", std::numeric_limits<int32_t>::max()},
        {"upgrade_luck", std::numeric_limits<int32_t>::min()},
        {"sound", 0},
        {"music", -1},
    };
    {
        SqliteStore store(path);
        for (const auto& [key, value] : values) {
            store.Write(key, value + 1 - 1);
        }
        // The key is written again with another value and then put back to 7, so the table above
        // still describes the final state and a second row for the same key would be noticed.
        store.Write("level", 8); // overwrites
        store.Write("level", 7);
    }
    SqliteStore reopened(path);
    EXPECT_TRUE(reopened.Messages().empty());
    for (const auto& [key, value] : values) {
        // 12345 is not among the stored values, so a lost key cannot pass for a kept one.
        EXPECT_EQ(reopened.Read(key, 12345), value) << key;
    }
    EXPECT_FALSE(reopened.Contains("vibration"));
}

TEST_F(SqliteStoreTest, WriteIsDurableWhenItReturns) {
    // Opened before the child writes, on purpose: the last checks expect both this older
    // connection and a newly opened one to see 250, so Read may not rely on a copy taken at
    // opening.
    SqliteStore reader(path);
    // A child process writes and dies at once: no Save, no destructor, no flush of its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SqliteStore writer(path);
        writer.Write("money", 250);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that crashed would be reported as ended by a signal, and the reads below would then
    // say nothing about durability.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(reader.Read("money", 0), 250);
    EXPECT_EQ(SqliteStore(path).Read("money", 0), 250);
}

// Each child process changes two keys in one group and dies without running destructors; the
// parent then reopens the file. Only the pairs 300 and 1 or 100 and 2 are accepted, so a
// half-written group, such as 100 with 1, fails in either case.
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
    // The order of the cases matters, since they share one file. The killed child must leave 300
    // and 1 behind, which is also the starting state the second case needs; the second then moves
    // the file to 100 and 2.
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
            writer.Save(); // waits for the group
            // Two groups were begun and one ended, so one is still open here. Without this call
            // the child exits with it open, and neither the inner EndGroup nor Save may have
            // committed anything.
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

TEST_F(SqliteStoreTest, RefusedGroupStaysWholeInMemoryUntilTheFileTakesIt) {
    // Declared before the store, so it is destroyed after it and the injected file behaviour stays
    // in place for the store's whole life, closing included.
    cellkeep::test::FaultySqliteFiles files;
    SqliteStore store(path);
    store.Write("money", 300);
    // The fault starts only after 300 has reached the file, which gives the group an older
    // committed state to be compared with.
    files.Inject(Fault::WriteFull);
    store.BeginGroup();
    store.Write("money", 100);
    store.Write("upgrade_luck", 2);
    store.EndGroup();
    // Reads must answer with the newest values even though the file refused them; the waiting
    // values take precedence over what is on disk.
    EXPECT_EQ(store.Read("money", 0), 100);
    EXPECT_EQ(store.Read("upgrade_luck", 0), 2);
    const auto messages = store.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("refused a write (database or disk is full)"), std::string::npos)
        << messages[0];
    // Waiting writes are counted one by one, not per group: the group held two, money and
    // upgrade_luck.
    EXPECT_EQ(store.WaitingWrites(), 2u);
    {
        SqliteStore other(path); // what a crash now would leave: the group's values before it
        EXPECT_EQ(other.Read("money", 0), 300);
        EXPECT_FALSE(other.Contains("upgrade_luck"));
    }
    // Once the disk has room, the writer thread saves the group without being asked.
    files.Inject(Fault::None);
    EXPECT_TRUE(store.WaitForWrites(10.0));
    SqliteStore other(path);
    EXPECT_EQ(other.Read("money", 0), 100);
    EXPECT_EQ(other.Read("upgrade_luck", 0), 2);
}

TEST_F(SqliteStoreTest, KeysAreStoredLiterally) {
    // Quotes, SQL fragments, a parameter mark, LIKE and GLOB wildcards and non-ASCII text. Each
    // key must be bound as data; if one were pasted into a statement, it would break the statement
    // or match other rows.
    const std::string keys[] = {
        "a'b", "\"quoted\"", "x'); DROP TABLE progress; --", "' OR 1=1 --", "?1", "%_*", "ключ", "",
    };
    {
        SqliteStore store(path);
        int32_t value = 1;
        for (const std::string& key : keys) {
            store.Write(key, value++);
        }
        // "a" and "x" are what would remain of "a'b" and "x'); DROP…" if the key ended at its
        // quote.
        EXPECT_FALSE(store.Contains("a"));
        EXPECT_FALSE(store.Contains("x"));
    }
    SqliteStore reopened(path);
    EXPECT_TRUE(reopened.Messages().empty());
    // Numbers the keys in the same order as the writing loop did, so each has its own expected
    // value and two keys that fell together on one row would show up.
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
    // Three kinds of damage: text shorter than a database header, a page-sized block without the
    // SQLite signature, and a correct signature followed by zeros. The explicit length 16 keeps
    // the zero byte that ends the signature, at which a plain C string would stop.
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
            // Opened while the first store is still open, so the 3 must already be in the
            // replacement file and not just in the first store's memory.
            EXPECT_EQ(SqliteStore(path).Read("level", 1), 3);
        }
        // Removes only the replacement store. The files moved aside stay in the folder, to be
        // counted after the loop.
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
    // More than 8192 bytes means that over 4096 remain after halving. The header is then still
    // whole and the file still looks like a database, so the damage has to be found from the
    // missing pages.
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
        {"no schema version", USER_VERSION_OFFSET, 0, "schema version 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SqliteStore store(path);
            store.Write("money", 500);
        }
        PatchHeader(c.offset, c.value);
        // Read after the patch, because the file kept aside must match what the store found at
        // opening, changed header field included.
        const std::string original = Contents(path);
        {
            SqliteStore store(path);
            ExpectMovedAside(store, original);
            // ExpectMovedAside may have returned early on a failed ASSERT; this keeps the indexing
            // below from running on an empty list.
            ASSERT_FALSE(store.Messages().empty());
            EXPECT_NE(store.Messages()[0].find(c.reason), std::string::npos) << store.Messages()[0];
            // The 500 written before the patch must not be carried over: the replacement starts
            // empty, and the old value lives on only in the file kept aside.
            EXPECT_EQ(store.Read("money", 0), 0);
        }
        fs::remove(path);
    }
}

TEST_F(SqliteStoreTest, NewerSaveIsLeftUntouchedAndTheRunPlaysFromMemory) {
    {
        SqliteStore store(path);
        store.Write("level", 6);
        store.Write("money", 210);
    }
    // Version 2 has to count as newer than the one this store writes. If the store's own schema
    // version ever reaches 2, this number must rise with it, or the test would open an ordinary
    // file.
    PatchHeader(USER_VERSION_OFFSET, 2);
    const std::string original = Contents(path);
    {
        SqliteStore store(path);
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_TRUE(store.MovedAsidePath().empty());
        const auto messages = store.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("newer version"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("left untouched"), std::string::npos) << messages[0];
        EXPECT_EQ(messages[0].find('\n'), std::string::npos);
        // Two levels played: the new values live in memory only.
        EXPECT_EQ(store.Read("level", 1), 1);
        store.BeginGroup();
        store.Write("money", 60);
        store.Write("level", 3);
        store.EndGroup();
        store.Save();
        EXPECT_EQ(store.Read("level", 1), 3);
    }
    EXPECT_TRUE(AsideFiles().empty());
    // Compared after the store has closed, so a write made while closing would be caught as well.
    // The check for the -wal file covers changes that SQLite might have left in its write-ahead
    // log instead of the main file.
    EXPECT_EQ(Contents(path), original);
    EXPECT_FALSE(fs::exists(path + "-wal"));
}

// --- Two copies at once ---

TEST_F(SqliteStoreTest, StoreCreatedByAnotherCopyBetweenTwoReadsIsNotMovedAside) {
    cellkeep::test::FaultySqliteFiles files;
    // Right after this copy's first look at the empty file, another process creates the store.
    files.OnNextUnlock([this] {
        // The hook runs while this copy's constructor is still at work, and the waitpid below
        // holds it there until the other process has written and exited. That makes the rare
        // interleaving happen on each run.
        const pid_t other = fork();
        if (other == 0) {
            SqliteStore created(path);
            created.Write("money", 40);
            // Assertions made in a child process do not reach the parent's results, so the child
            // reports through its exit code.
            _exit(created.IsPersistent() && created.Messages().empty() ? 0 : 1);
        }
        // If waitpid failed, -1 would remain, and that does not read as a normal exit.
        int status = -1;
        waitpid(other, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    });
    SqliteStore store(path);
    const auto messages = store.Messages();
    EXPECT_TRUE(messages.empty()) << messages[0];
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_EQ(store.Read("money", 0), 40);
    store.Write("level", 2);
    // A further connection finds both this copy's level and the other's money, so the two wrote to
    // the same file.
    SqliteStore reopened(path);
    EXPECT_EQ(reopened.Read("level", 1), 2);
    EXPECT_EQ(reopened.Read("money", 0), 40);
}

TEST_F(SqliteStoreTest, TwoCopiesStartedAtOnceOnAnEmptyFolderShareOneStore) {
    // The outcome depends on how the two processes happen to be scheduled, so the race is run many
    // times, each from an empty folder.
    constexpr int TRIALS = 25;
    for (int trial = 0; trial < TRIALS; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        fs::remove_all(folder);
        fs::create_directory(folder);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t copies[2];
        for (int copy = 0; copy < 2; ++copy) {
            copies[copy] = fork();
            if (copies[copy] == 0) {
                // A read on a pipe reports its end only when every write end is closed. A child
                // that kept its own copy would wait for itself forever.
                close(go[1]);
                char byte;
                (void)!read(go[0], &byte, 1); // both start when the pipe closes
                bool shared = false;
                {
                    // A write may meet the other copy's lock and wait for it: it is saved by closing.
                    SqliteStore store(path);
                    store.Write(copy == 0 ? "music" : "sound", 0);
                    shared = store.IsPersistent() && store.MovedAsidePath().empty();
                }
                // Exits after the inner block, so the store has been closed and its waiting write
                // has had its last chance. _exit runs no destructors and would otherwise skip
                // that.
                _exit(shared ? 0 : 1);
            }
        }
        close(go[0]);
        // Closes the last write end and so releases both children together. It has to come after
        // both forks and before the waitpid calls, or the children would stay blocked.
        close(go[1]);
        for (const pid_t copy : copies) {
            int status = -1;
            waitpid(copy, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ASSERT_TRUE(AsideFiles().empty());
        SqliteStore store(path);
        // The default is 1 and the stored value 0, so a lost write from either copy shows as 1.
        ASSERT_EQ(store.Read("music", 1), 0);
        ASSERT_EQ(store.Read("sound", 1), 0);
    }
}

// --- Files that cannot be used ---

TEST_F(SqliteStoreTest, HealthyStoreThatCannotBeOpenedIsLeftUntouched) {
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
            // Only the opening meets the fault. From here on the file could be used again, yet the
            // store must stay in memory: a store that failed to load must not later write its
            // values over a healthy save.
            files.Inject(Fault::None);
            EXPECT_FALSE(store.IsPersistent());
            EXPECT_TRUE(store.MovedAsidePath().empty());
            const auto messages = store.Messages();
            ASSERT_EQ(messages.size(), 1u);
            const std::string& message = messages[0];
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_NE(message.find("left untouched"), std::string::npos) << message;
            // The run plays on from memory and writes nothing over the file.
            store.Write("money", 7);
            store.Save();
            EXPECT_EQ(store.Read("money", 0), 7);
        }
        EXPECT_TRUE(AsideFiles().empty());
        EXPECT_EQ(Contents(path), original);
        SqliteStore reopened(path);
        EXPECT_TRUE(reopened.Messages().empty());
        // 500 and not 7: the value written during the failed run stayed out of the file. The
        // second case also depends on this, as both use the same store.
        EXPECT_EQ(reopened.Read("money", 0), 500);
    }
}

TEST_F(SqliteStoreTest, StoreThatCannotBeWrittenAtOpeningIsStillLoaded) {
    struct Case {
        const char* name;
        Fault fault;
        const char* reason;
    };
    // In both cases the file can be read but not written. Unlike a file that cannot be opened at
    // all, it is loaded, and changes wait for the file to accept them.
    const Case cases[] = {
        {"full disk", Fault::NoSpace, "No space left on device"},
        {"read-only folder", Fault::ReadOnlyFolder, "readonly database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SqliteStore store(path);
            store.Write("level", 6);
            store.Write("money", 210);
        }
        const std::string original = Contents(path);
        cellkeep::test::FaultySqliteFiles files;
        files.Inject(c.fault);
        {
            SqliteStore store(path);
            EXPECT_EQ(store.Read("level", 1), 6);
            EXPECT_EQ(store.Read("money", 0), 210);
            const auto messages = store.Messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
            EXPECT_NE(messages[0].find("loaded"), std::string::npos) << messages[0];
            store.Write("money", 230);
            EXPECT_EQ(store.Read("money", 0), 230);
            // While the fault lasts, 230 is what Read returns but the main file still has its old
            // bytes, so nothing was partly written.
            EXPECT_EQ(Contents(path), original);
            EXPECT_TRUE(AsideFiles().empty());
            // Room again: the change reaches the file.
            files.Inject(Fault::None);
            store.Save();
            EXPECT_TRUE(store.WaitForWrites(10.0));
        }
        SqliteStore reopened(path);
        EXPECT_EQ(reopened.Read("level", 1), 6);
        EXPECT_EQ(reopened.Read("money", 0), 230);
        fs::remove(path);
    }
}

TEST_F(SqliteStoreTest, LeftoverReadOnlySharedMemoryDoesNotRefuseWrites) {
    {
        SqliteStore store(path);
        store.Write("money", 5);
    }
    // What a run as another user against a read-only file leaves behind: an index this user may not
    // write, and no process using it.
    WriteFile(path + "-shm", std::string(32768, '\0'));
    fs::permissions(path + "-shm", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    cellkeep::test::FaultySqliteFiles files;
    // Permission bits do not stop a process running as root, so the read-only mode set above would
    // not be enough by itself wherever the tests run as root.
    files.HonourFileModes(true);
    {
        SqliteStore store(path);
        EXPECT_EQ(store.Read("money", 0), 5);
        store.Write("money", 9);
        const auto messages = store.Messages();
        EXPECT_TRUE(messages.empty()) << messages[0];
        EXPECT_TRUE(store.IsPersistent());
    }
    files.HonourFileModes(false);
    EXPECT_EQ(SqliteStore(path).Read("money", 0), 9);
}

TEST_F(SqliteStoreTest, LinkAtTheStoresNameIsNotFollowed) {
    const fs::path target = folder / "elsewhere.db";
    struct Case {
        const char* name;
        bool targetExists;
    };
    // The dangling case has to come first: the second case creates the target, which then stays in
    // the folder.
    for (const Case& c : {Case{"dangling link", false}, Case{"link to a file", true}}) {
        SCOPED_TRACE(c.name);
        if (c.targetExists) {
            WriteFile(target, "someone else's file");
        }
        fs::create_symlink(target, path);
        {
            SqliteStore store(path);
            EXPECT_FALSE(store.IsPersistent());
            const auto messages = store.Messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("symbolic link"), std::string::npos) << messages[0];
            store.Write("money", 3);
            EXPECT_EQ(store.Read("money", 0), 3);
        }
        EXPECT_TRUE(fs::is_symlink(path));
        // In the dangling case this also proves that nothing was created through the link, since
        // opening a database by that name would have made the target appear.
        EXPECT_EQ(fs::exists(target), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(Contents(target), "someone else's file");
        }
        EXPECT_TRUE(AsideFiles().empty());
        // Removes the link and not its target; the next create_symlink would fail if the name were
        // still taken.
        fs::remove(path);
    }
}

TEST_F(SqliteStoreTest, FolderWhereTheFileShouldBeIsLeftUntouched) {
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

// --- Writes that meet a lock ---

TEST_F(SqliteStoreTest, WritesMeetingALockWaitInMemoryAndReachTheFileInOrder) {
    // The temporary store is closed at the end of this statement, before the lock is taken, so 300
    // is in the file when the other holder comes in.
    SqliteStore(path).Write("money", 300);
    HeldLock lock(path);
    ASSERT_TRUE(lock.Holding());
    {
        SqliteStore store(path);
        // A purchase, a win and a switch while another copy holds the lock: nothing waits for it.
        store.BeginGroup();
        store.Write("money", 200);
        store.Write("upgrade_damage", 1);
        store.EndGroup();
        store.Write("money", 260);
        store.BeginGroup();
        store.Write("level", 2);
        store.EndGroup();
        store.Write("sound", 0);
        store.Save();
        EXPECT_EQ(store.Read("money", 0), 260);
        EXPECT_EQ(store.Read("upgrade_damage", 0), 1);
        // Two writes in the first group, money again, level and sound make five. The two money
        // values are kept as separate entries; replayed in order, 200 and then 260, they leave
        // 260.
        EXPECT_EQ(store.WaitingWrites(), 5u);
        const auto messages = store.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("database is locked"), std::string::npos) << messages[0];
        // The lock keeps writers out but not readers, so another store still opens and sees the
        // last committed value.
        EXPECT_EQ(SqliteStore(path).Read("money", 0), 300);

        lock.Release(0);
        EXPECT_TRUE(store.WaitForWrites(10.0));
        SqliteStore other(path);
        EXPECT_EQ(other.Read("money", 0), 260);
        EXPECT_EQ(other.Read("upgrade_damage", 0), 1);
        EXPECT_EQ(other.Read("level", 1), 2);
        EXPECT_EQ(other.Read("sound", 1), 0);
        // Later writes go straight to the file again.
        store.Write("music", 0);
        // Nothing is queued once the lock is gone, and the store opened before this write sees it
        // at once.
        EXPECT_EQ(store.WaitingWrites(), 0u);
        EXPECT_EQ(other.Read("music", 1), 0);
    }
}

TEST_F(SqliteStoreTest, ClosingMakesALastTryForWaitingWrites) {
    SqliteStore(path).Write("money", 300);
    HeldLock lock(path);
    ASSERT_TRUE(lock.Holding());
    {
        SqliteStore store(path);
        store.Write("money", 20);
        // The store's destructor runs at the brace just below, while the lock is still held, so
        // closing has to keep trying until the release arrives; a single attempt would lose the
        // 20.
        lock.Release(200, false); // the other copy lets go while this one is closing
    }
    lock.Release(0);
    EXPECT_EQ(SqliteStore(path).Read("money", 0), 20);
}

// --- Stores without a file ---

TEST_F(SqliteStoreTest, MissingFolderKeepsValuesInMemory) {
    const std::string nowhere = (folder / "missing" / "progress.db").string();
    SqliteStore store(nowhere);
    EXPECT_FALSE(store.IsPersistent());
    ASSERT_EQ(store.Messages().size(), 1u);
    EXPECT_NE(store.Messages()[0].find(nowhere), std::string::npos);
    EXPECT_TRUE(store.MovedAsidePath().empty());
    store.Write("level", 4);
    store.Save();
    EXPECT_EQ(store.Read("level", 1), 4);
    // The store may report a missing folder but must not create it.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(SqliteStoreTest, MemoryStoreNeedsNoFile) {
    // SQLite's own name for a database without a file. The caller asked for it, so there is
    // nothing to report, unlike the missing folder above, which also ends in memory but leaves a
    // message.
    SqliteStore store(":memory:");
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_TRUE(store.Messages().empty());
    store.Write("vibration", 0);
    store.Save();
    EXPECT_EQ(store.Read("vibration", 1), 0);
    EXPECT_TRUE(fs::is_empty(folder));
}
