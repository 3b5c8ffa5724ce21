// Sections: schema and query helpers · opening (one read decides, moving a bad file aside, a file that
// can only be read) · reading and writing · groups and saving · the writer thread · reporting problems.
#include "platform/services/SqliteStore.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

#include <sqlite3.h>

namespace cellkeep::platform {

// --- Schema ---

namespace {

// "CELK" in the database header marks the file as this game's progress store.
constexpr int64_t APPLICATION_ID = 0x43454C4B;
constexpr int64_t SCHEMA_VERSION = 1;
// Reads and the opening steps may meet a second copy of the game holding a lock for a moment.
constexpr int BUSY_TIMEOUT_MS = 1000;
// Opening, before the first frame, may wait longer for a second copy that is opening too (on a busy
// machine its first sync can take a while) rather than give up on the file for the whole run.
constexpr int OPEN_BUSY_MS = 5000;
// The byte of the -shm file on which every connection using it holds a shared lock (SQLite's unix
// file system: the "dead man switch" after the eight lock bytes that start at 120).
constexpr off_t SHM_IN_USE_BYTE = 128;

constexpr const char* CREATE_SCHEMA = "CREATE TABLE progress ("
                                      "  key TEXT PRIMARY KEY NOT NULL,"
                                      "  value INTEGER NOT NULL CHECK (typeof(value) = 'integer'"
                                      "    AND value BETWEEN -2147483648 AND 2147483647)"
                                      ") WITHOUT ROWID;"
                                      "PRAGMA application_id = 1128614987;"
                                      "PRAGMA user_version = 1;";
static_assert(APPLICATION_ID == 1128614987);

constexpr const char* READ_SQL = "SELECT value FROM progress WHERE key = ?1";
constexpr const char* WRITE_SQL = "INSERT INTO progress (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO "
                                  "UPDATE SET value = excluded.value";

bool IsMemoryPath(const std::string& path) {
    return path.empty() || path == ":memory:";
}

// SQLite's text for a failure, with the system's reason when the file system gave one ("disk I/O
// error (No space left on device)"). Taken at once: later calls reset what the connection reports.
std::string Cause(sqlite3* db, int rc) {
    if (rc == SQLITE_CANTOPEN_SYMLINK) {
        return "it is a symbolic link, which the game does not follow";
    }
    std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int primary = rc & 0xff;
    const int system = db != nullptr ? sqlite3_system_errno(db) : 0;
    if (system != 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL ||
                        primary == SQLITE_READONLY || primary == SQLITE_PERM)) {
        text += std::string(" (") + std::strerror(system) + ")";
    }
    return text;
}

int Exec(sqlite3* db, const char* sql, std::string* problem = nullptr) {
    const int rc = db != nullptr ? sqlite3_exec(db, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
    if (rc != SQLITE_OK && problem != nullptr) {
        *problem = Cause(db, rc);
    }
    return rc;
}

// Runs a statement that yields one row; returns SQLite's code, the row's first column in result.
int QueryInteger(sqlite3* db, const char* sql, int64_t& result, std::string& problem) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            result = sqlite3_column_int64(statement, 0);
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) {
        problem = Cause(db, rc);
    }
    sqlite3_finalize(statement);
    return rc;
}

int QueryText(sqlite3* db, const char* sql, std::string& result, std::string& problem) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            result = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) {
        problem = Cause(db, rc);
    }
    sqlite3_finalize(statement);
    return rc;
}

// The columns of the progress table as "name type pk;" each; empty when there is none.
std::string ProgressColumns(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('progress') ORDER BY cid", -1,
                           &statement, nullptr) != SQLITE_OK) {
        return "";
    }
    std::string columns;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(statement, 0);
        const unsigned char* type = sqlite3_column_text(statement, 1);
        columns += std::string(name ? reinterpret_cast<const char*>(name) : "") + " " +
                   (type ? reinterpret_cast<const char*>(type) : "") + " " +
                   std::to_string(sqlite3_column_int(statement, 2)) + ";";
    }
    sqlite3_finalize(statement);
    return columns;
}

