// What the safety nets cost: a purchase stored as one group (two writes in one transaction, then
// Save) against two separate durable writes, and parsing a large scene with the nesting and path
// tracking of JsonText against nlohmann's plain parse.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/JsonText.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/SqliteStore.h"

namespace {

namespace fs = std::filesystem;
using namespace cellkeep::platform;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "cellkeep-bench-XXXXXX").string();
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

// An upgrade purchase: money down, level up, as one group.
void BM_PurchaseAsOneGroup(benchmark::State& state) {
    TempFolder folder;
    SqliteStore store(folder.File("progress.db"));
    int32_t level = 0;
    for (auto _ : state) {
        StoreGroup purchase(store);
        store.Write("money", 1000000 - level);
        store.Write("upgrade_damage", ++level);
        store.Save();
    }
}
BENCHMARK(BM_PurchaseAsOneGroup)->Unit(benchmark::kMicrosecond);

// The same two values as two separate writes, each saved, as before groups.
void BM_PurchaseAsTwoWrites(benchmark::State& state) {
    TempFolder folder;
    SqliteStore store(folder.File("progress.db"));
    int32_t level = 0;
    for (auto _ : state) {
        store.Write("money", 1000000 - level);
        store.Save();
        store.Write("upgrade_damage", ++level);
        store.Save();
    }
}
BENCHMARK(BM_PurchaseAsTwoWrites)->Unit(benchmark::kMicrosecond);

std::string MenuScene() {
    std::ifstream in(std::string(CELLKEEP_SOURCE_ASSETS) + "/scenes/MainMenu_scene.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_ParseMenuSceneTracked(benchmark::State& state) {
    const std::string text = MenuScene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(JsonText::Parse(text, "MainMenu_scene.json"));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseMenuSceneTracked)->Unit(benchmark::kMicrosecond);

void BM_ParseMenuScenePlain(benchmark::State& state) {
    const std::string text = MenuScene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Json::parse(text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseMenuScenePlain)->Unit(benchmark::kMicrosecond);

// One object of n keys (a recording's "final", a scenario's "store" made to be big): the time should
// grow with n, not with its square.
void BM_ParseWideObject(benchmark::State& state) {
    std::string text = "{";
    for (int64_t i = 0; i < state.range(0); ++i) {
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += "}";
    for (auto _ : state) {
        benchmark::DoNotOptimize(JsonText::Parse(text, "wide.json"));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ParseWideObject)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
