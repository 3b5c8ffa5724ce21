#pragma once
#include "platform/services/AudioService.h"

namespace cellkeep::platform {

// Silence: headless runs and machines without an audio device. Keeps the switches so that what the
// game set reads back.
class NullAudio : public AudioService {
public:
    void Play(std::string_view) override {}
    void SetSoundOn(bool on) override { soundOn = on; }
    void SetMusicOn(bool on) override { musicOn = on; }
    bool SoundOn() const override { return soundOn; }
    bool MusicOn() const override { return musicOn; }

private:
    bool soundOn = true;
    bool musicOn = true;
};

} // namespace cellkeep::platform
