#pragma once

namespace cellkeep::test {

// Makes the files SQLite opens fail on demand, as a full or failing disk or a file the process may not
// open would, while the scope lives. It wraps the default file system of SQLite and becomes the default;
// the destructor restores the previous default. One at a time.
class FaultySqliteFiles {
public:
    enum class Fault { None, ReadError, WriteFull, OpenRefused };

    FaultySqliteFiles();
    ~FaultySqliteFiles();
    FaultySqliteFiles(const FaultySqliteFiles&) = delete;
    FaultySqliteFiles& operator=(const FaultySqliteFiles&) = delete;

    // Reads give SQLITE_IOERR_READ, writes SQLITE_FULL, or opening gives SQLITE_CANTOPEN from now on.
    void Inject(Fault fault);
};

} // namespace cellkeep::test
