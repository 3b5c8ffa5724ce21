/*
 * Puts a layer between SQLite and its default file system that can fail at two depths. SQLite
 * calls the functions in methods, which look at the current fault and otherwise forward to the
 * real file kept behind each header; below that, replaced system calls make the real file system
 * itself run into ENOSPC or EACCES. The constructor installs both layers and the destructor
 * removes them, so a connection has to be opened in between to pass through the upper one. The
 * fault, the mode switch and the unlock action are file-wide and therefore shared by all
 * connections.
 */
#include "support/FaultySqliteFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <sqlite3.h>

namespace cellkeep::test {

namespace {

using Fault = FaultySqliteFiles::Fault;

Fault current = Fault::None;
bool honourModes = false;
std::function<void()> onUnlock;
sqlite3_vfs* real = nullptr;
sqlite3_vfs faulty{};
sqlite3_io_methods methods{};

// The real file sits in the same allocation, right after this header.
struct File {
    // Has to stay the first member, because SQLite hands over a sqlite3_file pointer that Real
    // casts to File.
    sqlite3_file base;
};

// Steps one File past the header, to the place where Open lets the real file system build its own
// file object.
sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(file) + 1);
}

int Close(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    if (current == Fault::ReadError) {
        // SQLite's unix file system reports errno as its last system error, so it has to fit the
        // returned code.
        errno = EIO;
        return SQLITE_IOERR_READ;
    }
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (current == Fault::WriteFull) {
        errno = ENOSPC;
        return SQLITE_FULL;
    }
    return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    // The real unlock comes first, so the action finds this connection's lock already given up.
    const int rc = Real(f)->pMethods->xUnlock(Real(f), level);
    if (level == SQLITE_LOCK_NONE && onUnlock) {
        // Taken out before the call, so an unlock caused by the action itself does not run it
        // again, and the action may set a new one.
        const std::function<void()> action = std::move(onUnlock);
        onUnlock = nullptr;
        action();
    }
    return rc;
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
// Memory mapping would bypass xRead; refusing it keeps every read on the faulty path.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    // Success with a null pointer tells SQLite that no mapping is available, not that the read
    // failed.
    return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    // Leaves pMethods null, so a refused open returns with nothing for SQLite to close.
    std::memset(file, 0, sizeof(File));
    if (current == Fault::OpenRefused) {
        errno = EACCES;
        return SQLITE_CANTOPEN;
    }
    const int rc = real->xOpen(real, name, Real(file), flags, outFlags);
    // Without methods SQLite does not call xClose; with them it always does.
    file->pMethods = Real(file)->pMethods != nullptr ? &methods : nullptr;
    return rc;
}

// --- The system calls of SQLite's unix file system ---

using OpenCall = int (*)(const char*, int, int);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
using UnlinkCall = int (*)(const char*);
// These are filled by Override. One stays null when this SQLite build lacks the call; its
// replacement is then not installed, so nothing calls through the null pointer.
OpenCall realOpen = nullptr;
WriteCall realWrite = nullptr;
PwriteCall realPwrite = nullptr;
PwriteCall realPwrite64 = nullptr;
UnlinkCall realUnlink = nullptr;

int SystemOpen(const char* name, int flags, int mode) {
    struct stat info {};
    const bool exists = ::stat(name, &info) == 0;
    // Existing files still open under this fault: folder permissions govern adding and removing
    // entries, not the content of files already there.
    if (current == Fault::ReadOnlyFolder && (flags & O_CREAT) != 0 && !exists) {
        errno = EACCES;
        return -1;
    }
    // Mode 0444 & 0222 is 0, so opening for writing is refused; 0644 & 0222 leaves 0200 and
    // passes. Read-only opens are not checked.
    if (honourModes && exists && (flags & O_ACCMODE) != O_RDONLY && (info.st_mode & 0222) == 0) {
        errno = EACCES;
        return -1;
    }
    return realOpen(name, flags, mode);
}
ssize_t SystemWrite(int fd, const void* buffer, size_t size) {
    if (current == Fault::NoSpace) {
        errno = ENOSPC;
        return -1;
    }
    return realWrite(fd, buffer, size);
}
ssize_t SystemPwrite(int fd, const void* buffer, size_t size, off_t offset) {
    if (current == Fault::NoSpace) {
        errno = ENOSPC;
        return -1;
    }
    return realPwrite(fd, buffer, size, offset);
}
ssize_t SystemPwrite64(int fd, const void* buffer, size_t size, off_t offset) {
    if (current == Fault::NoSpace) {
        errno = ENOSPC;
        return -1;
    }
    return realPwrite64(fd, buffer, size, offset);
}
int SystemUnlink(const char* name) {
    if (current == Fault::ReadOnlyFolder) {
        errno = EACCES;
        return -1;
    }
    return realUnlink(name);
}

