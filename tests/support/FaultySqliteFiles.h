#pragma once
#include <functional>

namespace cellkeep::test {

// Makes the files SQLite opens fail on demand, as a full or failing disk or a file the process may not
// open would, while the scope lives. It wraps the default file system of SQLite and becomes the default;
// the destructor restores the previous default. One at a time.
class FaultySqliteFiles {
public:
    enum class Fault { None, ReadError, WriteFull, OpenRefused, NoSpace, ReadOnlyFolder };

    FaultySqliteFiles();
    ~FaultySqliteFiles();
    FaultySqliteFiles(const FaultySqliteFiles&) = delete;
    FaultySqliteFiles& operator=(const FaultySqliteFiles&) = delete;

    // From now on: reads give SQLITE_IOERR_READ, writes SQLITE_FULL, or opening SQLITE_CANTOPEN; or, below
    // SQLite at the system calls, so that SQLite reacts as it does to the real thing: every write to
    // any of its files fails with ENOSPC (NoSpace), or files cannot be created or removed (EACCES, as
    // in a folder this user may not write: ReadOnlyFolder).
    void Inject(Fault fault);
    // Opening a file for writing fails with EACCES when its mode gives nobody write permission, as it
    // does for a user who is not root and does not own it (the tests may run as root).
    void HonourFileModes(bool honour);
    // Runs action once, the next time a connection gives up its last lock on a file (after a read
    // transaction): the moment another process could change the file between two reads.
    void OnNextUnlock(std::function<void()> action);
};

} // namespace cellkeep::test