// What the file says about itself, all read inside one transaction of the caller.
struct Header {
    int64_t ApplicationId = 0;
    int64_t Version = 0;
    int64_t Objects = 0;
    std::string Check;
    std::string Columns;
    bool Fresh() const { return ApplicationId == 0 && Version == 0 && Objects == 0; }
};

// The SQLite code of the first read that failed (SQLITE_OK when all worked).
int ReadHeader(sqlite3* db, Header& header, std::string& problem) {
    // Reading the header is the first access to the file: garbage fails here with "file is not a database".
    int rc = QueryInteger(db, "PRAGMA application_id", header.ApplicationId, problem);
    if (rc == SQLITE_OK) {
        rc = QueryInteger(db, "PRAGMA user_version", header.Version, problem);
    }
    if (rc == SQLITE_OK) {
        rc = QueryInteger(db, "SELECT count(*) FROM sqlite_master", header.Objects, problem);
    }
    if (rc == SQLITE_OK) {
        rc = QueryText(db, "PRAGMA quick_check(1)", header.Check, problem);
    }
    if (rc == SQLITE_OK) {
        header.Columns = ProgressColumns(db);
    }
    return rc;
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
    return text;
}

// A file name as an SQLite URI path: the characters that end or escape a path there, escaped.
std::string UriPath(const std::string& path) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri;
}

bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

} // namespace

// --- Opening ---

SqliteStore::SqliteStore(std::string path) : path(std::move(path)) {
    if (IsMemoryPath(this->path)) {
        if (!OpenInMemory(false)) {
            Report("In-memory progress store could not be opened.");
        }
        return;
    }
    const bool existed = Exists(this->path);
    std::string problem;
    Verdict verdict = Open(problem);
    if (verdict == Verdict::Unusable && existed && RemoveLeftoverSharedMemory()) {
        verdict = Open(problem);
    }
    if (verdict == Verdict::Usable && WritesRefusedByLeftover()) {
        verdict = Open(problem);
    }
    if (verdict == Verdict::Usable) {
        persistent = true;
        return;
    }
    Close();
    if (verdict == Verdict::Damaged && existed) {
        // Only a damaged file, or another kind of database, goes aside.
        std::string moveProblem;
        if (!MoveAside(moveProblem)) {
            Report("Progress store " + this->path + " is not readable (" + problem +
                   ") and could not be moved aside (" + moveProblem +
                   "); it is left untouched and progress is kept in memory for this run.");
        } else if (Open(problem) == Verdict::Usable) {
            persistent = true;
            Report("Progress store " + this->path + " was not readable (" + problem + "); moved it to " +
                   movedAsidePath + " and started from the defaults.");
            return;
        } else {
            Close();
            Report("Progress store " + this->path + " was not readable; moved it to " + movedAsidePath +
                   ", but a new one could not be created (" + problem +
                   "); progress is kept in memory for this run.");
        }
    } else if (verdict == Verdict::Newer) {
        Report("Progress store " + this->path + " was saved by a newer version of the game (" + problem +
               "); it is left untouched and this run plays from the defaults, kept in memory.");
    } else if (existed && OpenInMemory(true)) {
        // Readable but not writable now (a full disk, a read-only folder): play from what it holds.
        // SQLite's own reason for a folder where its -wal and -shm cannot be made is a later one.
        const std::string folder = std::filesystem::path(this->path).parent_path().string();
        if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
            problem = std::string("its folder cannot be written: ") + std::strerror(errno);
        }
        copyOfFile = true;
        Report("Progress store " + this->path + " cannot be written (" + problem +
               "); its progress was loaded and this run's changes are kept in memory until it can be.");
        return;
    } else if (existed) {
        Report("Progress store " + this->path + " could not be opened (" + problem +
               "); it is left untouched and progress is kept in memory for this run.");
    } else {
        Report("Progress store " + this->path + " could not be created (" + problem +
               "); progress is kept in memory for this run.");
    }
    if (!OpenInMemory(false)) {
        Report("In-memory progress store could not be opened.");
    }
}

