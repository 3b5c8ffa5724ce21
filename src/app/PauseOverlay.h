#pragma once
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "platform/RectTransform.h"

namespace cellkeep::app {

class Renderer;

// The front end's own pause screen: a dimmed game behind a panel with four buttons. Laid out in
// 1080 × 1920 reference units scaled to fit the screen, as a canvas would. Points are screen pixels
// with the origin at the top left (as the pointer gives them).
class PauseOverlay {
public:
    enum class Choice { Resume, Restart, Quit, SaveRecording };

    // The button under a screen point, if any.
    std::optional<Choice> ButtonAt(glm::vec2 screen, glm::ivec2 screenSize) const;
    // Draws into the renderer's overlay; pressed shows that button pushed in.
    void Draw(Renderer& renderer, glm::ivec2 screenSize, std::optional<Choice> pressed) const;

private:
    // The button's rectangle in pixels, origin bottom left.
    static platform::UiRect ButtonRect(Choice choice, glm::ivec2 screenSize);
    static float Scale(glm::ivec2 screenSize);
};

} // namespace cellkeep::app
