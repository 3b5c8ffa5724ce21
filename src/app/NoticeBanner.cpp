/*
 * Shows a short notice in a band along the bottom edge until its time runs out. Show sets the text
 * and starts a countdown, Update runs it down with real time, and Draw paints only while time is
 * left. Sizes are given for a window 1080 pixels wide and scaled by the actual width.
 */
#include "app/NoticeBanner.h"

#include <algorithm>

#include "app/Renderer.h"

namespace cellkeep::app {

using namespace platform;

namespace {
constexpr float REFERENCE_WIDTH = 1080.0f;
constexpr float BAND_HEIGHT = 150.0f; // reference pixels
constexpr float TITLE_SIZE = 40.0f;
constexpr float DETAIL_SIZE = 30.0f;
constexpr float MARGIN = 24.0f;
// A generous average advance of DejaVu Sans, in font sizes: the detail is cut to what surely fits.
constexpr float CHAR_ADVANCE = 0.62f;
} // namespace

// A new message replaces the current one at once and gets the full time; nothing is queued.
void NoticeBanner::Show(std::string t, std::string d) {
    title = std::move(t);
    detail = std::move(d);
    remaining = SHOW_SECONDS;
}

void NoticeBanner::Update(double realSeconds) {
    remaining = std::max(0.0, remaining - realSeconds);
}

// Lengths are counted in bytes, so text with multi-byte characters is cut sooner. With "abcdefgh"
// and maxChars 5, four bytes are kept behind the ellipsis: "…efgh". A limit of 0 or 1 leaves just
// the ellipsis.
std::string NoticeBanner::KeepEnd(const std::string& text, size_t maxChars) {
    if (text.size() <= maxChars) {
        return text;
    }
    const size_t keep = maxChars > 1 ? maxChars - 1 : 0;
    size_t from = text.size() - keep;
    // Never start inside a UTF-8 sequence.
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) {
        ++from;
    }
    return "\xE2\x80\xA6" + text.substr(from);
}

void NoticeBanner::Draw(Renderer& renderer, glm::ivec2 size) const {
    if (!Shown()) {
        return;
    }
    const float s = float(size.x) / REFERENCE_WIDTH;
    const float height = BAND_HEIGHT * s;
    renderer.BeginOverlay(size);
    renderer.OverlaySprite("", {{0.0f, 0.0f}, {float(size.x), height}}, {0.05f, 0.07f, 0.12f, 0.88f});
    const float left = MARGIN * s, right = float(size.x) - MARGIN * s;
    const Color white{1.0f, 1.0f, 1.0f, 1.0f};
    if (detail.empty()) {
        renderer.OverlayText(title, {{left, 0.0f}, {right, height}}, TITLE_SIZE * s, white,
                             Alignment::MiddleCenter, true);
    } else {
        // The overlay's y axis points up, so the title's rectangle is the upper half of the band
        // and the detail's the lower.
        renderer.OverlayText(title, {{left, height * 0.5f}, {right, height}}, TITLE_SIZE * s, white,
                             Alignment::MiddleCenter, true);
        // The scale cancels out: (1080 - 48) / (0.62 * 30) is about 55.5, so 55 bytes fit at
        // practically any width.
        const size_t fits = size_t(std::max(1.0f, (right - left) / (CHAR_ADVANCE * DETAIL_SIZE * s)));
        renderer.OverlayText(KeepEnd(detail, fits), {{left, 0.0f}, {right, height * 0.5f}}, DETAIL_SIZE * s,
                             {0.85f, 0.88f, 0.95f, 1.0f}, Alignment::MiddleCenter, false);
    }
    renderer.EndOverlay();
}

} // namespace cellkeep::app
