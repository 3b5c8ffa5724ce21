/*
 * Supplies a label's drawing colours and the size its text needs. Sizes come from the replaceable
 * Measure function, which starts out as the rough estimate below and ignores boldness.
 */
#include "platform/widgets/Text.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/widgets/CanvasGroup.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Text, Component) {
    type.Field("Text", &Text::content);
    type.Field("FontSize", &Text::FontSize);
    type.Field("Color", &Text::Tint);
    type.Field("Alignment", &Text::Align);
    type.Field("Bold", &Text::Bold);
    type.Field("RaycastTarget", &Text::RaycastTarget);
    type.Field("Outline", &Text::Outline);
    type.Field("OutlineWidth", &Text::OutlineWidth);
}

namespace {
// "ab\ncde" at size 40 has a longest line of 3 and 2 lines, giving 66 by 96. Empty text still
// counts one line, so it is 0 by 48.
glm::vec2 EstimateSize(std::string_view text, float fontSize, bool) {
    size_t longest = 0, current = 0, lines = 1;
    for (unsigned char ch : text) {
        if (ch == '\n') {
            longest = std::max(longest, current);
            current = 0;
            ++lines;
        } else if ((ch & 0xC0) != 0x80) { // count code points, not continuation bytes
            ++current;
        }
    }
    // The last line has no newline after it to trigger the comparison in the loop.
    longest = std::max(longest, current);
    return {0.55f * fontSize * float(longest), 1.2f * fontSize * float(lines)};
}
} // namespace

std::function<glm::vec2(std::string_view, float, bool)> Text::Measure = EstimateSize;

void Text::SetAlpha(float alpha) {
    Tint.A = std::clamp(alpha, 0.0f, 1.0f);
}

ObjectId Text::TweenObjectId() const {
    return Object().Id();
}

Color Text::DrawColor() const {
    Color c = Tint;
    c.A *= CanvasGroup::EffectiveAlpha(Object());
    return c;
}

Color Text::DrawOutlineColor() const {
    if (OutlineWidth <= 0.0f) {
        return Color{0.0f, 0.0f, 0.0f, 0.0f};
    }
    // The outline fades with the text itself (a damage number fading out takes its outline along).
    Color c = Outline;
    // Three alphas multiply: outline 0.8, text 0.5 and group 0.5 give 0.2.
    c.A *= Tint.A * CanvasGroup::EffectiveAlpha(Object());
    return c;
}

glm::vec2 Text::PreferredSize() const {
    // Calling an empty std::function throws, so without a measurer the size is zero.
    return Measure ? Measure(content, FontSize, Bold) : glm::vec2(0.0f);
}

} // namespace cellkeep::platform
