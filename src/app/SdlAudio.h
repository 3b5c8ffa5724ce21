#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/AudioService.h"

namespace cellkeep::app {

// Sounds and music through an SDL2 audio device. Samples are synthesised once at start-up
// (SoundSynth) and mixed on the frame loop's thread: Update, called once per frame, tops the device's
// queue up to a little ahead of playback, so no callback thread and no lock is involved. Without a
// device (none present, or SDL refuses) every call is silent and nothing fails.
class SdlAudio : public platform::AudioService {
public:
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr double QUEUE_SECONDS = 0.08; // mixed ahead of playback
    static constexpr int MAX_VOICES = 24;         // the oldest voice gives way beyond this
    static constexpr float MUSIC_GAIN = 0.35f;
    static constexpr float FADE_SECONDS = 0.5f; // the music's fade in and out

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
    std::map<std::string, std::vector<float>, std::less<>> effects;
    std::vector<float> music;
    size_t musicPosition = 0;
    float musicLevel = 0.0f; // the fade, in [0, 1]
    std::vector<Voice> voices;
    std::vector<float> mix;
    bool soundOn = true;
    bool musicOn = true;
};

} // namespace cellkeep::app
