#pragma once
#include <string>

#include <glm/vec2.hpp>

namespace cellkeep::app {

class Renderer;

// A message at the bottom of the window for a few seconds of real time (where a saved recording
// went): a title line and a detail line, drawn over everything, pause screen included. A detail too
// long for the width (a long path) keeps its end.
class NoticeBanner {
public:
    static constexpr double SHOW_SECONDS = 5.0;

    void Show(std::string title, std::string detail = "");
    // Real seconds since the last frame.
    void Update(double realSeconds);
    void Draw(Renderer& renderer, glm::ivec2 screenSize) const;
    bool Shown() const { return remaining > 0.0; }
    const std::string& Title() const { return title; }
    const std::string& Detail() const { return detail; }

    // The end of text that fits in maxChars characters, with an ellipsis in front when cut.
    static std::string KeepEnd(const std::string& text, size_t maxChars);

private:
    std::string title;
    std::string detail;
    double remaining = 0.0;
};

} // namespace cellkeep::app
