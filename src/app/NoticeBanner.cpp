#include "app/NoticeBanner.h"

#include <algorithm>
#include <utility>

#include "app/Renderer.h"

namespace cellkeep::app {

using namespace platform;

namespace {
// In 1080 × 1920 reference units, scaled to fit the screen as the pause screen is.
constexpr glm::vec2 REFERENCE{1080.0f, 1920.0f};
constexpr float BAND_HEIGHT = 150.0f;
constexpr float TEXT_SIZE = 34.0f;
constexpr float MARGIN = 24.0f;
} // namespace

void NoticeBanner::Show(std::string message, double nowSeconds) {
    text = std::move(message);
    until = nowSeconds + SHOWN_SECONDS;
}

void NoticeBanner::Draw(Renderer& renderer, glm::ivec2 size, double nowSeconds) const {
    if (!IsShown(nowSeconds)) {
        return;
    }
    const float s = std::min(float(size.x) / REFERENCE.x, float(size.y) / REFERENCE.y);
    const float top = float(size.y);
    const UiRect band{{0.0f, top - BAND_HEIGHT * s}, {float(size.x), top}};
    const UiRect inner{band.Min + glm::vec2(MARGIN * s), band.Max - glm::vec2(MARGIN * s)};
    renderer.BeginOverlay(size);
    renderer.OverlaySprite("", band, {0.55f, 0.12f, 0.10f, 0.92f});
    renderer.OverlayText(text, inner, TEXT_SIZE * s, {1.0f, 1.0f, 1.0f, 1.0f}, Alignment::MiddleCenter,
                         false);
    renderer.EndOverlay();
}

} // namespace cellkeep::app
