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

private:
    std::filesystem::path folder;
};

// Runs frames of dt seconds until at least seconds of game time have passed.
void RunFor(platform::Engine& engine, double seconds, double dt = 1.0 / 60.0);

} // namespace cellkeep::test
