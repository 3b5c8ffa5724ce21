#pragma once
#include "platform/core/Component.h"

namespace cellkeep::level {

// What the level controller asks of the tutorial.
class TutorialView : public platform::Component {
    CELLKEEP_REFLECTED(TutorialView);

public:
    virtual void ShowTutorial() = 0;
    virtual void ShowExitTutorial() = 0;
};

} // namespace cellkeep::level