SqliteStore::~SqliteStore() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (writer.joinable()) {
        writer.join();
    }
    // The last try: the writer thread is gone, so its connection is this thread's now.
    if (!queue.empty()) {
        const std::vector<Batch> batches(queue.begin(), queue.end());
        std::string problem;
        if (CommitBatches(batches, CLOSING_BUSY_TIMEOUT_MS, problem)) {
            queue.clear();
            waiting.clear();
        } else {
            size_t writes = 0;
            for (const Batch& batch : batches) {
                writes += batch.Writes.size();
            }
            Report("Progress store " + path + " still refused " + std::to_string(writes) +
                   " change(s) at exit (" + problem + "); they are lost.");
        }
    }
    sqlite3_close(writerDb);
    Close();
}

SqliteStore::Verdict SqliteStore::Open(std::string& problem) {
    const int rc = sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        problem = Cause(db, db != nullptr ? sqlite3_extended_errcode(db) : rc);
        return Verdict::Unusable;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    // A second copy opening the same store at this moment holds its locks only briefly, but some steps
    // (the change to WAL above all) meet them without waiting: those are tried again for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(OPEN_BUSY_MS);
    auto again = [&] {
        if ((lastCode & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    };
    bool fresh = false;
    Verdict verdict = Verdict::Unusable;
    do {
        verdict = Inspect(problem, fresh);
    } while (verdict == Verdict::Unusable && again());
    if (verdict != Verdict::Usable) {
        return verdict;
    }
    std::string mode;
    while ((lastCode = QueryText(db, "PRAGMA journal_mode = WAL", mode, problem)) != SQLITE_OK) {
        if (!again()) {
            return Verdict::Unusable;
        }
    }
    // FULL: each commit syncs the log once, so a write is on disk when it returns (NORMAL leaves that
    // to a checkpoint, which costs about three syncs).
    if (Exec(db, "PRAGMA synchronous = FULL", &problem) != SQLITE_OK) {
        return Verdict::Unusable;
    }
    if (fresh) {
        do {
            verdict = CreateSchema(problem);
        } while (verdict == Verdict::Unusable && again());
        if (verdict != Verdict::Usable) {
            return verdict;
        }
    }
    if (!Prepare(problem)) {
        return Verdict::Unusable;
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        reportedWriteFailure = true;
        Report("Progress store " + path + " is read-only; changes made in this run are kept in memory only.");
    }
    return Verdict::Usable;
}

SqliteStore::Verdict SqliteStore::Inspect(std::string& problem, bool& fresh) {
    // One read transaction: a second copy creating the store now either has committed all of it
    // before this read or none of it.
    Header header;
    int rc = Exec(db, "BEGIN", &problem);
    if (rc == SQLITE_OK) {
        rc = ReadHeader(db, header, problem);
        Exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK");
    }
    lastCode = rc;
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xff;
        return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Verdict::Damaged : Verdict::Unusable;
    }
    if (header.Check != "ok") {
        problem = "damaged: " + header.Check;
        return Verdict::Damaged;
    }
    fresh = header.Fresh();
    if (fresh) {
        return Verdict::Usable; // CreateSchema makes it
    }
    if (header.ApplicationId != APPLICATION_ID) {
        problem = "it is a database of another kind";
        return Verdict::Damaged;
    }
    if (header.Version > SCHEMA_VERSION) {
        problem = "schema version " + std::to_string(header.Version) + "; this version reads " +
                  std::to_string(SCHEMA_VERSION);
        return Verdict::Newer;
    }
    if (header.Version != SCHEMA_VERSION) {
        problem = "damaged: schema version " + std::to_string(header.Version) + ", expected " +
                  std::to_string(SCHEMA_VERSION);
        return Verdict::Damaged;
    }
    if (header.Columns != "key TEXT 1;value INTEGER 0;") {
        problem = header.Columns.empty() ? "damaged: it has no progress table"
                                         : "damaged: its progress table has other columns";
        return Verdict::Damaged;
    }
    return Verdict::Usable;
}

SqliteStore::Verdict SqliteStore::CreateSchema(std::string& problem) {
    // With the write lock held, look again: another copy may have created the store since the read.
    if ((lastCode = Exec(db, "BEGIN IMMEDIATE", &problem)) != SQLITE_OK) {
        return Verdict::Unusable;
    }
    Header header;
    int rc = ReadHeader(db, header, problem);
    if (rc == SQLITE_OK && header.Fresh()) {
        rc = Exec(db, CREATE_SCHEMA, &problem);
    }
    if (rc == SQLITE_OK) {
        rc = Exec(db, "COMMIT", &problem);
    }
    if (rc != SQLITE_OK) {
        lastCode = rc;
        Exec(db, "ROLLBACK");
        return Verdict::Unusable;
    }
    if (header.Fresh()) {
        return Verdict::Usable;
    }
    // Created by another copy meanwhile: the same checks as for any store found at opening.
    bool fresh = false;
    return Inspect(problem, fresh);
}

bool SqliteStore::Prepare(std::string& problem) {
    int rc = sqlite3_prepare_v3(db, READ_SQL, -1, SQLITE_PREPARE_PERSISTENT, &readStatement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v3(db, WRITE_SQL, -1, SQLITE_PREPARE_PERSISTENT, &writeStatement, nullptr);
    }
    if (rc != SQLITE_OK) {
        problem = Cause(db, rc);
        return false;
    }
    return true;
}

void SqliteStore::Close() {
    sqlite3_finalize(readStatement);
    sqlite3_finalize(writeStatement);
    readStatement = nullptr;
    writeStatement = nullptr;
    sqlite3_close(db);
    db = nullptr;
}

bool SqliteStore::MoveAside(std::string& problem) {
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string base = path + ".corrupt-" + TimeStamp();
    std::string target = base;
    for (int n = 2; Exists(target); ++n) {
        target = base + "-" + std::to_string(n);
    }
    fs::rename(path, target, error);
    if (error) {
        problem = error.message();
        return false;
    }
    movedAsidePath = target;
    // The companions belong to the moved file; left behind, a stale log would be replayed into the new one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (Exists(path + suffix)) {
            fs::rename(path + suffix, target + suffix, error);
        }
    }
    return true;
}

