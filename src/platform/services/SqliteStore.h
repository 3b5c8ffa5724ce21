#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cellkeep::platform {

// The progress store on disk: one SQLite file in WAL mode with synchronous=FULL. Each Write is one
// short transaction, committed and synced to the log (one fdatasync) before Write returns, so it
// survives a crash of the game or of the machine. SQLite folds the log into the database file once it
// has grown, and when the store closes.
//
// The store never makes its caller wait on the file: a write that meets a lock held by another process,
// a full disk or any other refusal is kept in memory (reads see it at once) and handed to a writer
// thread, which retries the waiting writes in their order, each group still one transaction, until the
// file takes them. Later writes queue behind them. Closing the store makes a last try.
//
// Opening never fails, and the file is opened without following a link at its name.
// - A file that is damaged or is another kind of database is renamed aside to
//   "<path>.corrupt-<yyyymmddThhmmss>" together with its -wal and -shm files, and the store starts
//   empty. That is decided from one read of the file, which a second copy of the game creating the store
//   at the same moment cannot split.
// - A store written by a newer version of the game (a higher schema version) is left untouched: the run
//   plays from memory, from the defaults.
// - A store that can be read but not written at opening (a full disk, a read-only folder) is loaded into
//   memory; the run plays from it and its writes go to the file once it takes them.
// - Any other failure (an I/O error, a file we may not read, a link) leaves the file untouched and the
//   run plays from memory, as it does when no file can be created.
// Each of these says so in one line on stderr and in Messages().
class SqliteStore : public KeyValueStore {
public:
    // Opens or creates the store at path; ":memory:" gives a store that lives as long as the object.
    explicit SqliteStore(std::string path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int32_t Read(const std::string& key, int32_t defaultValue) const override;
    // Stores at once when the file takes it; otherwise keeps the write in memory for the writer thread
    // and reports the first refusal once in Messages().
    void Write(const std::string& key, int32_t value) override;
    // Wakes the writer thread for the writes still waiting; never waits itself. Inside a group it acts
    // at the group's end.
    void Save() override;
    bool Contains(const std::string& key) const override;
    // A group is one transaction. If its BEGIN, any of its writes or its commit is refused, none of them
    // reaches the file then: they wait in memory and the writer thread commits them together.
    void BeginGroup() override;
    void EndGroup() override;

    const std::string& Path() const { return path; }
    // False when the values live only in memory: ":memory:", or a file that is not used for this run.
    bool IsPersistent() const { return persistent; }
    // Where an unreadable file was moved at opening; empty when nothing was moved.
    const std::string& MovedAsidePath() const { return movedAsidePath; }
    // One-line, human-readable reports of what went wrong since opening, oldest first.
    std::vector<std::string> Messages() const;
    // Writes kept in memory that the file has not taken yet.
    size_t WaitingWrites() const;
    // Blocks until no write is waiting or the time is up; true when none is. For tests and tools only:
    // the game never waits on the store.
    bool WaitForWrites(double seconds) const;

    // How long the writer thread waits for another process's lock per try, and between tries.
    static constexpr int WRITER_BUSY_TIMEOUT_MS = 200;
    static constexpr int RETRY_INTERVAL_MS = 250;
    // The last try at closing waits this long for a lock.
    static constexpr int CLOSING_BUSY_TIMEOUT_MS = 1000;

private:
    // Writes that go to the file together, in the order they were made; Sequence grows by one a batch.
    struct Batch {
        uint64_t Sequence = 0;
        std::vector<std::pair<std::string, int32_t>> Writes;
    };
    enum class Verdict { Usable, Damaged, Newer, Unusable };

    Verdict Open(std::string& problem);
    // Reads what the file is in one transaction; fresh when it is empty (CreateSchema then makes it).
    Verdict Inspect(std::string& problem, bool& fresh);
    Verdict CreateSchema(std::string& problem);
    bool Prepare(std::string& problem);
    void Close();
    bool MoveAside(std::string& problem);
    // True when writes were refused for a -shm no process uses and this one may not write, now removed.
    bool WritesRefusedByLeftover();
    bool RemoveLeftoverSharedMemory();
    bool OpenInMemory(bool loadFile);
    bool StoreValue(const std::string& key, int32_t value, std::string* problem);
    bool Lookup(const std::string& key, int32_t& value) const;
    void Enqueue(std::vector<std::pair<std::string, int32_t>> writes, const std::string& cause);
    void RunWriter();
    // Commits batches through the writer's own connection; false with the cause.
    bool CommitBatches(const std::vector<Batch>& batches, int busyTimeoutMs, std::string& problem);
    void Report(std::string message);

    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* readStatement = nullptr;
    sqlite3_stmt* writeStatement = nullptr;
    bool persistent = false;
    int lastCode = 0; // of the last opening step that failed
    // The main connection is a copy in memory of a file that could only be read: every write is also
    // queued for the file.
    bool copyOfFile = false;
    std::string movedAsidePath;

    // Shared with the writer thread, under mutex.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> messages;
    bool reportedWriteFailure = false;
    // Newest waiting value per key, with the batch that holds it; read before the file.
    std::map<std::string, std::pair<int32_t, uint64_t>> waiting;
    std::deque<Batch> queue;
    uint64_t nextSequence = 1;
    bool stopping = false;
    bool wakeWriter = false;
    std::thread writer;
    sqlite3* writerDb = nullptr; // the writer thread's connection, opened on its first try

    // The open group (main thread only): its depth, its writes in order, whether one of them (or its
    // BEGIN) was refused and why, and a Save asked for inside it.
    int groupDepth = 0;
    std::vector<std::pair<std::string, int32_t>> groupWrites;
    bool groupRefused = false;
    std::string groupProblem;
    bool saveWanted = false;
};

} // namespace cellkeep::platform
