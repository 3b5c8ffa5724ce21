/*
 * Binds the mark's look to its data names and lights it with a new colour and fill.
 */
#include "platform/graphics/Highlight.h"

#include <algorithm>

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Highlight, Component) {
    type.Field("Lit", &Highlight::Lit);
    type.Field("Color", &Highlight::Tint);
    type.Field("FillAlpha", &Highlight::FillAlpha);
    type.Field("FrameAlpha", &Highlight::FrameAlpha);
    type.Field("Fill", &Highlight::Fill);
    type.Field("Frame", &Highlight::Frame);
}

// A fill opacity outside the range is clamped, so 1.4 is stored as 1.
void Highlight::Show(Color color, float fillAlpha) {
    Lit = true;
    Tint = color;
    FillAlpha = std::clamp(fillAlpha, 0.0f, 1.0f);
}

} // namespace cellkeep::platform