template <typename Call>
void Override(sqlite3_vfs* unix, const char* name, Call& original, Call replacement) {
    // Saved before the replacement goes in; afterwards this would return the replacement, which
    // would then call itself without end.
    original = reinterpret_cast<Call>(unix->xGetSystemCall(unix, name));
    if (original != nullptr) {
        unix->xSetSystemCall(unix, name, reinterpret_cast<sqlite3_syscall_ptr>(replacement));
    }
}

} // namespace

FaultySqliteFiles::FaultySqliteFiles() {
    real = sqlite3_vfs_find(nullptr);
    // The copy keeps the real entries that are not replaced below, such as xDelete, so deletions
    // still arrive at SystemUnlink.
    faulty = *real;
    faulty.zName = "cellkeep-faulty";
    // SQLite allocates this many bytes per file. With a header of 8 and a real size of 120 it is
    // 128, the real file starting at byte 8.
    faulty.szOsFile = int(sizeof(File)) + real->szOsFile;
    faulty.xOpen = Open;
    methods = {};
    // SQLite uses the xShm entries from version 2 on, and xFetch and xUnfetch from version 3 on.
    methods.iVersion = 3;
    methods.xClose = Close;
    methods.xRead = Read;
    methods.xWrite = Write;
    methods.xTruncate = Truncate;
    methods.xSync = Sync;
    methods.xFileSize = FileSize;
    methods.xLock = Lock;
    methods.xUnlock = Unlock;
    methods.xCheckReservedLock = CheckReservedLock;
    methods.xFileControl = FileControl;
    methods.xSectorSize = SectorSize;
    methods.xDeviceCharacteristics = DeviceCharacteristics;
    methods.xShmMap = ShmMap;
    methods.xShmLock = ShmLock;
    methods.xShmBarrier = ShmBarrier;
    methods.xShmUnmap = ShmUnmap;
    methods.xFetch = Fetch;
    methods.xUnfetch = Unfetch;
    current = Fault::None;
    honourModes = false;
    sqlite3_vfs_register(&faulty, 1);
    sqlite3_vfs* unix = real;
    Override(unix, "open", realOpen, SystemOpen);
    Override(unix, "write", realWrite, SystemWrite);
    Override(unix, "pwrite", realPwrite, SystemPwrite);
    Override(unix, "pwrite64", realPwrite64, SystemPwrite64);
    Override(unix, "unlink", realUnlink, SystemUnlink);
}

FaultySqliteFiles::~FaultySqliteFiles() {
    real->xSetSystemCall(real, nullptr, nullptr); // every system call back to its default
    sqlite3_vfs_unregister(&faulty);
    // Registering a file system again is allowed and makes it the default once more.
    sqlite3_vfs_register(real, 1);
    current = Fault::None;
    honourModes = false;
    // An action that never ran is dropped here, since it may refer to objects of a test that has
    // ended.
    onUnlock = nullptr;
}

void FaultySqliteFiles::OnNextUnlock(std::function<void()> action) {
    onUnlock = std::move(action);
}

void FaultySqliteFiles::HonourFileModes(bool honour) {
    honourModes = honour;
}

void FaultySqliteFiles::Inject(Fault fault) {
    current = fault;
}

} // namespace cellkeep::test
