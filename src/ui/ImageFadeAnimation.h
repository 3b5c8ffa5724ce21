#pragma once
#include "platform/core/Component.h"

namespace cellkeep::platform {
class Image;
}

namespace cellkeep::ui {

// Entrance effect: every time its object is shown, sets image's alpha to 0 (keeping its colour) and
// fades it to endValue over duration seconds.
class ImageFadeAnimation : public platform::Component {
    CELLKEEP_REFLECTED(ImageFadeAnimation);

public:
    void OnEnabled() override;

    platform::Ref<platform::Image> image;
    float duration = 0.0f; // seconds
    float endValue = 1.0f; // alpha in [0, 1]
};

} // namespace cellkeep::ui
