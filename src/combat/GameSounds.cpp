/*
 * Filters sound requests before they reach the audio service. One static record holds the sound
 * switch and a count per name; the first request of a new frame or engine resets it, and later
 * requests in that frame are counted against it.
 */
#include "combat/GameSounds.h"

#include "data/SaveDataManager.h"
#include "platform/core/Engine.h"
#include "platform/services/AudioService.h"

namespace cellkeep::combat {

GameSounds::Frame GameSounds::current;

void GameSounds::Play(platform::Engine& engine, std::string_view name) {
    const uint64_t frame = engine.GetClock().Frame();
    // The serial is compared too, because another engine can be at the same frame number.
    if (current.Engine != engine.Serial() || current.Number != frame) {
        current.Engine = engine.Serial();
        current.Number = frame;
        current.Copies.clear();
        // The switch is read once a frame: the settings can change it between frames only.
        current.SoundOn = data::SaveDataManager::Sound();
    }
    if (!current.SoundOn) {
        return;
    }
    int* copies = nullptr;
    for (auto& [playing, count] : current.Copies) {
        if (playing == name) {
            copies = &count;
            break;
        }
    }
    if (!copies) {
        // The pointer into the vector stays valid because nothing is added between here and the
        // increment.
        copies = &current.Copies.emplace_back(std::string(name), 0).second;
    }
    if (*copies >= MAX_COPIES_PER_FRAME) {
        return;
    }
    ++*copies;
    engine.Audio().Play(name);
}

} // namespace cellkeep::combat
