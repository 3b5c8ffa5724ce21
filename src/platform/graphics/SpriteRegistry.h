#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/graphics/SpriteImage.h"

namespace cellkeep::platform {

// What a sprite drawing gives for one pixel: brightness of the white (in [0, 1], below 1 for inner
// detail lines) and coverage (alpha in [0, 1], anti-aliased at the edges by the drawing itself).
struct SpriteSample {
    float Luminance = 1.0f;
    float Alpha = 0.0f;
};

// A sprite drawn by code. Shade is called once per pixel centre with p in shape units: y runs from
// -1 (bottom) to +1 (top) over the image height, x from -Aspect to +Aspect, and pixel is the width
// of one pixel in those units (for anti-aliasing). The border is a fraction of the image height.
struct SpriteDefinition {
    std::function<SpriteSample(glm::vec2 p, float pixel)> Shade;
    float Aspect = 1.0f; // width / height, in [0.125, 8]
    float BorderLeft = 0.0f, BorderTop = 0.0f, BorderRight = 0.0f, BorderBottom = 0.0f;
};

// Result of a lookup: the image, or a message saying what was asked and what was wrong.
struct SpriteLookup {
    const SpriteImage* Image = nullptr; // owned by the registry, valid for its lifetime; null on error
    std::string Error;                  // empty on success
    explicit operator bool() const { return Image != nullptr; }
};

// Sprites by name, drawn by code (signed-distance shapes with anti-aliased edges, see SpriteShapes.h)
// the first time a name is asked for at a size, then cached. The constructor registers the engine's
// own interface shapes (BuiltInNames()); a game registers its pictures with Register. Not
// thread-safe: used from the frame loop's thread (Prepare's drawing thread shares nothing with it).
class SpriteRegistry {
public:
    static constexpr int DEFAULT_SIZE = 128;
    static constexpr int MIN_SIZE = 4;
    static constexpr int MAX_SIZE = 2048;

    SpriteRegistry();
    ~SpriteRegistry();
    SpriteRegistry(const SpriteRegistry&) = delete;
    SpriteRegistry& operator=(const SpriteRegistry&) = delete;

    // The image of name whose longer side is size pixels (the other side follows the aspect),
    // generated on the first request and cached. Unknown names and sizes outside
    // [MIN_SIZE, MAX_SIZE] give an error, never a crash.
    SpriteLookup Get(std::string_view name, int size = DEFAULT_SIZE);
    // Width / height of the named sprite as measured from its drawing at MEASURE_SIZE pixels (so it
    // includes the rounding of the pixel sizes); 1 for an unknown name. The drawing stays cached.
    float MeasuredAspect(std::string_view name);
    static constexpr int MEASURE_SIZE = 64;
    // True when name is registered (built-in or added).
    bool Has(std::string_view name) const;
    // Every registered name, sorted.
    std::vector<std::string> Names() const;
    // Starts drawing every sprite registered so far at size pixels on a thread of its own, from copies
    // of their definitions, so that a start-up's first frames find them drawn; Get takes a drawing
    // that is done and draws any other itself, so the images are the same either way. A later call
    // replaces the earlier one. Does nothing in a build without threads (the browser's).
    void Prepare(int size);

    // Adds a code-drawn sprite. Returns an empty string on success, otherwise why it was refused
    // (empty name, a name taken, no shading function, aspect out of range, border out of [0, 0.5)).
    std::string Register(const std::string& name, SpriteDefinition definition);

    // Draws definition at size pixels on its longer side; the building block behind Get.
    static SpriteImage Render(const SpriteDefinition& definition, int size);
    // Lays out the named sprites (all registered ones when names is empty) in a grid of
    // cellSize-pixel cells over an opaque background, for looking at them; unknown names stay empty.
    SpriteImage ComposeSheet(const std::vector<std::string>& names, int cellSize, int columns);
    // Writes image as a PNG file. Returns an empty string on success, otherwise what failed.
    static std::string WritePng(const SpriteImage& image, const std::string& path);

    // The names the constructor registers.
    static const std::vector<std::string>& BuiltInNames();

private:
    // The engine's interface shapes, in SpriteRegistry_Shapes.cpp.
    static std::vector<std::pair<std::string, SpriteDefinition>> BuiltInDefinitions();

    std::map<std::string, SpriteDefinition, std::less<>> definitions;
    std::map<std::pair<std::string, int>, std::unique_ptr<SpriteImage>> cache;
    struct Prepared;
    std::unique_ptr<Prepared> prepared;
    void StopPreparing();
};

} // namespace cellkeep::platform
