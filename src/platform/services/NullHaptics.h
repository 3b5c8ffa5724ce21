#pragma once
#include "platform/services/HapticsService.h"

namespace cellkeep::platform {

// No vibration at all: headless runs and machines without a device.
class NullHaptics : public HapticsService {
public:
    void Initialise() override {}
    void Vibrate(int) override {}
    void VibratePattern(std::vector<int>) override {}
    void Update(double) override {}
};

} // namespace cellkeep::platform
