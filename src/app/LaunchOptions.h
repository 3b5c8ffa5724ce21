#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace cellkeep::app {

// What the command line asked for. Parse errors carry a one-line message.
struct LaunchOptions {
    bool Headless = false;
    bool CheckData = false;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> AssetDirs;
    std::optional<std::string> DataDir;
    bool MemoryStore = false;
    uint64_t Seed = 1;
    bool SeedGiven = false; // --seed was given (it then wins over a recording's seed)
    double Dt = 1.0 / 60.0;
    bool DtGiven = false; // --dt was given (it then wins over a recording's frame time)
    std::optional<std::string> ScenarioFile;
    std::optional<std::string> TraceFile; // "-" is standard output
    // Every mode that plays: write the run as a scenario that replays it (see RunRecorder).
    std::optional<std::string> RecordFile;
    // Headless: replay a recording and compare its trace and final snapshot with the recorded ones.
    std::optional<std::string> ReplayCheckFile;
    std::optional<int64_t> Frames;
    std::optional<std::string> Scene;
    glm::ivec2 Screen{1080, 1920};
    bool ScreenGiven = false; // --screen was given (the window's size; its default is 540x960)
    // Windowed modes: draw the run's frames and write the last one as a PNG; or draw a generated
    // scene for N frames and print frame times.
    std::optional<std::string> ScreenshotFile;
    std::optional<int64_t> BenchFrames;
    // Windowed modes: how the world's edges are smoothed: auto, off, filter or multisample.
    std::string Antialias = "auto";
    // Headless only: a bot plays the campaign from the menu (strategy by name; levels A to B, counted
    // from 1; B unset means to the end of the level list).
    bool Autoplay = false;
    std::string Strategy = "good";
    int32_t FirstLevel = 1;
    std::optional<int32_t> LastLevel;
    bool StrategyGiven = false; // --strategy or --levels was given (they need --autoplay)
    bool LevelsGiven = false;

    // Parses argv; returns the error message on bad arguments.
    static std::optional<std::string> Parse(int argc, const char* const* argv, LaunchOptions& out);
    static const char* Usage();
};

} // namespace cellkeep::app
