#pragma once
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/TweenTargets.h"
#include "platform/graphics/SpriteName.h"
#include "platform/widgets/RectTransform.h"

namespace cellkeep::platform {

// A picture filling its RectTransform: a code-drawn sprite (white, tinted by Color) or, with no sprite,
// a plain rectangle of Color. PreserveAspect fits the sprite inside the rectangle, centred, keeping its
// width / height. FillAmount in [0, 1] shows the left part of the picture (1 = all of it). A raycast
// target catches the pointer (and blocks what lies below it).
class Image : public Component, public AlphaTarget {
    CELLKEEP_REFLECTED(Image);

public:
    SpriteName Sprite;
    Color Tint;
    bool PreserveAspect = false;
    float FillAmount = 1.0f;
    bool RaycastTarget = true;

    void SetSprite(SpriteName sprite) { Sprite = std::move(sprite); }
    void SetColor(Color color) { Tint = color; }
    // The alpha of Color; setting it keeps red, green and blue.
    float GetAlpha() const override { return Tint.A; }
    void SetAlpha(float alpha) override;
    ObjectId TweenObjectId() const override;

    // The colour to draw with: Color, its alpha times the canvas groups' alpha, times the tint of a
    // button or toggle on the same object (dimmed when not usable).
    Color DrawColor() const;
    // Where the picture is drawn, in the object's local units (aspect and fill applied).
    UiRect DrawRect() const;
};

} // namespace cellkeep::platform
