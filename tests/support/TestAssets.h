#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Engine.h"

namespace cellkeep::test {

// A temporary asset folder that tests fill with JSON files; removed with the object.
class TestAssets {
public:
    TestAssets();
    ~TestAssets();
    TestAssets(const TestAssets&) = delete;
    TestAssets& operator=(const TestAssets&) = delete;

    // Writes text to <folder>/<relativePath>, creating folders.
    void Write(const std::string& relativePath, const std::string& text) const;
    const std::filesystem::path& Folder() const { return folder; }
    // An engine reading only this folder (no built-in assets), with an in-memory store.
    std::unique_ptr<platform::Engine> MakeEngine(uint64_t seed = 1) const;
    // The same engine with the game's sprites registered, for data that names them.
    std::unique_ptr<platform::Engine> MakeGameEngine(uint64_t seed = 1) const;

private:
    std::filesystem::path folder;
};

// An engine made as the game makes its own: the given options, the game's sprites registered before
// any data loads. For tests that load the shipped data (no asset roots: the source assets).
std::unique_ptr<platform::Engine> MakeGameEngine(platform::EngineOptions options = {});

// Runs frames of dt seconds until at least seconds of game time have passed.
void RunFor(platform::Engine& engine, double seconds, double dt = 1.0 / 60.0);

} // namespace cellkeep::test
