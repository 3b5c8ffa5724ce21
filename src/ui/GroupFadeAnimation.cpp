/*
 * OnEnabled starts one alpha tween on the engine's TweenEngine and keeps no handle to it, so the
 * fade runs on without this component.
 */
#include "ui/GroupFadeAnimation.h"

#include "platform/core/Engine.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/CanvasGroup.h"

namespace cellkeep::ui {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(GroupFadeAnimation, Component) {
    type.Field("group", &GroupFadeAnimation::group);
    type.Field("duration", &GroupFadeAnimation::duration);
    type.Field("endValue", &GroupFadeAnimation::endValue);
    type.Field("isFromZero", &GroupFadeAnimation::isFromZero);
}

void GroupFadeAnimation::OnEnabled() {
    CanvasGroup* g = group.Get();
    if (!g) {
        return;
    }
    // The alpha is set before the tween is made, so that the tween starts from 0.
    if (isFromZero) {
        g->SetAlpha(0.0f);
    }
    Tweens(GetEngine()).Fade(*g, endValue, duration);
}

} // namespace cellkeep::ui
