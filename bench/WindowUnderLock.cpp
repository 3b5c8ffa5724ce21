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
#include "support/HeldLock.h"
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
        cellkeep::test::HeldLock other(store, held);
        {
            const std::string dir = folder.string();
            const char* argv[] = {"cellkeep", "--data-dir", dir.c_str(), "--screen", "270x480"};
            cellkeep::app::LaunchOptions options;
            cellkeep::app::LaunchOptions::Parse(int(std::size(argv)), argv, options);
            cellkeep::app::DesktopRunner runner(options);
            if (runner.Start() != 0) {
                state.SkipWithError("no window or GL context");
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
            other.Release(0, false);
            runner.Finish();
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
