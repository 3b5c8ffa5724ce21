/*
 * Registers a thin layer over SQLite's default file system and forwards calls to it, except where
 * the chosen fault makes an open, a read or a write fail. Open places the real file behind a small
 * header and gives SQLite the method table of this layer, so later calls on that file pass through
 * here. The state is file-level because SQLite calls plain functions, so two scopes at once would
 * overwrite each other.
 */
#include "support/FaultySqliteFiles.h"

#include <cstring>

#include <sqlite3.h>

namespace cellkeep::test {

namespace {

using Fault = FaultySqliteFiles::Fault;

// The functions look at this on each call, so a fault also strikes files that are already open.
Fault current = Fault::None;
sqlite3_vfs* real = nullptr;
sqlite3_vfs faulty{};
sqlite3_io_methods methods{};

// The real file sits in the same allocation, right after this header.
struct File {
    // This must stay the first member: SQLite hands back a pointer to it, which is cast to File.
    sqlite3_file base;
};

sqlite3_file* Real(sqlite3_file* file) {
    // Adding one to the File pointer steps over the header to the real file.
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(file) + 1);
}

int Close(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    if (current == Fault::ReadError) {
        return SQLITE_IOERR_READ;
    }
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (current == Fault::WriteFull) {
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
    return Real(f)->pMethods->xUnlock(Real(f), level);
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
    // Success with a null page tells SQLite that nothing is mapped, so it reads in the usual way.
    return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    // Only the header is cleared. A refused open thus leaves the methods null, and SQLite will not
    // try to close the file.
    std::memset(file, 0, sizeof(File));
    if (current == Fault::OpenRefused) {
        return SQLITE_CANTOPEN;
    }
    const int rc = real->xOpen(real, name, Real(file), flags, outFlags);
    // Without methods SQLite does not call xClose; with them it always does.
    file->pMethods = Real(file)->pMethods != nullptr ? &methods : nullptr;
    return rc;
}

} // namespace

FaultySqliteFiles::FaultySqliteFiles() {
    // The default must be fetched before this layer is registered as the default, or it would
    // forward to itself.
    real = sqlite3_vfs_find(nullptr);
    // Copying keeps the real entries for deleting files, time and the like; only the name, file
    // size and open call are replaced.
    faulty = *real;
    faulty.zName = "cellkeep-faulty";
    // SQLite allocates this many bytes per file, so it must cover the header and the real file
    // behind it.
    faulty.szOsFile = int(sizeof(File)) + real->szOsFile;
    faulty.xOpen = Open;
    methods = {};
    // Version 3 tells SQLite that the shared memory and fetch entries are filled in.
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
    sqlite3_vfs_register(&faulty, 1);
}

FaultySqliteFiles::~FaultySqliteFiles() {
    sqlite3_vfs_unregister(&faulty);
    sqlite3_vfs_register(real, 1);
    current = Fault::None;
}

void FaultySqliteFiles::Inject(Fault fault) {
    current = fault;
}

} // namespace cellkeep::test
