#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cellkeep::platform {

// The game's sounds, synthesised by code (no sound files): mono samples in [-1, 1] at a given rate.
// The same name and rate always give the same samples. Every sound starts and ends at silence (no
// click); the music loop ends where it starts, so it repeats seamlessly.
class SoundSynth {
public:
    static constexpr int MIN_SAMPLE_RATE = 8000;
    static constexpr int MAX_SAMPLE_RATE = 192000;

    // The effect names, in a fixed order.
    static const std::vector<std::string>& Names();
    // The samples of the named effect; empty for an unknown name or a rate outside
    // [MIN_SAMPLE_RATE, MAX_SAMPLE_RATE].
    static std::vector<float> Effect(std::string_view name, int sampleRate);
    // One period of the soft background music (a few bars), to be played in a loop; empty for a rate
    // outside the range.
    static std::vector<float> MusicLoop(int sampleRate);
    // The music loop's length in samples (0 for a rate outside the range), and a stretch of it from
    // sample first: the same samples as MusicLoop, so a player can synthesise the loop as it plays.
    // Samples past the loop's end are left as they are.
    static size_t MusicLoopLength(int sampleRate);
    static void RenderMusic(int sampleRate, size_t first, std::span<float> out);
};

} // namespace cellkeep::platform
