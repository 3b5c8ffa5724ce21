#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/TweenTargets.h"
#include "platform/widgets/Alignment.h"

namespace cellkeep::platform {

// A text label drawn inside its RectTransform: UTF-8 text, font size in canvas units (the line
// height of the font's em), colour with alpha, alignment, and an optional outline (OutlineWidth canvas
// units around each glyph in the Outline colour; a transparent Outline or a width of 0 draws none) that
// keeps a label readable on any background. Overflowing text is drawn anyway.
class Text : public Component, public AlphaTarget {
    CELLKEEP_REFLECTED(Text);

public:
    float FontSize = 40.0f;
    Color Tint;
    Alignment Align = Alignment::MiddleCenter;
    bool Bold = false;
    bool RaycastTarget = true;
    Color Outline{0.0f, 0.0f, 0.0f, 0.0f};
    float OutlineWidth = 0.0f;

    const std::string& GetText() const { return content; }
    void SetText(std::string text) { content = std::move(text); }
    float GetAlpha() const override { return Tint.A; }
    void SetAlpha(float alpha) override;
    ObjectId TweenObjectId() const override;

    // Colour to draw with: Color with its alpha times the canvas groups' alpha.
    Color DrawColor() const;
    // The outline's colour to draw with, faded the same way; transparent when there is no outline.
    Color DrawOutlineColor() const;
    // The size the text needs in canvas units, from Measure.
    glm::vec2 PreferredSize() const;

    // Measures text at a font size (canvas units); a front end with real fonts replaces it. The default
    // is an estimate: 0.55 em per character (code point), lines 1.2 em high.
    static std::function<glm::vec2(std::string_view text, float fontSize, bool bold)> Measure;

private:
    std::string content;
};

} // namespace cellkeep::platform
