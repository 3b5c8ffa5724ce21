#pragma once
#include "platform/core/Component.h"

namespace cellkeep::level {

// What the waves ask of the boss warning overlay: play it, ignored while it plays.
class BossWarningView : public platform::Component {
    CELLKEEP_REFLECTED(BossWarningView);

public:
    virtual void ShowAnimation() = 0;
};

} // namespace cellkeep::level
