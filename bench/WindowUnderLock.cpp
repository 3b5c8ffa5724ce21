// The window's frames while another copy of the game holds the progress store's write lock: five
// upgrade purchases in the main menu, each made between two frames as a click would. Reports the
// longest frame (the purchase and the frame after it, the frame limit's wait included), the median, and
// the longest purchase alone (what the store costs the frame).
// Needs an OpenGL ES context; SDL_VIDEODRIVER=offscreen gives one without a display.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <sqlite3.h>

#include "app/DesktopRunner.h"
#include "app/LaunchOptions.h"
#include "platform/core/Engine.h"
#include "platform/services/SqliteStore.h"
#include "ui/MainMenuController.h"

namespace {

namespace fs = std::filesystem;

void BM_WindowPurchasesUnderHeldLock(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "cellkeep-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    const fs::path folder = pattern;
    const std::string store = (folder / "progress.db").string();
    cellkeep::platform::SqliteStore(store).Write("money", 1000000);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const bool held = state.range(0) != 0; // 0: the same frames with no lock held, for comparison
    std::vector<double> frames, calls;
    for (auto _ : state) {
        int locked[2], release[2];
        if (pipe(locked) != 0 || pipe(release) != 0) {
            std::abort();
        }
        // The other copy starts before this process opens the store, so it shares no SQLite state.
        const pid_t other = fork();
        if (other == 0) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            if (held) {
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            }
            char byte = 'L';
            (void)!write(locked[1], &byte, 1);
            (void)!read(release[0], &byte, 1);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            _exit(0);
        }
        char byte = 0;
        (void)!read(locked[0], &byte, 1);
        {
            const std::string dir = folder.string();
            const char* argv[] = {"cellkeep", "--data-dir", dir.c_str(), "--screen", "270x480"};
            cellkeep::app::LaunchOptions options;
            cellkeep::app::LaunchOptions::Parse(int(std::size(argv)), argv, options);
            cellkeep::app::DesktopRunner runner(options);
            if (runner.Start() != 0) {
                state.SkipWithError("no window or GL context");
                (void)!write(release[1], &byte, 1);
                waitpid(other, nullptr, 0);
                break;
            }
            for (int i = 0; i < 30; ++i) {
                runner.RunFrame();
            }
            for (int purchase = 0; purchase < 5; ++purchase) {
                auto* menu = runner.GetEngine()->GetScene().FindFirst<cellkeep::ui::MainMenuController>();
                const auto start = std::chrono::steady_clock::now();
                if (menu) {
                    menu->UpgradeDamage();
                }
                calls.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
                runner.RunFrame();
                frames.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
                for (int i = 0; i < 5; ++i) {
                    runner.RunFrame();
                }
            }
            (void)!write(release[1], &byte, 1);
            runner.Finish();
        }
        waitpid(other, nullptr, 0);
        for (int fd : {locked[0], locked[1], release[0], release[1]}) {
            close(fd);
        }
    }
    if (!frames.empty()) {
        std::sort(frames.begin(), frames.end());
        state.counters["longest_frame_ms"] = frames.back();
        state.counters["median_frame_ms"] = frames[frames.size() / 2];
        state.counters["longest_purchase_ms"] = *std::max_element(calls.begin(), calls.end());
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_WindowPurchasesUnderHeldLock)
    ->ArgName("held")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
