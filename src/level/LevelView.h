#pragma once
#include <cstdint>

#include "platform/core/Component.h"

namespace cellkeep::platform {
class Text;
}

namespace cellkeep::level {

// What the level controller asks of the level interface. The interface component (one per level
// scene) implements it; the controller holds it through this view so that the level layer does not
// depend on the interface layer above it.
class LevelView : public platform::Component {
    CELLKEEP_REFLECTED(LevelView);

public:
    // The pre-play countdown label.
    virtual platform::Text* PrePlayTimerText() = 0;
    virtual void ShowTipBuy() = 0;
    virtual void HideTipBuy() = 0;
    // The win screen: stars for score, then the reward score × moneyPerScore counted up.
    virtual void SetFinishScore(int32_t score, int32_t moneyPerScore) = 0;
    virtual void HideNextLevelButton() = 0;
    // Shows the start-wave button.
    virtual void StartWaveButtonActive() = 0;
};

} // namespace cellkeep::level
