#pragma once

namespace cellkeep::platform {

// The frame pacing the game asks for and what the front end knows of the display. Game code sets the
// target frame rate and vertical sync count; the front end sets the refresh rate and applies the rest
// (swap interval = VSyncCount(); when that is 0 it waits out FrameLimitSeconds() per frame).
class DisplaySettings {
public:
    static constexpr int DEFAULT_REFRESH_RATE = 60;
    static constexpr int MAX_VSYNC_COUNT = 4;

    // Frames per second the game aims at when not synchronised; 0 or less means no limit.
    int TargetFrameRate() const { return targetFrameRate; }
    void SetTargetFrameRate(int framesPerSecond) { targetFrameRate = framesPerSecond; }

    // 0: frames not synchronised with the display; n: one frame every n display refreshes. Clamped to
    // [0, MAX_VSYNC_COUNT].
    int VSyncCount() const { return vSyncCount; }
    void SetVSyncCount(int count);

    // Refresh rate of the current display mode in Hz; DEFAULT_REFRESH_RATE until the front end knows
    // better, and when it reports 0 or less (unknown).
    int RefreshRate() const { return refreshRate; }
    void SetRefreshRate(int hertz) { refreshRate = hertz > 0 ? hertz : DEFAULT_REFRESH_RATE; }

    // True in a build without NDEBUG.
    static constexpr bool IsDebugBuild() {
#ifdef NDEBUG
        return false;
#else
        return true;
#endif
    }

    // Shortest time a frame should take by the target frame rate, in seconds: 0 when vertical sync
    // paces the frames or there is no target.
    double FrameLimitSeconds() const;

private:
    int targetFrameRate = 0;
    int vSyncCount = 1;
    int refreshRate = DEFAULT_REFRESH_RATE;
};

} // namespace cellkeep::platform
