/*
 * Checks where the user data folder is placed and that it is created when asked for. The rules are
 * tested with plain strings passed to Resolve, without touching the environment or the disk. The
 * creation test then points XDG_DATA_HOME into a fresh temporary folder and uses real directories.
 * A scope guard puts the variable back, because the environment is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/services/UserDataPaths.h"

namespace {

namespace fs = std::filesystem;
using cellkeep::platform::UserDataPaths;

// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedEnvironment {
public:
    // Passing null for the value removes the variable. The name is kept as a pointer, so it has to
    // outlive the object.
    ScopedEnvironment(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) {
            // Copied at once, since the text returned by getenv may be overwritten by the setenv
            // below.
            previous = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnvironment() { previous ? setenv(name, previous->c_str(), 1) : unsetenv(name); }

private:
    const char* name;
    std::optional<std::string> previous;
};

} // namespace

TEST(UserDataPaths, ResolveFollowsXdgRules) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data", "/home/ann", "/data/cellkeep"},
        {nullptr, "/home/ann", "/home/ann/.local/share/cellkeep"},
        {"", "/home/ann", "/home/ann/.local/share/cellkeep"},
        {"relative/dir", "/home/ann", "/home/ann/.local/share/cellkeep"},
        {nullptr, nullptr, ""},
        {nullptr, "not/absolute", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserDataPaths::Resolve(c.xdgDataHome, c.home), fs::path(c.expected))
            << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(UserDataPaths, FolderIsCreatedOnDemand) {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
    // then holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "cellkeep-xdg-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Neither level exists yet, so the missing parents have to be created as well.
    const fs::path root = fs::path(pattern) / "nested" / "share";
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", root.c_str());
        std::string message;
        const fs::path folder = UserDataPaths::UserDataFolder(&message);
        EXPECT_EQ(folder, root / "cellkeep");
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(message.empty());
        EXPECT_EQ(UserDataPaths::UserDataFolder(), folder); // already there
    }
    {
        // A file where the folder should be: a reason, no folder.
        const fs::path blocked = fs::path(pattern) / "blocked";
        fs::create_directory(blocked);
        // The temporary stream is closed at the end of this statement, so the file is in place
        // before the folder is requested.
        std::ofstream(blocked / "cellkeep") << "x";
        ScopedEnvironment xdg("XDG_DATA_HOME", blocked.c_str());
        std::string message;
        EXPECT_TRUE(UserDataPaths::UserDataFolder(&message).empty());
        EXPECT_NE(message.find((blocked / "cellkeep").string()), std::string::npos) << message;
    }
    fs::remove_all(pattern);
}
