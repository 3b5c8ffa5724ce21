#include "ui/ImageFadeAnimation.h"

#include "platform/Engine.h"
#include "platform/Image.h"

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
    i->SetAlpha(0.0f);
    GetEngine().Tweens().Fade(*i, endValue, duration);
}

} // namespace cellkeep::ui
