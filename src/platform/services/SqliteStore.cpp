// Sections: schema and query helpers · opening (schema check, moving a bad file aside) · reading and
// writing · groups and saving · reporting problems.
#include "platform/services/SqliteStore.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include <sqlite3.h>

namespace cellkeep::platform {

// --- Schema ---

namespace {

// "CELK" in the database header marks the file as this game's progress store.
constexpr int64_t APPLICATION_ID = 0x43454C4B;
constexpr int64_t SCHEMA_VERSION = 1;
// Another process (a second copy of the game) may hold the write lock for a moment.
constexpr int BUSY_TIMEOUT_MS = 1000;

constexpr const char* CREATE_SCHEMA = "BEGIN;"
                                      "CREATE TABLE progress ("
                                      "  key TEXT PRIMARY KEY NOT NULL,"
                                      "  value INTEGER NOT NULL CHECK (typeof(value) = 'integer'"
                                      "    AND value BETWEEN -2147483648 AND 2147483647)"
                                      ") WITHOUT ROWID;"
                                      "PRAGMA application_id = 1128614987;"
                                      "PRAGMA user_version = 1;"
                                      "COMMIT;";
static_assert(APPLICATION_ID == 1128614987);

constexpr const char* READ_SQL = "SELECT value FROM progress WHERE key = ?1";
constexpr const char* WRITE_SQL = "INSERT INTO progress (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO "
                                  "UPDATE SET value = excluded.value";

bool IsMemoryPath(const std::string& path) {
    return path.empty() || path == ":memory:";
}

std::string ErrorText(sqlite3* db, int rc) {
    return db != nullptr ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc));
}

// Runs a statement that yields one row and stores its first column as an integer.
bool QueryInteger(sqlite3* db, const char* sql, int64_t& result, std::string& problem) {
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
        problem = ErrorText(db, rc);
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_OK;
}

bool QueryText(sqlite3* db, const char* sql, std::string& result, std::string& problem) {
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
        problem = ErrorText(db, rc);
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_OK;
}

// True when the progress table has exactly the columns this code writes.
bool HasProgressTable(sqlite3* db, std::string& problem) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('progress') ORDER BY cid", -1,
                           &statement, nullptr) != SQLITE_OK) {
        problem = sqlite3_errmsg(db);
        return false;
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
    if (columns != "key TEXT 1;value INTEGER 0;") {
        problem = columns.empty() ? "it has no progress table" : "its progress table has other columns";
        return false;
    }
    return true;
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
    return text;
}

} // namespace

// --- Opening ---

SqliteStore::SqliteStore(std::string path) : path(std::move(path)) {
    std::string problem;
    if (Open(this->path, problem)) {
        persistent = !IsMemoryPath(this->path);
        return;
    }
    Close();
    std::error_code error;
    const bool exists =
        !IsMemoryPath(this->path) &&
        std::filesystem::symlink_status(this->path, error).type() != std::filesystem::file_type::not_found;
    // Only a file that is not our store, or a damaged one, goes aside. A full disk, a file we may not
    // read or a lock held by another copy of the game says nothing about the progress in it: the file
    // stays as it is and this run writes nothing over it.
    if (exists && openFoundDamage) {
        std::string moveProblem;
        if (MoveAside(moveProblem)) {
            Report("Progress store " + this->path + " was not readable (" + problem + "); moved it to " +
                   movedAsidePath + " and started from the defaults.");
            if (Open(this->path, problem)) {
                persistent = true;
                return;
            }
            Close();
            Report("Progress store " + this->path + " could not be created (" + problem +
                   "); progress is kept in memory for this run.");
        } else {
            Report("Progress store " + this->path + " is not readable (" + problem +
                   ") and could not be moved aside (" + moveProblem +
                   "); it is left untouched and progress is kept in memory for this run.");
        }
    } else if (exists) {
        Report("Progress store " + this->path + " could not be opened (" + problem +
               "); it is left untouched and progress is kept in memory for this run.");
    } else {
        Report("Progress store " + this->path + " could not be created (" + problem +
               "); progress is kept in memory for this run.");
    }
    if (!Open(":memory:", problem)) {
        Close();
        Report("In-memory progress store could not be opened (" + problem + ").");
    }
}

SqliteStore::~SqliteStore() {
    Close();
}

