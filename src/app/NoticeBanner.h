#pragma once
#include <string>

#include <glm/vec2.hpp>

namespace cellkeep::app {

class Renderer;

// A one-line message at the bottom of the window for a few seconds of real time (where a saved
// recording went). Drawn over everything, pause screen included.
class NoticeBanner {
public:
    static constexpr double SHOW_SECONDS = 5.0;

    void Show(std::string text);
    // Real seconds since the last frame.
    void Update(double realSeconds);
    void Draw(Renderer& renderer, glm::ivec2 screenSize) const;
    bool Shown() const { return remaining > 0.0; }
    const std::string& Text() const { return text; }

private:
    std::string text;
    double remaining = 0.0;
};

} // namespace cellkeep::app
