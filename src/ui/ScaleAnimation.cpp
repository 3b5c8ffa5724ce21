/*
 * Loads easing curves from their names in data and, each time the component is enabled, starts a
 * tween that uses the loaded curve and duration.
 */
#include "ui/ScaleAnimation.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/motion/TweenSystem.h"

namespace cellkeep::platform {

void FieldCodec<Ease>::Read(const Json& j, Ease& value, LoadContext& c) {
    std::optional<Ease> found;
    if (j.is_string()) {
        found = TryEaseFromName(j.get<std::string>());
    }
    // A value that is not a string leaves found empty as well, so a wrong type and an unknown name
    // get the same message.
    if (!found) {
        std::string list;
        for (std::string_view name : EaseNames()) {
            list += (list.empty() ? "" : ", ") + std::string(name);
        }
        c.Expected("an easing curve, one of " + list, j);
    }
    value = *found;
}

} // namespace cellkeep::platform

namespace cellkeep::ui {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(ScaleAnimation, Component) {
    type.Field("duration", &ScaleAnimation::duration);
    type.Field("ease", &ScaleAnimation::ease);
    type.Field("isFromZero", &ScaleAnimation::isFromZero);
}

void ScaleAnimation::OnEnabled() {
    // Zero must be set before the tween below, which grows the object from there.
    if (isFromZero) {
        GetTransform().SetLocalScale(glm::vec3(0.0f));
    }
    Tweens(GetEngine()).Scale(GetTransform(), 1.0f, duration).SetEase(ease);
}

} // namespace cellkeep::ui
