#include "app/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/SoundSynth.h"

namespace cellkeep::app {

using platform::SoundSynth;

SdlAudio::SdlAudio() {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return;
        }
        startedSubsystem = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        return;
    }
    for (const std::string& name : SoundSynth::Names()) {
        effects.emplace(name, SoundSynth::Effect(name, SAMPLE_RATE));
    }
    music = SoundSynth::MusicLoop(SAMPLE_RATE);
    SDL_PauseAudioDevice(device, 0);
}

SdlAudio::~SdlAudio() {
    if (device) {
        SDL_CloseAudioDevice(device);
    }
    if (startedSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::Play(std::string_view name) {
    if (!device || !soundOn) {
        return;
    }
    auto found = effects.find(name);
    if (found == effects.end() || found->second.empty()) {
        return;
    }
    if (voices.size() >= size_t(MAX_VOICES)) {
        voices.erase(voices.begin());
    }
    voices.push_back({&found->second, 0});
}

void SdlAudio::SetPaused(bool paused) {
    if (device) {
        SDL_PauseAudioDevice(device, paused ? 1 : 0);
    }
}

void SdlAudio::Update() {
    if (!device) {
        return;
    }
    const size_t queued = SDL_GetQueuedAudioSize(device) / sizeof(float);
    const size_t target = size_t(QUEUE_SECONDS * SAMPLE_RATE);
    if (queued >= target) {
        return;
    }
    const size_t n = target - queued;
    mix.assign(n, 0.0f);
    const float fadeStep = 1.0f / (FADE_SECONDS * float(SAMPLE_RATE));
    for (size_t i = 0; i < n; ++i) {
        musicLevel = std::clamp(musicLevel + (musicOn ? fadeStep : -fadeStep), 0.0f, 1.0f);
        if (musicLevel > 0.0f && !music.empty()) {
            mix[i] += music[musicPosition] * MUSIC_GAIN * musicLevel;
        }
        if (!music.empty()) {
            musicPosition = (musicPosition + 1) % music.size();
        }
    }
    for (Voice& v : voices) {
        const size_t count = std::min(n, v.Samples->size() - v.Position);
        for (size_t i = 0; i < count; ++i) {
            mix[i] += (*v.Samples)[v.Position + i];
        }
        v.Position += count;
    }
    std::erase_if(voices, [](const Voice& v) { return v.Position >= v.Samples->size(); });
    // A soft limit keeps many overlapping sounds from clipping harshly.
    for (float& s : mix) {
        s = std::tanh(s);
    }
    SDL_QueueAudio(device, mix.data(), Uint32(n * sizeof(float)));
}

} // namespace cellkeep::app
