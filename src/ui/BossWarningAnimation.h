#pragma once
#include <glm/vec3.hpp>

#include "level/BossWarningView.h"
#include "platform/motion/SequenceHandle.h"

namespace cellkeep::platform {
class CanvasGroup;
class Image;
} // namespace cellkeep::platform

namespace cellkeep::ui {

// The warning that a boss has spawned: a blinking screen glow, a label that fades in and drifts along
// world X, and a boss icon; all fade out from 4.0 s and are hidden at 4.3 s. A call while a warning
// plays is dropped.
class BossWarningAnimation : public level::BossWarningView {
    CELLKEEP_REFLECTED(BossWarningAnimation);

public:
    static constexpr float MAIN_SECONDS = 4.0f;
    static constexpr float FADE_SECONDS = 0.3f;
    static constexpr float GLOW_LEAD_SECONDS = 0.5f;
    static constexpr float LABEL_DRIFT = 0.5f; // world units along X over MAIN_SECONDS

    void OnStart() override;
    void ShowAnimation() override;
    bool IsPlaying() const { return isAnimationPlaying; }

    // --- Scene data ---
    platform::Ref<platform::Image> screenGlowImage; // only its alpha is animated
    platform::Ref<platform::CanvasGroup> warningLabelGroup;
    platform::Ref<platform::CanvasGroup> bossIconGroup;

private:
    void ShowParts(bool shown);
    void Close();

    glm::vec3 startWarningLabelPosition{0.0f};
    bool isAnimationPlaying = false;
    platform::SequenceHandle fade;
};

} // namespace cellkeep::ui
