#pragma once
#include <cstdint>

namespace cellkeep::platform {

// Game time: seconds of scaled time since the run started. Inside a fixed step Time() reads that
// step's time and DeltaTime() the fixed step's length; inside a frame, the frame's time and duration.
class GameClock {
public:
    static constexpr double FIXED_STEP = 1.0 / 50.0;

    double Time() const { return inFixedStep ? fixedTime : frameTime; }
    float DeltaTime() const { return float(inFixedStep ? FIXED_STEP : frameDelta); }
    double FixedDeltaTime() const { return FIXED_STEP; }
    // Factor applied to real frame time; 0 pauses the game.
    double TimeScale() const { return timeScale; }
    void SetTimeScale(double scale) { timeScale = scale < 0 ? 0 : scale; }
    // Unscaled seconds of frames run.
    double RealTime() const { return realTime; }
    uint64_t Frame() const { return frame; }
    bool InFixedStep() const { return inFixedStep; }

private:
    friend class Engine;
    double frameTime = 0;
    double frameDelta = 0;
    double fixedTime = 0;
    double realTime = 0;
    double timeScale = 1;
    uint64_t frame = 0;
    bool inFixedStep = false;
};

} // namespace cellkeep::platform