bool SqliteStore::WritesRefusedByLeftover() {
    // Taking the write lock and letting it go writes nothing; a lock held elsewhere refuses it at once.
    sqlite3_busy_timeout(db, 0);
    const int rc = Exec(db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        Exec(db, "ROLLBACK");
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    if ((rc & 0xff) != SQLITE_READONLY || sqlite3_db_readonly(db, "main") != 0) {
        return false;
    }
    RemoveLeftoverSharedMemory(); // closes the connection: the caller opens it again
    return true;
}

bool SqliteStore::RemoveLeftoverSharedMemory() {
    // A -shm this process may not write (left by a run as another user) makes SQLite refuse every write,
    // even once the database itself is writable. It is only an index of the log, rebuilt from the log by
    // the next connection: when no connection holds it (none has the lock every user of it holds), it
    // can go. Our own connection is closed first, so that its locks are not the ones seen.
    Close();
    const std::string shm = path + "-shm";
    const int fd = ::open(shm.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool leftover = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Only one whose permissions deny this user writing it: any other -shm SQLite uses as it is.
    const mode_t writable = info.st_uid == ::geteuid()   ? S_IWUSR
                            : info.st_gid == ::getegid() ? S_IWGRP
                                                         : S_IWOTH;
    leftover = leftover && (info.st_mode & writable) == 0;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = SHM_IN_USE_BYTE;
    probe.l_len = 1;
    leftover = leftover && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
    ::close(fd);
    return leftover && ::unlink(shm.c_str()) == 0;
}

bool SqliteStore::OpenInMemory(bool loadFile) {
    std::string problem;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Close();
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    if (Exec(db, CREATE_SCHEMA, &problem) != SQLITE_OK || !Prepare(problem)) {
        Close();
        return false;
    }
    if (!loadFile) {
        return true;
    }
    // Read-only; where even that needs a -shm that cannot be made, the file alone (only when no log
    // holds changes the file itself lacks).
    std::error_code error;
    const auto logSize = std::filesystem::file_size(path + "-wal", error);
    const bool logHoldsChanges = !error && logSize > 0;
    bool loaded = false;
    for (const char* mode : {"?mode=ro", "?immutable=1"}) {
        if (loaded || (logHoldsChanges && std::strcmp(mode, "?immutable=1") == 0)) {
            continue;
        }
        sqlite3* file = nullptr;
        const std::string uri = UriPath(path) + mode;
        if (sqlite3_open_v2(uri.c_str(), &file, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                            nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(file, BUSY_TIMEOUT_MS);
            Header header;
            Exec(file, "BEGIN");
            if (ReadHeader(file, header, problem) == SQLITE_OK && header.Check == "ok" &&
                header.ApplicationId == APPLICATION_ID && header.Version == SCHEMA_VERSION &&
                header.Columns == "key TEXT 1;value INTEGER 0;") {
                sqlite3_stmt* rows = nullptr;
                if (sqlite3_prepare_v2(file, "SELECT key, value FROM progress", -1, &rows, nullptr) ==
                    SQLITE_OK) {
                    int rc = SQLITE_ROW;
                    while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
                        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
                        StoreValue(key != nullptr ? key : "", int32_t(sqlite3_column_int64(rows, 1)),
                                   nullptr);
                    }
                    loaded = rc == SQLITE_DONE;
                }
                sqlite3_finalize(rows);
            }
            Exec(file, "COMMIT");
        }
        sqlite3_close(file);
    }
    if (!loaded) {
        Close();
    }
    return loaded;
}

// --- Reading and writing ---

bool SqliteStore::Lookup(const std::string& key, int32_t& value) const {
    if (groupDepth > 0 && groupRefused) {
        for (auto it = groupWrites.rbegin(); it != groupWrites.rend(); ++it) {
            if (it->first == key) {
                value = it->second;
                return true;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = waiting.find(key); it != waiting.end()) {
            value = it->second.first;
            return true;
        }
    }
    if (readStatement == nullptr) {
        return false;
    }
    // The key is bound, never spliced into the SQL text.
    sqlite3_bind_text(readStatement, 1, key.data(), int(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(readStatement);
    const bool found = rc == SQLITE_ROW && sqlite3_column_type(readStatement, 0) == SQLITE_INTEGER;
    if (found) {
        value = int32_t(sqlite3_column_int64(readStatement, 0));
    }
    sqlite3_reset(readStatement);
    sqlite3_clear_bindings(readStatement);
    return found;
}

int32_t SqliteStore::Read(const std::string& key, int32_t defaultValue) const {
    int32_t value = defaultValue;
    return Lookup(key, value) ? value : defaultValue;
}

bool SqliteStore::Contains(const std::string& key) const {
    int32_t value = 0;
    return Lookup(key, value);
}

bool SqliteStore::StoreValue(const std::string& key, int32_t value, std::string* problem) {
    if (writeStatement == nullptr) {
        if (problem != nullptr) {
            *problem = "no store is open";
        }
        return false;
    }
    // A lock held by another process is not waited for here: the writer thread does that.
    sqlite3_busy_timeout(db, 0);
    sqlite3_bind_text(writeStatement, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(writeStatement, 2, value);
    const int rc = sqlite3_step(writeStatement);
    if (rc != SQLITE_DONE && problem != nullptr) {
        *problem = Cause(db, sqlite3_extended_errcode(db));
    }
    sqlite3_reset(writeStatement);
    sqlite3_clear_bindings(writeStatement);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    return rc == SQLITE_DONE;
}

void SqliteStore::Write(const std::string& key, int32_t value) {
    if (groupDepth > 0) {
        groupWrites.emplace_back(key, value);
        std::string problem;
        // After a refusal SQLite may have ended the transaction: later writes of the group must not
        // reach the file one by one.
        if (!groupRefused && !StoreValue(key, value, &problem)) {
            groupRefused = true;
            groupProblem = problem;
        }
        return;
    }
    if (copyOfFile) {
        StoreValue(key, value, nullptr);
        Enqueue({{key, value}}, "");
        return;
    }
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        queued = !queue.empty();
    }
    // Behind waiting writes, a write waits too: the file takes them in the order they were made.
    std::string problem;
    if (queued || !StoreValue(key, value, &problem)) {
        Enqueue({{key, value}}, problem);
    }
}

void SqliteStore::Enqueue(std::vector<std::pair<std::string, int32_t>> writes, const std::string& cause) {
    if (writes.empty()) {
        return;
    }
    if (!persistent && !copyOfFile) {
        // No file behind the memory: what the memory connection refused stays here for reads.
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [key, value] : writes) {
            waiting[key] = {value, 0};
        }
        return;
    }
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Batch batch{nextSequence++, std::move(writes)};
        for (const auto& [key, value] : batch.Writes) {
            waiting[key] = {value, batch.Sequence};
        }
        queue.push_back(std::move(batch));
        report = !cause.empty() && !reportedWriteFailure;
        reportedWriteFailure = reportedWriteFailure || report;
        wakeWriter = true;
        if (!writer.joinable()) {
            writer = std::thread([this] { RunWriter(); });
        }
    }
    changed.notify_all();
    if (report) {
        Report("Progress store " + path + " refused a write (" + cause +
               "); changes are kept in memory and saved as soon as it takes them.");
    }
}

// --- Groups and saving ---

void SqliteStore::BeginGroup() {
    if (groupDepth++ > 0) {
        return;
    }
    groupWrites.clear();
    groupProblem.clear();
    saveWanted = false;
    groupRefused = false;
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        queued = !queue.empty();
    }
    if (queued && !copyOfFile) {
        groupRefused = true; // the group waits behind the writes before it
        return;
    }
    // IMMEDIATE takes the write lock now, so the commit cannot fail on it; a lock held elsewhere refuses
    // it at once and the group goes to the writer thread.
    sqlite3_busy_timeout(db, 0);
    groupRefused = Exec(db, "BEGIN IMMEDIATE", &groupProblem) != SQLITE_OK;
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
}

void SqliteStore::EndGroup() {
    if (groupDepth == 0 || --groupDepth > 0) {
        return;
    }
    std::string problem = groupProblem;
    if (groupRefused || Exec(db, "COMMIT", &problem) != SQLITE_OK) {
        if (db != nullptr && sqlite3_get_autocommit(db) == 0) {
            Exec(db, "ROLLBACK");
        }
        if (copyOfFile) {
            for (const auto& [key, value] : groupWrites) {
                StoreValue(key, value, nullptr);
            }
        }
        Enqueue(std::move(groupWrites), problem.empty() ? "refused" : problem);
    } else if (copyOfFile) {
        Enqueue(std::move(groupWrites), "");
    }
    groupWrites.clear();
    groupRefused = false;
    if (saveWanted) {
        saveWanted = false;
        Save();
    }
}

void SqliteStore::Save() {
    if (groupDepth > 0) {
        saveWanted = true;
        return;
    }
    // Every write the file took is on disk already; the waiting ones are the writer thread's.
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty()) {
            return;
        }
        wakeWriter = true;
    }
    changed.notify_all();
}

