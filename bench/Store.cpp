// Progress store costs: single writes (each its own durable transaction), write + Save (checkpoint),
// reads of present and missing keys, against a SQLite file in a fresh temporary folder.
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

#include "platform/services/MemoryStore.h"
#include "platform/services/SqliteStore.h"
#include "support/HeldLock.h"

namespace {

namespace fs = std::filesystem;
using cellkeep::platform::MemoryStore;
using cellkeep::platform::SqliteStore;

// Every benchmark here picks its key by a running number modulo KEY_COUNT, so a long run keeps
// rewriting the same nine entries instead of making the store grow.
const char* const KEYS[] = {"level",          "level_loop", "money", "upgrade_damage", "upgrade_luck",
                            "upgrade_income", "sound",      "music", "vibration"};
constexpr int KEY_COUNT = int(std::size(KEYS));
constexpr int WRITES_PER_RUN = 1000;

// A temporary folder that lives as long as the benchmark.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "cellkeep-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards
        // it holds the name of the folder just created. Without a folder there is nothing to
        // measure against.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string File(const char* name) const { return (path / name).string(); }

private:
    fs::path path;
};

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::size_t(fraction * double(values.size() - 1))];
}

// 1,000 writes, each timed on its own: median, 90th and 99th percentile per write in microseconds.
void BM_SqliteWrite1000(benchmark::State& state) {
    // Declared before the store, so that it is destroyed after it and the files are removed last.
    TempFolder folder;
    SqliteStore store(folder.File("progress.db"));
    std::vector<double> micros;
    micros.reserve(WRITES_PER_RUN);
    int32_t value = 0;
    for (auto _ : state) {
        // Keeps the capacity but drops the earlier samples, so the counters below describe the
        // last iteration only.
        micros.clear();
        for (int i = 0; i < WRITES_PER_RUN; ++i) {
            const auto start = std::chrono::steady_clock::now();
            // The value rises with every write, so no write repeats what its key already holds.
            store.Write(KEYS[i % KEY_COUNT], ++value);
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
    }
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p90_us"] = Percentile(micros, 0.9);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = Percentile(micros, 1.0);
    state.SetItemsProcessed(state.iterations() * WRITES_PER_RUN);
}
BENCHMARK(BM_SqliteWrite1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the game does per change of progress: write, then Save; the tail (p99) is what a player feels.
void BM_SqliteWriteAndSave(benchmark::State& state) {
    TempFolder folder;
    SqliteStore store(folder.File("progress.db"));
    std::vector<double> micros;
    int32_t value = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        store.Write(KEYS[value % KEY_COUNT], value);
        store.Save();
        const auto end = std::chrono::steady_clock::now();
        // Never cleared, unlike in the benchmark above: the percentiles cover every iteration of
        // the run.
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        ++value;
    }
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = Percentile(micros, 1.0);
}
BENCHMARK(BM_SqliteWriteAndSave)->Unit(benchmark::kMicrosecond);

void BM_SqliteRead(benchmark::State& state) {
    TempFolder folder;
    SqliteStore store(folder.File("progress.db"));
    for (int i = 0; i < KEY_COUNT; ++i) {
        store.Write(KEYS[i], i);
    }
    const bool present = state.range(0) != 0;
    const std::string missing = "not_written";
    int i = 0;
    for (auto _ : state) {
        // The two arms are a const char* and a std::string, so the expression is a std::string
        // either way: present and missing reads both pay for building a temporary key.
        benchmark::DoNotOptimize(store.Read(present ? KEYS[i++ % KEY_COUNT] : missing, -1));
    }
}
BENCHMARK(BM_SqliteRead)->ArgName("present")->Arg(1)->Arg(0);

void BM_SqliteOpen(benchmark::State& state) {
    TempFolder folder;
    const std::string path = folder.File("progress.db");
    // The temporary store is gone at the end of this statement, so the loop opens a file that
    // already exists and holds one key.
    SqliteStore(path).Write("level", 1);
    for (auto _ : state) {
        // Constructed and destroyed within the iteration, so the time covers opening, one read and
        // tearing down.
        SqliteStore store(path);
        benchmark::DoNotOptimize(store.Read("level", 1));
    }
}
BENCHMARK(BM_SqliteOpen)->Unit(benchmark::kMicrosecond);

// Five upgrade purchases (a group of two writes, then Save) while another process holds the store's
// write lock: what each one costs the frame it happens in. The writes wait in memory for the writer
// thread; the lock is let go at the end and the time until the file has them is reported too.
void BM_SqlitePurchasesUnderHeldLock(benchmark::State& state) {
    TempFolder folder;
    const std::string path = folder.File("progress.db");
    SqliteStore(path).Write("money", 1000000);
    std::vector<double> millis;
    double savedMs = 0;
    for (auto _ : state) {
        cellkeep::test::HeldLock other(path);
        {
            SqliteStore store(path);
            for (int purchase = 0; purchase < 5; ++purchase) {
                const auto start = std::chrono::steady_clock::now();
                store.BeginGroup();
                store.Write("money", store.Read("money", 0) - 100);
                store.Write("upgrade_damage", store.Read("upgrade_damage", 0) + 1);
                store.EndGroup();
                store.Save();
                millis.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
            }
            const auto letGo = std::chrono::steady_clock::now();
            other.Release(0, false);
            store.WaitForWrites(10.0);
            savedMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - letGo).count();
        }
    }
    state.counters["longest_purchase_ms"] = Percentile(millis, 1.0);
    state.counters["median_purchase_ms"] = Percentile(millis, 0.5);
    state.counters["saved_after_release_ms"] = savedMs;
}
BENCHMARK(BM_SqlitePurchasesUnderHeldLock)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the store headless runs use.
void BM_MemoryStoreWriteRead(benchmark::State& state) {
    MemoryStore store;
    int32_t value = 0;
    for (auto _ : state) {
        store.Write(KEYS[value % KEY_COUNT], value);
        benchmark::DoNotOptimize(store.Read(KEYS[value % KEY_COUNT], 0));
        ++value;
    }
}
BENCHMARK(BM_MemoryStoreWriteRead);

} // namespace
