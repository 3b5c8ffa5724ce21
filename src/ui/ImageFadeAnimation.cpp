/*
 * OnEnabled resets the image and hands a single alpha tween to the engine's TweenEngine, keeping
 * no handle to it; without an image it does nothing.
 */
#include "ui/ImageFadeAnimation.h"

#include "platform/core/Engine.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/Image.h"

namespace cellkeep::ui {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(ImageFadeAnimation, Component) {
    type.Field("image", &ImageFadeAnimation::image);
    type.Field("duration", &ImageFadeAnimation::duration);
    type.Field("endValue", &ImageFadeAnimation::endValue);
}

void ImageFadeAnimation::OnEnabled() {
    Image* i = image.Get();
    if (!i) {
        return;
    }
    // Set before the fade starts, so each showing begins invisible.
    i->SetAlpha(0.0f);
    Tweens(GetEngine()).Fade(*i, endValue, duration);
}

} // namespace cellkeep::ui
