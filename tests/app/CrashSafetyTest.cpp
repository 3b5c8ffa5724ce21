// The real game killed at random moments while it earns (wins levels) and spends (buys upgrades) with
// its progress on disk: after every kill the store opens as it was left, no value went backwards and
// no purchase or win is half stored.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/services/SqliteStore.h"
#include "support/TestAssets.h"

namespace {

using cellkeep::platform::SqliteStore;

// The shipped tuning (MainMenu_scene, Level_base): upgrade prices and the reward per heart left.
struct Prices {
    int32_t Base, PerLevel;
};
constexpr Prices DAMAGE{100, 50}, LUCK{100, 50}, INCOME{250, 250};
constexpr int64_t MONEY_PER_STAR = 20;

// Everything spent to reach an upgrade level from level 0.
int64_t Spent(Prices p, int64_t level) {
    return level * p.Base + p.PerLevel * level * (level - 1) / 2;
}

struct Progress {
    int64_t Money = 0, Damage = 0, Luck = 0, Income = 0, Loop = 1;
    int64_t Worth() const {
        return Money + Spent(DAMAGE, Damage) + Spent(LUCK, Luck) + Spent(INCOME, Income);
    }
};

// Starts the game playing levels by itself, its output thrown away; returns its process id.
pid_t StartGame(const std::string& dataDir, int seed) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string seedText = std::to_string(seed);
        execl(CELLKEEP_BINARY, CELLKEEP_BINARY, "--headless", "--autoplay", "--strategy", "good", "--levels",
              "1-15", "--data-dir", dataDir.c_str(), "--seed", seedText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

} // namespace

TEST(CrashSafety, KilledAtRandomMomentsTheProgressStaysWholeAndNeverGoesBack) {
    cellkeep::test::TestAssets folder;
    const std::string dataDir = (folder.Folder() / "data").string();
    const std::string store = dataDir + "/progress.db";
    std::mt19937 random(20261225);
    // The sanitizer build plays several times slower: the kills then come later, so that the runs
    // still reach wins and purchases.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int SLOWDOWN = 8;
#else
    constexpr int SLOWDOWN = 1;
#endif
    std::uniform_int_distribution<int> waitMs(20 * SLOWDOWN, 700 * SLOWDOWN);
    constexpr int KILLS = 30;
    Progress before;
    int earningKills = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        const pid_t game = StartGame(dataDir, kill);
        ASSERT_GT(game, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs(random)));
        ::kill(game, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(game, &status, 0), game);

        Progress after;
        {
            SqliteStore opened(store);
            ASSERT_TRUE(opened.Messages().empty()) << opened.Messages()[0];
            ASSERT_TRUE(opened.IsPersistent());
            after = {opened.Read("money", 0), opened.Read("upgrade_damage", 0),
                     opened.Read("upgrade_luck", 0), opened.Read("upgrade_income", 0),
                     opened.Read("level_loop", 1)};
        }
        EXPECT_GE(after.Damage, before.Damage);
        EXPECT_GE(after.Luck, before.Luck);
        EXPECT_GE(after.Income, before.Income);
        EXPECT_GE(after.Loop, before.Loop);
        EXPECT_GE(after.Money, 0);
        // Money plus what the upgrades cost only grows, by whole rewards: a purchase stored half (money
        // taken, level not given) or a win's reward stored without its advance would break it.
        const int64_t earned = after.Worth() - before.Worth();
        EXPECT_GE(earned, 0) << "money " << after.Money << ", upgrades " << after.Damage << "/" << after.Luck
                             << "/" << after.Income;
        EXPECT_EQ(earned % MONEY_PER_STAR, 0) << earned;
        earningKills += earned > 0;
        before = after;
    }
    EXPECT_GT(before.Damage + before.Luck + before.Income, 0) << "the runs never bought an upgrade";
    EXPECT_GT(earningKills, 0) << "the runs never won a level";
}
