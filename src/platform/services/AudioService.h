#pragma once
#include <string_view>

namespace cellkeep::platform {

// Sound effects and music. Game code calls Play with a sound's name; the front end keeps the two
// switches in step with the stored "sound" and "music" keys and mixes once per frame (no threads).
//
// The names a real backend knows (SoundSynth::Names()): "shot", "hit", "slow_zap", "tesla", "buy",
// "merge", "coin", "heart_lost", "win", "lose", "click", "countdown", "countdown_go", "boss_warning".
// An unknown name plays nothing.
class AudioService {
public:
    virtual ~AudioService() = default;
    // Plays the sound once, mixed over whatever plays; nothing while sound is off.
    virtual void Play(std::string_view name) = 0;
    // Sound effects on or off; switching off lets the sounds already playing finish.
    virtual void SetSoundOn(bool on) = 0;
    // The music loop on or off (it fades rather than cuts).
    virtual void SetMusicOn(bool on) = 0;
    virtual bool SoundOn() const = 0;
    virtual bool MusicOn() const = 0;
};

} // namespace cellkeep::platform
