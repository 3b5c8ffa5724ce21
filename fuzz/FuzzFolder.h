// A fuzz target's scratch folder: cellkeep-fuzz-<name>-<pid>, in memory where the system has a folder
// for it (rewriting a file on a disk's file system flushes it to the disk each time), made empty and
// removed when the run ends (folders in memory would otherwise stay until the machine restarts).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace cellkeep::fuzz {

inline std::filesystem::path MakeFuzzFolder(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path parent =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path folder = parent / ("cellkeep-fuzz-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    // Kept apart from the callers' statics, which are gone by the time the exit handler runs.
    static auto* made = new std::vector<fs::path>;
    if (made->empty()) {
        std::atexit([] {
            std::error_code ignored;
            for (const fs::path& f : *made) {
                fs::remove_all(f, ignored);
            }
        });
    }
    made->push_back(folder);
    fs::create_directories(folder);
    return folder;
}

} // namespace cellkeep::fuzz