size_t SqliteStore::WaitingWrites() const {
    std::lock_guard<std::mutex> lock(mutex);
    size_t writes = 0;
    for (const Batch& batch : queue) {
        writes += batch.Writes.size();
    }
    return writes;
}

bool SqliteStore::WaitForWrites(double seconds) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return queue.empty(); });
}

// --- The writer thread ---

void SqliteStore::RunWriter() {
    std::unique_lock<std::mutex> lock(mutex);
    bool failed = false;
    while (!stopping) {
        if (queue.empty()) {
            changed.wait(lock, [this] { return stopping || !queue.empty(); });
        } else if (failed) {
            changed.wait_for(lock, std::chrono::milliseconds(RETRY_INTERVAL_MS),
                             [this] { return stopping || wakeWriter; });
        }
        wakeWriter = false;
        if (stopping || queue.empty()) {
            continue;
        }
        // All that waits goes in one transaction: each group stays whole and the order is kept.
        const std::vector<Batch> batches(queue.begin(), queue.end());
        lock.unlock();
        std::string problem;
        const bool committed = CommitBatches(batches, WRITER_BUSY_TIMEOUT_MS, problem);
        lock.lock();
        failed = !committed;
        if (committed) {
            const uint64_t last = batches.back().Sequence;
            queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(batches.size()));
            for (auto it = waiting.begin(); it != waiting.end();) {
                it = it->second.second <= last ? waiting.erase(it) : std::next(it);
            }
            changed.notify_all();
        }
    }
}

