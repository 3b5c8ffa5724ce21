#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/AudioService.h"

namespace cellkeep::app {

// Sounds and music through an SDL2 audio device. Samples are synthesised (SoundSynth) on first use,
// not at start-up: an effect when it is first played, the music loop a stretch at a time just ahead of
// playback, so the first frame waits for none of it. Mixing runs on the frame loop's thread: Update,
// called once per frame, tops the device's queue up to a little ahead of playback, so no callback
// thread and no lock is involved. Without a device (none present, or SDL refuses) every call is silent
// and nothing fails.
class SdlAudio : public platform::AudioService {
public:
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr double QUEUE_SECONDS = 0.08; // mixed ahead of playback
    static constexpr int MAX_VOICES = 24;         // the oldest voice gives way beyond this
    static constexpr float MUSIC_GAIN = 0.35f;
    static constexpr float FADE_SECONDS = 0.5f;   // the music's fade in and out
    static constexpr size_t MUSIC_STRETCH = 4096; // samples of music synthesised at a time

    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool HasDevice() const { return device != 0; }
    void Play(std::string_view name) override;
    void SetSoundOn(bool on) override { soundOn = on; }
    void SetMusicOn(bool on) override { musicOn = on; }
    bool SoundOn() const override { return soundOn; }
    bool MusicOn() const override { return musicOn; }
    // Pauses the device (the game paused or the window hidden) or resumes it.
    void SetPaused(bool paused);
    // Mixes what the queue needs; once per frame.
    void Update();

private:
    struct Voice {
        const std::vector<float>* Samples;
        size_t Position;
    };
    uint32_t device = 0;
    bool startedSubsystem = false;
    // The samples of an effect, synthesised when it is first played.
    const std::vector<float>& EffectSamples(std::string_view name);
    // Makes sure the music's samples [first, first + count) (wrapping round the loop) are synthesised.
    void SynthesiseMusic(size_t first, size_t count);

    std::map<std::string, std::vector<float>, std::less<>> effects;
    std::vector<float> music;            // the whole loop, filled a stretch at a time
    std::vector<bool> musicStretchReady; // by stretch of MUSIC_STRETCH samples
    size_t musicPosition = 0;
    float musicLevel = 0.0f; // the fade, in [0, 1]
    std::vector<Voice> voices;
    std::vector<float> mix;
    bool soundOn = true;
    bool musicOn = true;
};

} // namespace cellkeep::app
