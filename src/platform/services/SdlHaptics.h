#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/services/HapticSchedule.h"
#include "platform/services/HapticsService.h"

namespace cellkeep::platform {

// Vibration through SDL2: the rumble of the first connected game controller that has one, otherwise
// the first haptic device with rumble, otherwise nothing. Never blocks; pattern segments are started
// from Update, so each plays in full up to one frame late.
class SdlHaptics : public HapticsService {
public:
    SdlHaptics();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    // Starts SDL's game controller and haptic subsystems on first use; keeps an attached device,
    // otherwise looks for one.
    void Initialise() override;
    void Vibrate(int milliseconds) override;
    void VibratePattern(std::vector<int> offOnMilliseconds) override;
    void Update(double nowSeconds) override;

    bool HasDevice() const;
    // The device's name as SDL reports it; empty without a device.
    const std::string& DeviceName() const { return deviceName; }

private:
    struct Device;

    void Play(int milliseconds);
    void CloseDevice();

    std::unique_ptr<Device> device;
    std::string deviceName;
    bool controllersStarted = false;
    bool hapticStarted = false;
    double now = 0.0;
    HapticSchedule schedule;
};

} // namespace cellkeep::platform
