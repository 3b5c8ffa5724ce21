#pragma once
#include <map>
#include <string>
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
// Opening never fails. A file that is not a store of this game or is damaged (not a database,
// malformed, another schema) is renamed aside to "<path>.corrupt-<yyyymmddThhmmss>" together with its
// -wal and -shm files, a one-line message naming both paths goes to stderr and to Messages(), and the
// store starts empty so every read gives its default. Any other failure (a full disk, an I/O error, a
// file we may not read, a lock held elsewhere) leaves the file untouched: one message says why, and the
// values live in memory for this run (IsPersistent() is false), as they do when no file can be created.
class SqliteStore : public KeyValueStore {
public:
    // Opens or creates the store at path; ":memory:" gives a store that lives as long as the object.
    explicit SqliteStore(std::string path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int32_t Read(const std::string& key, int32_t defaultValue) const override;
    // A write the file refuses (disk full, read-only file) is kept in memory for this run, reported
    // once in Messages(), and tried again by Save.
    void Write(const std::string& key, int32_t value) override;
    // Retries refused writes together, as one transaction (the others are on disk already). Inside a
    // group it waits for the group's end.
    void Save() override;
    bool Contains(const std::string& key) const override;
    // A group is one transaction. If any of its writes or its commit is refused, none of them reaches
    // the file: all are kept in memory and retried together by the next Save.
    void BeginGroup() override;
    void EndGroup() override;

    const std::string& Path() const { return path; }
    // False when the values live only in memory: ":memory:" or no usable file.
    bool IsPersistent() const { return persistent; }
    // Where an unreadable file was moved at opening; empty when nothing was moved.
    const std::string& MovedAsidePath() const { return movedAsidePath; }
    // One-line, human-readable reports of what went wrong since opening, oldest first.
    const std::vector<std::string>& Messages() const { return messages; }

private:
    bool Open(const std::string& openPath, std::string& problem);
    bool CheckOrCreateSchema(std::string& problem);
    bool Prepare(std::string& problem);
    void Close();
    bool MoveAside(std::string& problem);
    bool StoreValue(const std::string& key, int32_t value);
    bool Lookup(const std::string& key, int32_t& value) const;
    bool Execute(const char* sql);
    void Report(std::string message);

    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* readStatement = nullptr;
    sqlite3_stmt* writeStatement = nullptr;
    bool persistent = false;
    bool reportedWriteFailure = false;
    // Set by Open: the last failure showed the file is not our store or is damaged.
    bool openFoundDamage = false;
    std::string movedAsidePath;
    std::vector<std::string> messages;
    // Values the file refused, newest value per key; read before the file.
    std::map<std::string, int32_t> unsaved;
    // The open group: its depth, its writes, whether one of them (or its BEGIN) was refused, and a Save
    // asked for inside it.
    int groupDepth = 0;
    std::map<std::string, int32_t> groupWrites;
    bool groupRefused = false;
    bool saveWanted = false;
};

} // namespace cellkeep::platform
