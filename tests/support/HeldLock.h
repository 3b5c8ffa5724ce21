#pragma once
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

namespace cellkeep::test {

// Another process (a second copy of the game) holding a store's write lock until Release. It is started
// before this process opens the file, so it shares none of its SQLite state. With takeLock false it only
// opens the file, for measuring the same work with no lock held.
class HeldLock {
public:
    explicit HeldLock(const std::string& path, bool takeLock = true) {
        int locked[2], release[2];
        if (pipe(locked) != 0 || pipe(release) != 0) {
            return;
        }
        child = fork();
        if (child == 0) {
            close(locked[0]);
            close(release[1]);
            sqlite3* db = nullptr;
            char byte = 0;
            const bool held =
                sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                (!takeLock || sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK);
            byte = held ? 'L' : 'F';
            (void)!write(locked[1], &byte, 1);
            (void)!read(release[0], &byte, 1); // a delay in milliseconds / 10 before letting go
            usleep(useconds_t(byte) * 10000);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(locked[1]);
        close(release[0]);
        releaseFd = release[1];
        char byte = 0;
        holding = read(locked[0], &byte, 1) == 1 && byte == 'L';
        close(locked[0]);
    }
    ~HeldLock() { Release(0); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool Holding() const { return holding; }
    // Lets go of the lock after delayMs (a multiple of 10, at most 2550); waits for that when wait is set.
    void Release(int delayMs, bool wait = true) {
        if (releaseFd >= 0) {
            const char byte = char(delayMs / 10);
            (void)!write(releaseFd, &byte, 1);
            close(releaseFd);
            releaseFd = -1;
        }
        if (wait && child > 0) {
            waitpid(child, nullptr, 0);
            child = -1;
        }
    }

private:
    pid_t child = -1;
    int releaseFd = -1;
    bool holding = false;
};

} // namespace cellkeep::test
