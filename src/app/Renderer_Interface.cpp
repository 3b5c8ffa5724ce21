// Interface drawing: canvases' images (plain, 9-sliced, filled) and texts, as quads.
#include <algorithm>

#include "app/Renderer.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"

namespace cellkeep::app {

using namespace platform;

namespace {
// A 9-sliced sprite keeps its corners as large as if the whole sprite were this many units tall.
constexpr float SLICE_REFERENCE_UNITS = 160.0f;
// An outline OutlineWidth units wide reaches this many widths from the glyph's edge: a round growth of
// the glyph as heavy as the square one of copies offset diagonally by the width.
constexpr float OUTLINE_SPREAD = 1.2f;
// The lowest field value an outline's edge is put at: the field is 0 (no distance left) beyond the
// glyph's padding, so a wider outline is drawn as wide as the padding allows.
constexpr float OUTLINE_MIN_EDGE = 0.04f;

glm::vec4 ToVec(const Color& c) {
    return {c.R, c.G, c.B, c.A};
}
} // namespace

void Renderer::AddQuad(const glm::mat4& world, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                       glm::vec4 color, float mode) {
    auto at = [&](float x, float y) { return glm::vec3(world * glm::vec4(x, y, 0.0f, 1.0f)); };
    // y grows upward in local units and downward in the atlases.
    quads.push_back({at(min.x, min.y), {uvMin.x, uvMax.y}, color, mode});
    quads.push_back({at(max.x, min.y), {uvMax.x, uvMax.y}, color, mode});
    quads.push_back({at(max.x, max.y), {uvMax.x, uvMin.y}, color, mode});
    quads.push_back({at(min.x, max.y), {uvMin.x, uvMin.y}, color, mode});
}

void Renderer::AddSprite(const AtlasSprite& sprite, const UiRect& rect, const glm::mat4& world,
                         glm::vec4 color, float fill) {
    if (color.a <= 0.0f || rect.Size().x <= 0.0f || rect.Size().y <= 0.0f) {
        return;
    }
    if (!sprite.Sliced()) {
        glm::vec2 uvMax = sprite.UvMax;
        uvMax.x = sprite.UvMin.x + (sprite.UvMax.x - sprite.UvMin.x) * std::clamp(fill, 0.0f, 1.0f);
        // A plain rectangle needs no texture.
        const float mode = &sprite == &sprites.White() ? QUAD_SOLID : QUAD_SPRITE;
        AddQuad(world, rect.Min, rect.Max, sprite.UvMin, uvMax, color, mode);
        return;
    }
    // Insets in local units, shrunk together when the rectangle is smaller than the corners.
    const float unitsPerPixel = SLICE_REFERENCE_UNITS / float(std::max(sprite.Pixels.y, 1));
    float left = float(sprite.Border.Left) * unitsPerPixel,
          right = float(sprite.Border.Right) * unitsPerPixel;
    float top = float(sprite.Border.Top) * unitsPerPixel,
          bottom = float(sprite.Border.Bottom) * unitsPerPixel;
    const glm::vec2 size = rect.Size();
    const float shrink =
        std::min({1.0f, size.x / std::max(left + right, 1e-6f), size.y / std::max(top + bottom, 1e-6f)});
    left *= shrink, right *= shrink, top *= shrink, bottom *= shrink;
    const float xs[4] = {rect.Min.x, rect.Min.x + left, rect.Max.x - right, rect.Max.x};
    const float ys[4] = {rect.Min.y, rect.Min.y + bottom, rect.Max.y - top, rect.Max.y};
    const glm::vec2 texel = (sprite.UvMax - sprite.UvMin) / glm::vec2(sprite.Pixels);
    // Per column (row) the texture range it samples: the corners their borders; the stretched middle
    // the one centre line of the picture. A middle squeezed into a few pixels would otherwise pick a
    // far mip level, whose blur spreads the edge into the transparent margin: stubs beside the frame.
    const float uMid = 0.5f * (sprite.UvMin.x + sprite.UvMax.x),
                vMid = 0.5f * (sprite.UvMin.y + sprite.UvMax.y);
    const float us[3][2] = {{sprite.UvMin.x, sprite.UvMin.x + texel.x * float(sprite.Border.Left)},
                            {uMid, uMid},
                            {sprite.UvMax.x - texel.x * float(sprite.Border.Right), sprite.UvMax.x}};
    // v runs downward: the bottom row of the rectangle samples the bottom of the picture.
    const float vs[3][2] = {{sprite.UvMax.y, sprite.UvMax.y - texel.y * float(sprite.Border.Bottom)},
                            {vMid, vMid},
                            {sprite.UvMin.y + texel.y * float(sprite.Border.Top), sprite.UvMin.y}};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f) {
                continue;
            }
            AddQuad(world, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i][0], vs[j][1]}, {us[i][1], vs[j][0]},
                    color, QUAD_SPRITE);
        }
    }
}

