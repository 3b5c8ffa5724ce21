/*
 * Derives the colour and rectangle a picture is drawn with from the current fields, the canvas
 * groups and the other components on the object. Nothing is cached, so a changed tint, size or
 * usable state shows at the next query.
 */
#include "platform/widgets/Image.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/graphics/SpriteSystem.h"
#include "platform/widgets/CanvasGroup.h"
#include "platform/widgets/Selectable.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Image, Component) {
    type.Field("Sprite", &Image::Sprite);
    type.Field("Color", &Image::Tint);
    type.Field("PreserveAspect", &Image::PreserveAspect);
    type.Field("FillAmount", &Image::FillAmount);
    type.Field("RaycastTarget", &Image::RaycastTarget);
}

void Image::SetAlpha(float alpha) {
    Tint.A = std::clamp(alpha, 0.0f, 1.0f);
}

ObjectId Image::TweenObjectId() const {
    return Object().Id();
}

Color Image::DrawColor() const {
    Color c = Tint;
    c.A *= CanvasGroup::EffectiveAlpha(Object());
    if (const Selectable* s = Object().GetComponent<Selectable>()) {
        // Alphas multiply too: a tint alpha of 1 under a group alpha of 0.5, on a control dimmed
        // to 0.5, gives 0.25.
        const Color tint = s->CurrentTint();
        c = Color{c.R * tint.R, c.G * tint.G, c.B * tint.B, c.A * tint.A};
    }
    return c;
}

UiRect Image::DrawRect() const {
    const RectTransform* rect = Object().GetComponent<RectTransform>();
    UiRect r = rect ? rect->LocalRect() : UiRect{};
    if (PreserveAspect && !Sprite.Empty()) {
        const glm::vec2 size = r.Size();
        const float aspect = Sprite.Aspect(Sprites(GetEngine()));
        glm::vec2 fitted = size;
        // Aspect 1 in a 200 by 100 rectangle: 2 > 1, so the width shrinks to 100. The height test
        // avoids dividing by zero.
        if (size.y > 0 && size.x / size.y > aspect) {
            fitted.x = size.y * aspect;
        } else if (aspect > 0) {
            fitted.y = size.x / aspect;
        }
        const glm::vec2 c = r.Center();
        r = {c - 0.5f * fitted, c + 0.5f * fitted};
    }
    // Cut after the fit, so the fraction is of the fitted picture; the left edge stays put.
    r.Max.x = r.Min.x + (r.Max.x - r.Min.x) * std::clamp(FillAmount, 0.0f, 1.0f);
    return r;
}

} // namespace cellkeep::platform
