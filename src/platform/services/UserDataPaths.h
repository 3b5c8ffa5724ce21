#pragma once
#include <filesystem>
#include <string>

namespace cellkeep::platform {

// Where the game keeps the player's files: $XDG_DATA_HOME/cellkeep, or ~/.local/share/cellkeep.
class UserDataPaths {
public:
    static constexpr const char* PROGRESS_FILE = "progress.db";
    static constexpr const char* ANALYTICS_FILE = "analytics.jsonl";

    // The folder for the given environment values (either may be null), without touching the disk.
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules say. Empty when neither
    // gives an absolute path.
    static std::filesystem::path Resolve(const char* xdgDataHome, const char* home);

    // The folder for this process's environment, created if missing. Empty when there is no usable
    // location or it cannot be created; message then receives a one-line reason (if not null).
    static std::filesystem::path UserDataFolder(std::string* message = nullptr);
};

} // namespace cellkeep::platform