void Renderer::AddImage(SceneObject& object, const glm::mat4& world) {
    const Image* image = object.GetComponent<Image>();
    if (!image) {
        return;
    }
    const Color color = image->DrawColor();
    if (color.A <= 0.0f) {
        return;
    }
    const AtlasSprite* sprite = image->Sprite.Empty() ? &sprites.White() : sprites.Get(image->Sprite.Value);
    if (!sprite) {
        sprite = &sprites.White();
    }
    const UiRect rect = image->DrawRect();
    // DrawRect already cut the rectangle to the fill; the picture is cut to match.
    AddSprite(*sprite, rect, world, ToVec(color), image->FillAmount);
}

void Renderer::AddGlyphs(std::string_view text, const UiRect& rect, float fontSize, bool bold,
                         Alignment align, const glm::mat4& world, glm::vec4 color, glm::vec4 outline,
                         float outlineWidth) {
    if (text.empty() || color.a <= 0.0f || fontSize <= 0.0f) {
        return;
    }
    glyphScratch.clear();
    fonts.Layout(text, fontSize, bold, align, rect, glyphScratch);
    if (outline.a > 0.0f && outlineWidth > 0.0f) {
        // The outline comes from the glyph's own distance field, in the same quad: one quad per glyph
        // whatever the outline (a software rasteriser pays for every quad it covers a pixel with).
        const float reach = OUTLINE_SPREAD * outlineWidth / fontSize * FontAtlas::FIELD_PER_EM;
        const float edge = 0.5f - std::min(reach, 0.5f - OUTLINE_MIN_EDGE);
        for (const GlyphQuad& g : glyphScratch) {
            AddQuad(world, g.Min, g.Max, g.UvMin, g.UvMax, color, QUAD_OUTLINED_GLYPH);
            for (size_t k = quads.size() - 4; k < quads.size(); ++k) {
                quads[k].Outline = outline;
                quads[k].OutlineEdge = edge;
            }
        }
        return;
    }
    for (const GlyphQuad& g : glyphScratch) {
        AddQuad(world, g.Min, g.Max, g.UvMin, g.UvMax, color, QUAD_GLYPH);
    }
}

void Renderer::AddText(SceneObject& object, const glm::mat4& world) {
    const Text* text = object.GetComponent<Text>();
    if (!text) {
        return;
    }
    const RectTransform* rect = object.GetComponent<RectTransform>();
    AddGlyphs(text->GetText(), rect ? rect->LocalRect() : UiRect{}, text->FontSize, text->Bold, text->Align,
              world, ToVec(text->DrawColor()), ToVec(text->DrawOutlineColor()), text->OutlineWidth);
}

void Renderer::AddCanvas(Canvas& canvas) {
    drawOrder.clear();
    canvas.CollectDrawOrder(drawOrder);
    for (SceneObject* object : drawOrder) {
        const glm::mat4 world = object->GetTransform().WorldMatrix();
        AddImage(*object, world);
        AddText(*object, world);
    }
}

} // namespace cellkeep::app
