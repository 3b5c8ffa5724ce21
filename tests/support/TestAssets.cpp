/*
 * Gives each test its own folder under the system's temporary directory and builds engines that
 * read from it, or that take the caller's options.
 */
#include "support/TestAssets.h"

#include <fstream>
#include <random>

#include "data/GameSprites.h"
#include "platform/graphics/SpriteSystem.h"

namespace cellkeep::test {

TestAssets::TestAssets() {
    std::random_device rd;
    // Two random numbers in the name keep tests running side by side out of each other's folders.
    folder = std::filesystem::temp_directory_path() /
             ("cellkeep-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(folder);
}

TestAssets::~TestAssets() {
    // With an error_code a failed removal does not throw, which in a destructor would end the test
    // program.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void TestAssets::Write(const std::string& relativePath, const std::string& text) const {
    const auto path = folder / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::unique_ptr<platform::Engine> TestAssets::MakeEngine(uint64_t seed) const {
    platform::EngineOptions options;
    options.AssetRoots = {folder.string()};
    options.Seed = seed;
    return std::make_unique<platform::Engine>(options);
}

std::unique_ptr<platform::Engine> TestAssets::MakeGameEngine(uint64_t seed) const {
    auto engine = MakeEngine(seed);
    data::GameSprites::Register(Sprites(*engine));
    return engine;
}

std::unique_ptr<platform::Engine> MakeGameEngine(platform::EngineOptions options) {
    auto engine = std::make_unique<platform::Engine>(std::move(options));
    data::GameSprites::Register(Sprites(*engine));
    return engine;
}

void RunFor(platform::Engine& engine, double seconds, double dt) {
    // The small slack absorbs rounding: if 30 frames of 1/60 s sum to just under 0.5, no 31st
    // frame runs.
    const double end = engine.GetClock().Time() + seconds - 1e-9;
    while (engine.GetClock().Time() < end) {
        engine.Frame(dt);
    }
}

} // namespace cellkeep::test