bool SqliteStore::CommitBatches(const std::vector<Batch>& batches, int busyTimeoutMs, std::string& problem) {
    if (writerDb == nullptr) {
        // No CREATE: the store was made at opening; a file gone since is not made again here.
        const int rc =
            sqlite3_open_v2(path.c_str(), &writerDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc != SQLITE_OK) {
            problem = Cause(writerDb, writerDb != nullptr ? sqlite3_extended_errcode(writerDb) : rc);
            sqlite3_close(writerDb);
            writerDb = nullptr;
            return false;
        }
        sqlite3_extended_result_codes(writerDb, 1);
        Exec(writerDb, "PRAGMA synchronous = FULL");
    }
    sqlite3_busy_timeout(writerDb, busyTimeoutMs);
    if (Exec(writerDb, "BEGIN IMMEDIATE", &problem) != SQLITE_OK) {
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(writerDb, WRITE_SQL, -1, &statement, nullptr);
    for (const Batch& batch : batches) {
        for (auto it = batch.Writes.begin(); rc == SQLITE_OK && it != batch.Writes.end(); ++it) {
            sqlite3_bind_text(statement, 1, it->first.data(), int(it->first.size()), SQLITE_STATIC);
            sqlite3_bind_int64(statement, 2, it->second);
            rc = sqlite3_step(statement);
            rc = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(writerDb);
            if (rc != SQLITE_OK) {
                problem = Cause(writerDb, rc);
            }
            sqlite3_reset(statement);
        }
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK || Exec(writerDb, "COMMIT", &problem) != SQLITE_OK) {
        if (sqlite3_get_autocommit(writerDb) == 0) {
            Exec(writerDb, "ROLLBACK");
        }
        return false;
    }
    return true;
}

// --- Reporting ---

std::vector<std::string> SqliteStore::Messages() const {
    std::lock_guard<std::mutex> lock(mutex);
    return messages;
}

void SqliteStore::Report(std::string message) {
    // One line, whatever a path or a cause holds.
    for (char& c : message) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back(std::move(message));
}

} // namespace cellkeep::platform
