#include "app/GlyphField.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <stb/stb_truetype.h>

namespace cellkeep::app {

namespace {

// Largest distance, in pixels, between a curve and the segments that stand for it.
constexpr float FLATNESS = 0.02f;

struct Segment {
    glm::vec2 A, B;
};

// A quadratic (one control point) or cubic (two) curve from `from` to `to` as segments; the count
// bounds the chord's distance from the curve by its second derivative.
void Flatten(glm::vec2 from, glm::vec2 c1, glm::vec2 c2, glm::vec2 to, bool cubic,
             std::vector<Segment>& out) {
    const float bend =
        cubic ? 0.75f * std::max(glm::length(from - 2.0f * c1 + c2), glm::length(c1 - 2.0f * c2 + to))
              : 0.25f * glm::length(from - 2.0f * c1 + to);
    const int steps = std::clamp(int(std::ceil(std::sqrt(bend / FLATNESS))), 1, 64);
    glm::vec2 last = from;
    for (int i = 1; i <= steps; ++i) {
        const float t = float(i) / float(steps), u = 1.0f - t;
        const glm::vec2 p =
            i == steps ? to
            : cubic    ? u * u * u * from + 3.0f * u * u * t * c1 + 3.0f * u * t * t * c2 + t * t * t * to
                       : u * u * from + 2.0f * u * t * c1 + t * t * to;
        out.push_back({last, p});
        last = p;
    }
}

float SquaredDistance(glm::vec2 p, const Segment& s) {
    const glm::vec2 along = s.B - s.A, toP = p - s.A;
    const float length2 = glm::dot(along, along);
    const float t = length2 > 0.0f ? std::clamp(glm::dot(toP, along) / length2, 0.0f, 1.0f) : 0.0f;
    const glm::vec2 off = toP - t * along;
    return glm::dot(off, off);
}

struct Crossing {
    int Row;
    float X;
    int Direction; // +1 where the outline goes down the image, -1 up
    bool operator<(const Crossing& other) const { return Row != other.Row ? Row < other.Row : X < other.X; }
};

} // namespace

GlyphField GlyphField::Make(const stbtt_fontinfo& font, float scale, int codepoint, int padding,
                            uint8_t onEdge, float pixelDistScale) {
    GlyphField field;
    if (scale == 0.0f || pixelDistScale <= 0.0f) {
        return field;
    }
    const int glyph = stbtt_FindGlyphIndex(&font, codepoint);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&font, glyph, scale, scale, 0.0f, 0.0f, &x0, &y0, &x1, &y1);
    if (x0 == x1 || y0 == y1) {
        return field;
    }
    x0 -= padding;
    y0 -= padding;
    x1 += padding;
    y1 += padding;
    const int w = x1 - x0, h = y1 - y0;

    // The outline in the field's pixels, y down.
    std::vector<Segment> segments;
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(&font, glyph, &vertices);
    const auto at = [&](float x, float y) {
        return glm::vec2(x * scale - float(x0), -y * scale - float(y0));
    };
    glm::vec2 pen(0.0f);
    for (int i = 0; i < count; ++i) {
        const stbtt_vertex& v = vertices[i];
        const glm::vec2 to = at(v.x, v.y);
        if (v.type == STBTT_vline) {
            segments.push_back({pen, to});
        } else if (v.type == STBTT_vcurve) {
            Flatten(pen, at(v.cx, v.cy), glm::vec2(0.0f), to, false, segments);
        } else if (v.type == STBTT_vcubic) {
            Flatten(pen, at(v.cx, v.cy), at(v.cx1, v.cy1), to, true, segments);
        }
        pen = to;
    }
    stbtt_FreeShape(&font, vertices);
    // A contour of one point (some fonts hold such) has no outline to be near.
    std::erase_if(segments, [](const Segment& s) { return s.A == s.B; });

    // Beyond this distance the field is 0 outside and 255 inside whatever the exact distance.
    const float reach = std::max(float(onEdge), 255.0f - float(onEdge)) / pixelDistScale + 1.0f;
    std::vector<float> nearest(size_t(w) * size_t(h), reach * reach);
    std::vector<Crossing> crossings;
    for (const Segment& s : segments) {
        const glm::vec2 lo = glm::min(s.A, s.B) - reach, hi = glm::max(s.A, s.B) + reach;
        const int px0 = std::max(0, int(std::floor(lo.x))), px1 = std::min(w - 1, int(std::ceil(hi.x)));
        const int py0 = std::max(0, int(std::floor(lo.y))), py1 = std::min(h - 1, int(std::ceil(hi.y)));
        for (int y = py0; y <= py1; ++y) {
            float* row = &nearest[size_t(y) * size_t(w)];
            for (int x = px0; x <= px1; ++x) {
                row[x] = std::min(row[x], SquaredDistance(glm::vec2(float(x) + 0.5f, float(y) + 0.5f), s));
            }
        }
        // Rows whose pixel centres the segment crosses, each counted once where two segments meet:
        // the segment holds its upper end and not its lower one.
        const float top = std::min(s.A.y, s.B.y), bottom = std::max(s.A.y, s.B.y);
        if (top == bottom) {
            continue;
        }
        const int first = std::max(0, int(std::ceil(top - 0.5f)));
        const int last = std::min(h - 1, int(std::ceil(bottom - 0.5f)) - 1);
        for (int y = first; y <= last; ++y) {
            const float cy = float(y) + 0.5f;
            const float x = s.A.x + (cy - s.A.y) / (s.B.y - s.A.y) * (s.B.x - s.A.x);
            crossings.push_back({y, x, s.B.y > s.A.y ? 1 : -1});
        }
    }
    std::sort(crossings.begin(), crossings.end());

    field.Pixels.resize(nearest.size());
    size_t next = 0;
    for (int y = 0; y < h; ++y) {
        // Non-zero winding: a pixel is inside where the outline winds round its centre.
        int winding = 0;
        for (int x = 0; x < w; ++x) {
            const float cx = float(x) + 0.5f;
            while (next < crossings.size() && crossings[next].Row == y && crossings[next].X < cx) {
                winding += crossings[next++].Direction;
            }
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const float distance = std::sqrt(nearest[i]);
            const float value = float(onEdge) + pixelDistScale * (winding != 0 ? distance : -distance);
            field.Pixels[i] = uint8_t(std::clamp(value, 0.0f, 255.0f));
        }
        while (next < crossings.size() && crossings[next].Row == y) {
            ++next;
        }
    }
    field.Width = w;
    field.Height = h;
    field.OffsetX = x0;
    field.OffsetY = y0;
    field.Made = true;
    return field;
}

} // namespace cellkeep::app
