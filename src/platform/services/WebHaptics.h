#pragma once
#include "platform/services/HapticsService.h"

namespace cellkeep::platform {

// Vibration in the browser through navigator.vibrate, where the device has it (phones; desktop
// browsers ignore it or lack it). The game decides whether to vibrate (its stored vibration switch);
// this backend only plays what it is asked. The browser plays patterns itself, so Update does nothing.
class WebHaptics : public HapticsService {
public:
    void Initialise() override;
    void Vibrate(int milliseconds) override;
    void VibratePattern(std::vector<int> offOnMilliseconds) override;
    void Update(double) override {}

    // True when the browser offers navigator.vibrate (as found by the last Initialise).
    bool HasDevice() const { return hasVibrate; }

private:
    bool hasVibrate = false;
    bool initialised = false;
};

} // namespace cellkeep::platform
