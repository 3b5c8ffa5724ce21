#include "app/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "app/StderrCapture.h"
#include "platform/services/SoundSynth.h"

namespace cellkeep::app {

using platform::SoundSynth;

SdlAudio::SdlAudio() {
    // ALSA and the other back ends report every device they fail to find; a game without a sound
    // device plays silently, so their lines are never shown.
    StderrCapture probes;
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
    music.assign(SoundSynth::MusicLoopLength(SAMPLE_RATE), 0.0f);
    musicStretchReady.assign((music.size() + MUSIC_STRETCH - 1) / MUSIC_STRETCH, false);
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
    const std::vector<float>& samples = EffectSamples(name);
    if (samples.empty()) {
        return;
    }
    if (voices.size() >= size_t(MAX_VOICES)) {
        voices.erase(voices.begin());
    }
    voices.push_back({&samples, 0});
}

const std::vector<float>& SdlAudio::EffectSamples(std::string_view name) {
    auto found = effects.find(name);
    if (found == effects.end()) {
        // Unknown names are remembered as silence, so they cost nothing the next time either. Map
        // nodes never move: the voices' pointers stay valid as effects are added.
        found = effects.emplace(std::string(name), SoundSynth::Effect(name, SAMPLE_RATE)).first;
    }
    return found->second;
}

void SdlAudio::SynthesiseMusic(size_t first, size_t count) {
    if (music.empty()) {
        return;
    }
    for (size_t done = 0; done < count;) {
        const size_t at = (first + done) % music.size();
        const size_t stretch = at / MUSIC_STRETCH;
        if (!musicStretchReady[stretch]) {
            const size_t begin = stretch * MUSIC_STRETCH;
            const size_t length = std::min(MUSIC_STRETCH, music.size() - begin);
            SoundSynth::RenderMusic(SAMPLE_RATE, begin, std::span<float>(music.data() + begin, length));
            musicStretchReady[stretch] = true;
        }
        // On to the start of the next stretch (the last one may be short).
        const size_t end = std::min((stretch + 1) * MUSIC_STRETCH, music.size());
        done += std::min(count - done, end - at);
    }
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
    // 80 ms at 44100 Hz is 3528 samples; with 3000 still queued, n is 528.
    const size_t target = size_t(QUEUE_SECONDS * SAMPLE_RATE);
    if (queued >= target) {
        return;
    }
    const size_t n = target - queued;
    mix.assign(n, 0.0f);
    // Also while the fade-out runs: the music is still heard until the level reaches 0.
    if (musicOn || musicLevel > 0.0f) {
        SynthesiseMusic(musicPosition, n);
    }
    // A full fade takes 0.5 * 44100 = 22050 samples, however they are split over the calls.
    const float fadeStep = 1.0f / (FADE_SECONDS * float(SAMPLE_RATE));
    for (size_t i = 0; i < n; ++i) {
        musicLevel = std::clamp(musicLevel + (musicOn ? fadeStep : -fadeStep), 0.0f, 1.0f);
        if (musicLevel > 0.0f && !music.empty()) {
            mix[i] += music[musicPosition] * MUSIC_GAIN * musicLevel;
        }
        if (!music.empty()) {
            // Moves on even while the music is silent, so switching it on joins the loop further
            // along, not where it faded out.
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
