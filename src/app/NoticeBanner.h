#pragma once
#include <string>

#include <glm/vec2.hpp>

namespace cellkeep::app {

class Renderer;

// A one-line message across the top of the window for a few seconds: what the window says when
// something the player asked for could not be done (a scene that failed to load).
class NoticeBanner {
public:
    static constexpr double SHOWN_SECONDS = 8.0;

    // Shows text from nowSeconds (real time) on, replacing an earlier notice.
    void Show(std::string text, double nowSeconds);
    // Draws into the renderer's overlay while the notice lasts; nothing afterwards.
    void Draw(Renderer& renderer, glm::ivec2 screenSize, double nowSeconds) const;
    bool IsShown(double nowSeconds) const { return !text.empty() && nowSeconds < until; }

private:
    std::string text;
    double until = 0;
};

} // namespace cellkeep::app
