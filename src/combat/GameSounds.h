#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cellkeep::platform {
class Engine;
}

namespace cellkeep::combat {

// The game's sound effects, asked of the engine's audio service by name where their events are
// raised. Honours the stored sound switch, and lets at most MAX_COPIES_PER_FRAME copies of one sound
// start in a frame, so that a busy board does not roar. Calls happen in event order, so what the audio
// service receives (and the headless trace records) is the same in every run of the same input.
class GameSounds {
public:
    static constexpr int MAX_COPIES_PER_FRAME = 2;

    // The names: "shot", "hit", "slow_zap", "tesla", "buy", "merge", "heart_lost", "countdown",
    // "countdown_go", "boss_warning", "win", "lose" (and "click", played by the front ends).
    static void Play(platform::Engine& engine, std::string_view name);

private:
    // The copies started in the current frame of the engine that played last; the game runs one
    // engine at a time on one thread.
    struct Frame {
        uint64_t Engine = 0; // its serial
        uint64_t Number = 0;
        bool SoundOn = true;
        std::vector<std::pair<std::string, int>> Copies;
    };
    static Frame current;
};

} // namespace cellkeep::combat
