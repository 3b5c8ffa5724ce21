/*
 * Lays out, hit-tests and draws the pause panel with its column of buttons. Nothing is stored
 * between calls: each one works out the layout from the window size it is given. Hit-testing and
 * drawing share the same button rectangles, so what is clicked matches what is seen as long as
 * both get the same size.
 */
#include "app/PauseOverlay.h"

#include <algorithm>

#include "app/Renderer.h"

namespace cellkeep::app {

using namespace platform;

namespace {
constexpr glm::vec2 REFERENCE{1080.0f, 1920.0f};
constexpr glm::vec2 PANEL{760.0f, 1050.0f};
constexpr glm::vec2 BUTTON{560.0f, 150.0f};
constexpr float BUTTON_GAP = 40.0f;
constexpr float TITLE_SIZE = 96.0f;
constexpr float LABEL_SIZE = 58.0f;

// A new choice needs a case here and a place in the lists of both ButtonAt and Draw; a value
// without a case gets an empty label.
const char* Label(PauseOverlay::Choice c) {
    switch (c) {
    case PauseOverlay::Choice::Resume:
        return "Resume";
    case PauseOverlay::Choice::Restart:
        return "Restart";
    case PauseOverlay::Choice::Quit:
        return "Main menu";
    case PauseOverlay::Choice::SaveRecording:
        return "Save replay";
    }
    return "";
}
} // namespace

// Taking the smaller ratio keeps the whole panel inside the window in either orientation: 540x960
// gives 0.5, and 1920x1080 gives 0.5625 from its height.
float PauseOverlay::Scale(glm::ivec2 size) {
    return std::min(float(size.x) / REFERENCE.x, float(size.y) / REFERENCE.y);
}

UiRect PauseOverlay::ButtonRect(Choice choice, glm::ivec2 size) {
    const float s = Scale(size);
    const glm::vec2 centre = 0.5f * glm::vec2(size);
    // Buttons stacked below the title, Resume on top.
    const float top = centre.y + s * (PANEL.y * 0.5f - 260.0f);
    // The enum's numeric value is the row, so reordering the enum moves the buttons. At 1080x1920
    // top is 1225: value 0 is centred at 1150, and each next value 190 lower. Value 3 ends at 505,
    // above the panel's bottom at 435; a fifth row would need a taller PANEL.
    const float y = top - s * (float(int(choice)) * (BUTTON.y + BUTTON_GAP) + BUTTON.y * 0.5f);
    const glm::vec2 half = 0.5f * s * BUTTON;
    return {{centre.x - half.x, y - half.y}, {centre.x + half.x, y + half.y}};
}

std::optional<PauseOverlay::Choice> PauseOverlay::ButtonAt(glm::vec2 screen, glm::ivec2 size) const {
    // The incoming point has y growing downwards, the layout upwards, hence the flip: y 770 in a
    // window 1920 high becomes 1150. Points in the gaps between buttons match nothing.
    const glm::vec2 p(screen.x, float(size.y) - screen.y);
    for (Choice c : {Choice::Resume, Choice::Restart, Choice::Quit, Choice::SaveRecording}) {
        if (ButtonRect(c, size).Contains(p)) {
            return c;
        }
    }
    return std::nullopt;
}

void PauseOverlay::Draw(Renderer& renderer, glm::ivec2 size, std::optional<Choice> pressed) const {
    const float s = Scale(size);
    const glm::vec2 centre = 0.5f * glm::vec2(size);
    renderer.BeginOverlay(size);
    renderer.OverlaySprite("", {{0.0f, 0.0f}, glm::vec2(size)}, {0.05f, 0.07f, 0.12f, 0.62f});
    const glm::vec2 half = 0.5f * s * PANEL;
    const UiRect panel{centre - half, centre + half};
    // The pieces are issued back to front: dimmed screen, panel shadow, panel, title, buttons.
    // Moving one changes what covers what.
    renderer.OverlaySprite("rounded_rect",
                           {panel.Min + glm::vec2(0, -12 * s), panel.Max + glm::vec2(0, -12 * s)},
                           {0.0f, 0.0f, 0.0f, 0.25f});
    renderer.OverlaySprite("rounded_rect", panel, {0.97f, 0.95f, 0.90f, 1.0f});
    // At reference size the title's box ends at 1265, 40 above the first button row. It is tied to
    // the panel's top edge, so it must be adjusted along with the 260 in ButtonRect.
    const UiRect title{{panel.Min.x, panel.Max.y - 220.0f * s}, {panel.Max.x, panel.Max.y - 40.0f * s}};
    renderer.OverlayText("Paused", title, TITLE_SIZE * s, {0.20f, 0.22f, 0.30f, 1.0f},
                         Alignment::MiddleCenter, true);
    for (Choice c : {Choice::Resume, Choice::Restart, Choice::Quit, Choice::SaveRecording}) {
        UiRect r = ButtonRect(c, size);
        // An empty pressed equals no choice, so no button is drawn pushed in.
        const bool down = pressed == c;
        const Color face =
            c == Choice::Resume ? Color{0.30f, 0.72f, 0.42f, 1.0f} : Color{0.32f, 0.52f, 0.82f, 1.0f};
        renderer.OverlaySprite("rounded_rect", {r.Min + glm::vec2(0, -10 * s), r.Max + glm::vec2(0, -10 * s)},
                               {face.R * 0.6f, face.G * 0.6f, face.B * 0.6f, 1.0f});
        // The darker base is already drawn 10 units lower, so shifting the face by 6 leaves 4
        // units of it showing and the button looks pushed in. r is a local copy; the clickable
        // area stays put.
        if (down) {
            r.Min.y -= 6 * s;
            r.Max.y -= 6 * s;
        }
        renderer.OverlaySprite("rounded_rect", r, face);
        renderer.OverlayText(Label(c), r, LABEL_SIZE * s, {1.0f, 1.0f, 1.0f, 1.0f}, Alignment::MiddleCenter,
                             true);
    }
    renderer.EndOverlay();
}

} // namespace cellkeep::app
