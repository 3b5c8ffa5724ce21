#pragma once
#include <cmath>
#include <cstdint>

namespace cellkeep::platform {

// Game time: seconds of scaled time since the run started. Inside a fixed step Time() reads that
// step's time and DeltaTime() the fixed step's length; inside a frame, the frame's time and duration.
//
// A frame of the host (Engine::Frame, one a drawn picture) runs one or more steps. At a whole time
// scale N (1 to MAX_STEPS_PER_FRAME) it runs N steps, each as long as the frame's real time and each a
// whole frame of the frame order but for the input (read once, before the first) and the drawing (once,
// after the last): so the game plays the same at every whole speed, only N times as fast. Any other
// scale (a fraction, a scale above MAX_STEPS_PER_FRAME) runs one step of the real time times the scale;
// 0 pauses (one step of no game time). Frame() counts steps, so the frame numbers of the trace, the
// routines' one-frame waits and everything else that counts frames are the same at every whole speed.
class GameClock {
public:
    static constexpr double FIXED_STEP = 1.0 / 50.0;
    // The largest whole time scale that runs as steps of the frame's length.
    static constexpr int MAX_STEPS_PER_FRAME = 16;

    double Time() const { return inFixedStep ? fixedTime : frameTime; }
    float DeltaTime() const { return float(inFixedStep ? FIXED_STEP : frameDelta); }
    double FixedDeltaTime() const { return FIXED_STEP; }
    // Factor applied to real frame time; 0 pauses the game. A change made inside a frame counts from
    // the step that follows, and ends a frame of several steps after the step it was made in when the
    // new scale asks for no more steps than the frame has run (after a step that loaded a scene, the
    // frame runs one more: the new scene's first).
    double TimeScale() const { return timeScale; }
    void SetTimeScale(double scale) { timeScale = scale < 0 ? 0 : scale; }
    // The number of steps of the frame's length a frame runs at scale: N for a whole N from 1 to
    // MAX_STEPS_PER_FRAME, 0 for any other scale (one step of the scaled length).
    static int WholeSteps(double scale) {
        return scale >= 1 && scale <= MAX_STEPS_PER_FRAME && scale == std::floor(scale) ? int(scale) : 0;
    }
    // Unscaled seconds of frames run.
    double RealTime() const { return realTime; }
    // Steps run so far (the number of the current one inside a step).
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
