#pragma once
#include <memory>

#include "platform/core/Trace.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/AudioService.h"
#include "platform/services/HapticsService.h"
#include "platform/services/KeyValueStore.h"

namespace cellkeep::app {

// Decorators that report every use of a service to the trace, then pass it on.

// "store" lines: every write to the progress store.
class TracingStore : public platform::KeyValueStore {
public:
    TracingStore(std::unique_ptr<platform::KeyValueStore> inner, platform::Trace& trace)
        : inner(std::move(inner)), trace(trace) {}
    int32_t Read(const std::string& key, int32_t defaultValue) const override {
        return inner->Read(key, defaultValue);
    }
    void Write(const std::string& key, int32_t value) override;
    void Save() override { inner->Save(); }
    bool Contains(const std::string& key) const override { return inner->Contains(key); }
    void BeginGroup() override { inner->BeginGroup(); }
    void EndGroup() override { inner->EndGroup(); }

private:
    std::unique_ptr<platform::KeyValueStore> inner;
    platform::Trace& trace;
};

// "analytics" lines: name and parameters in the order reported.
class TracingAnalytics : public platform::AnalyticsService {
public:
    TracingAnalytics(std::unique_ptr<platform::AnalyticsService> inner, platform::Trace& trace)
        : inner(std::move(inner)), trace(trace) {}
    void Report(const std::string& name, platform::AnalyticsParameters parameters) override;
    void Send() override { inner->Send(); }

private:
    std::unique_ptr<platform::AnalyticsService> inner;
    platform::Trace& trace;
};

// "haptic" lines: a single pulse's milliseconds or a pattern.
class TracingHaptics : public platform::HapticsService {
public:
    TracingHaptics(std::unique_ptr<platform::HapticsService> inner, platform::Trace& trace)
        : inner(std::move(inner)), trace(trace) {}
    void Initialise() override { inner->Initialise(); }
    void Vibrate(int milliseconds) override;
    void VibratePattern(std::vector<int> offOnMilliseconds) override;
    void Update(double nowSeconds) override { inner->Update(nowSeconds); }

private:
    std::unique_ptr<platform::HapticsService> inner;
    platform::Trace& trace;
};

// "sound" lines: the name of every sound asked for, in the order asked. Whoever plays a sound honours
// the stored "sound" switch (the game's sounds, the front end's click); the device's own switch is not
// asked, as a window updates it from the store only now and then and a replay has no device.
class TracingAudio : public platform::AudioService {
public:
    TracingAudio(std::unique_ptr<platform::AudioService> inner, platform::Trace& trace)
        : inner(std::move(inner)), trace(trace) {}
    void Play(std::string_view name) override;
    void SetSoundOn(bool on) override { inner->SetSoundOn(on); }
    void SetMusicOn(bool on) override { inner->SetMusicOn(on); }
    bool SoundOn() const override { return inner->SoundOn(); }
    bool MusicOn() const override { return inner->MusicOn(); }

private:
    std::unique_ptr<platform::AudioService> inner;
    platform::Trace& trace;
};

} // namespace cellkeep::app
