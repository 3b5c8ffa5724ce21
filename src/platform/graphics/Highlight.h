#pragma once
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/graphics/SpriteName.h"

namespace cellkeep::platform {

// A flat mark on the top of a mesh: a filled shape under a frame, both of one colour, laid across
// the top of the first MeshRenderer of its object or the object's children (over the mesh's extent in
// x and z). Data only: the front end draws it while it is lit and its object is shown. Whoever owns
// the object switches it and may change its look as play goes (the game lights a board cell under a
// dragged tower, and the cells it can merge with).
//
// Fields, as in data:
// - "Lit": drawn now; default false.
// - "Color": the colour of both parts; its alpha scales both opacities.
// - "FillAlpha", "FrameAlpha": opacity of the fill and of the frame, in [0, 1].
// - "Fill", "Frame": the sprites of the two parts, drawn 9-sliced when they have borders; null leaves
//   a part out.
class Highlight : public Component {
    CELLKEEP_REFLECTED(Highlight);

public:
    static constexpr const char* DEFAULT_FILL = "rounded_rect";
    static constexpr const char* DEFAULT_FRAME = "rounded_frame";

    bool Lit = false;
    Color Tint{1.0f, 1.0f, 1.0f, 1.0f};
    float FillAlpha = 0.3f;
    float FrameAlpha = 0.95f;
    SpriteName Fill{DEFAULT_FILL};
    SpriteName Frame{DEFAULT_FRAME};

    // Lights the mark with the colour and fill opacity given (the frame keeps its own).
    void Show(Color color, float fillAlpha);
    void Hide() { Lit = false; }
    // The colours to draw the two parts with: Color with its alpha times the part's opacity.
    Color FillColor() const { return {Tint.R, Tint.G, Tint.B, Tint.A * FillAlpha}; }
    Color FrameColor() const { return {Tint.R, Tint.G, Tint.B, Tint.A * FrameAlpha}; }
};

} // namespace cellkeep::platform
