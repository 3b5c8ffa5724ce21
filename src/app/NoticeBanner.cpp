#include "app/NoticeBanner.h"

#include <algorithm>

#include "app/Renderer.h"

namespace cellkeep::app {

using namespace platform;

namespace {
constexpr float REFERENCE_WIDTH = 1080.0f;
constexpr float BAND_HEIGHT = 110.0f; // reference pixels
constexpr float FONT_SIZE = 34.0f;
constexpr float MARGIN = 24.0f;
} // namespace

void NoticeBanner::Show(std::string t) {
    text = std::move(t);
    remaining = SHOW_SECONDS;
}

void NoticeBanner::Update(double realSeconds) {
    remaining = std::max(0.0, remaining - realSeconds);
}

void NoticeBanner::Draw(Renderer& renderer, glm::ivec2 size) const {
    if (!Shown()) {
        return;
    }
    const float s = float(size.x) / REFERENCE_WIDTH;
    const UiRect band{{0.0f, 0.0f}, {float(size.x), BAND_HEIGHT * s}};
    renderer.BeginOverlay(size);
    renderer.OverlaySprite("", band, {0.05f, 0.07f, 0.12f, 0.85f});
    const UiRect inner{{band.Min.x + MARGIN * s, band.Min.y}, {band.Max.x - MARGIN * s, band.Max.y}};
    renderer.OverlayText(text, inner, FONT_SIZE * s, {1.0f, 1.0f, 1.0f, 1.0f}, Alignment::MiddleCenter,
                         false);
    renderer.EndOverlay();
}

} // namespace cellkeep::app
