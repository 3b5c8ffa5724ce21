/*
 * Picks the per-user data folder from environment values and makes sure it exists. Resolve works
 * from its arguments alone; UserDataFolder feeds it the real environment and does the disk work.
 */
#include "platform/services/UserDataPaths.h"

#include <cstdlib>
#include <system_error>

namespace cellkeep::platform {

std::filesystem::path UserDataPaths::Resolve(const char* xdgDataHome, const char* home) {
    // An empty value fails the '/' test on its terminating null, so it falls through to home just
    // as an unset one does.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
        return std::filesystem::path(xdgDataHome) / "cellkeep";
    }
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "share" / "cellkeep";
    }
    return {};
}

std::filesystem::path UserDataPaths::UserDataFolder(std::string* message) {
    const std::filesystem::path folder = Resolve(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty()) {
        if (message != nullptr) {
            *message = "No user data folder: neither XDG_DATA_HOME nor HOME is an absolute path.";
        }
        return {};
    }
    std::error_code error;
    // The return value is also false when the folder already exists, so error decides instead.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        if (message != nullptr) {
            *message = "Cannot create the user data folder " + folder.string() + ": " +
                       (error ? error.message() : std::string("a file of that name is in the way"));
        }
        return {};
    }
    return folder;
}

} // namespace cellkeep::platform