bool SqliteStore::Open(const std::string& openPath, std::string& problem) {
    openFoundDamage = false;
    int rc = sqlite3_open_v2(openPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        problem = ErrorText(db, rc);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    if (!CheckOrCreateSchema(problem) || !Prepare(problem)) {
        return false;
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        reportedWriteFailure = true;
        Report("Progress store " + openPath +
               " is read-only; changes made in this run are kept in memory only.");
    }
    return true;
}

bool SqliteStore::CheckOrCreateSchema(std::string& problem) {
    // Reading the header is the first access to the file: garbage fails here with "file is not a database".
    int64_t applicationId = 0;
    int64_t version = 0;
    int64_t objects = 0;
    std::string check;
    if (!QueryInteger(db, "PRAGMA application_id", applicationId, problem) ||
        !QueryInteger(db, "PRAGMA user_version", version, problem) ||
        !QueryInteger(db, "SELECT count(*) FROM sqlite_master", objects, problem) ||
        !QueryText(db, "PRAGMA quick_check(1)", check, problem)) {
        const int primary = sqlite3_errcode(db) & 0xff;
        openFoundDamage = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
        return false;
    }
    openFoundDamage = true; // from here on every refusal is about what the file holds
    if (check != "ok") {
        problem = "damaged: " + check;
        return false;
    }
    const bool fresh = applicationId == 0 && version == 0 && objects == 0;
    if (!fresh) {
        if (applicationId != APPLICATION_ID) {
            problem = "it is a database of another kind";
            return false;
        }
        if (version != SCHEMA_VERSION) {
            problem =
                "schema version " + std::to_string(version) + ", expected " + std::to_string(SCHEMA_VERSION);
            return false;
        }
        if (!HasProgressTable(db, problem)) {
            return false;
        }
    }
    openFoundDamage = false;
    if (!IsMemoryPath(path)) {
        std::string mode;
        if (!QueryText(db, "PRAGMA journal_mode = WAL", mode, problem)) {
            return false;
        }
    }
    char* error = nullptr;
    // FULL: each commit syncs the log once, so a write is on disk when it returns (NORMAL leaves that
    // to a checkpoint, which costs about three syncs).
    if (sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, &error) != SQLITE_OK ||
        (fresh && sqlite3_exec(db, CREATE_SCHEMA, nullptr, nullptr, &error) != SQLITE_OK)) {
        problem = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        return false;
    }
    return true;
}

bool SqliteStore::Prepare(std::string& problem) {
    if (sqlite3_prepare_v3(db, READ_SQL, -1, SQLITE_PREPARE_PERSISTENT, &readStatement, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v3(db, WRITE_SQL, -1, SQLITE_PREPARE_PERSISTENT, &writeStatement, nullptr) !=
            SQLITE_OK) {
        problem = sqlite3_errmsg(db);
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
    for (int n = 2; fs::symlink_status(target, error).type() != fs::file_type::not_found; ++n) {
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
        if (fs::symlink_status(path + suffix, error).type() != fs::file_type::not_found) {
            fs::rename(path + suffix, target + suffix, error);
        }
    }
    return true;
}

// --- Reading and writing ---

bool SqliteStore::Lookup(const std::string& key, int32_t& value) const {
    if (auto it = unsaved.find(key); it != unsaved.end()) {
        value = it->second;
        return true;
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

bool SqliteStore::StoreValue(const std::string& key, int32_t value) {
    if (writeStatement == nullptr) {
        return false;
    }
    sqlite3_bind_text(writeStatement, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(writeStatement, 2, value);
    const int rc = sqlite3_step(writeStatement);
    sqlite3_reset(writeStatement);
    sqlite3_clear_bindings(writeStatement);
    if (rc != SQLITE_DONE && !reportedWriteFailure) {
        reportedWriteFailure = true;
        Report("Progress store " + path + " refused a write (" + ErrorText(db, rc) +
               "); changes are kept in memory until a save succeeds.");
    }
    return rc == SQLITE_DONE;
}

void SqliteStore::Write(const std::string& key, int32_t value) {
    if (groupDepth > 0) {
        groupWrites[key] = value;
        // After a refusal SQLite may have ended the transaction: later writes of the group must not
        // reach the file one by one.
        if (!groupRefused && StoreValue(key, value)) {
            unsaved.erase(key);
        } else {
            groupRefused = true;
            unsaved[key] = value;
        }
        return;
    }
    // Autocommit: the statement is its own transaction, committed to the log before step returns.
    if (StoreValue(key, value)) {
        unsaved.erase(key);
    } else {
        unsaved[key] = value;
    }
}

bool SqliteStore::Execute(const char* sql) {
    return db != nullptr && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void SqliteStore::BeginGroup() {
    if (groupDepth++ > 0) {
        return;
    }
    groupWrites.clear();
    saveWanted = false;
    // IMMEDIATE takes the write lock now (waiting up to the busy timeout), so the commit cannot fail on it.
    groupRefused = !Execute("BEGIN IMMEDIATE");
}

void SqliteStore::EndGroup() {
    if (groupDepth == 0 || --groupDepth > 0) {
        return;
    }
    if (groupRefused || !Execute("COMMIT")) {
        if (db != nullptr && sqlite3_get_autocommit(db) == 0) {
            Execute("ROLLBACK");
        }
        for (const auto& [key, value] : groupWrites) {
            unsaved[key] = value;
        }
        if (!reportedWriteFailure) {
            reportedWriteFailure = true;
            Report("Progress store " + path + " refused a write (" + ErrorText(db, sqlite3_errcode(db)) +
                   "); changes are kept in memory until a save succeeds.");
        }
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
    // Every committed write is already on disk; the log is folded into the database file by SQLite's
    // own checkpoint once it has grown (and when the store closes), not after every write.
    if (!unsaved.empty()) {
        // The refused values may hold a whole group: they go in together or stay together.
        const bool together = Execute("BEGIN IMMEDIATE");
        bool stored = together;
        for (auto it = unsaved.begin(); stored && it != unsaved.end(); ++it) {
            stored = StoreValue(it->first, it->second);
        }
        if (stored && Execute("COMMIT")) {
            unsaved.clear();
        } else if (db != nullptr && sqlite3_get_autocommit(db) == 0) {
            Execute("ROLLBACK");
        }
    }
}

void SqliteStore::Report(std::string message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    messages.push_back(std::move(message));
}

} // namespace cellkeep::platform
