// Draws the web app's icons from the game's own sprites: a tower (the hexagon glyph with the tesla's
// bolt) standing on two board cells, on the page's background colour. scripts/build-web runs it under
// node after the build; the manifest lists what it writes.
//
// usage: node app_icon.js OUT_DIR
//   OUT_DIR/icon-192.png, icon-512.png        rounded tile with transparent corners ("any")
//   OUT_DIR/icon-maskable-512.png             full-bleed background, the drawing inside the central
//                                             circle of 80 % that any mask keeps ("maskable")
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <stb/stb_image_write.h>

#include "data/GameSprites.h"
#include "platform/graphics/SpriteRegistry.h"

namespace {

using cellkeep::platform::SpriteImage;
using cellkeep::platform::SpriteRegistry;

// The page's theme colour (web/shell.html) and the board's colours (assets/templates/board).
const glm::vec3 BACKGROUND{0x1b / 255.0f, 0x24 / 255.0f, 0x33 / 255.0f};
const glm::vec3 CELL_LIGHT{0x8c / 255.0f, 0xc5 / 255.0f, 0x6e / 255.0f};
const glm::vec3 CELL_DARK{0x6f / 255.0f, 0xa8 / 255.0f, 0x55 / 255.0f};
const glm::vec3 TOWER{0x4f / 255.0f, 0x7d / 255.0f, 0xd1 / 255.0f};
const glm::vec3 GLYPH{1.0f, 1.0f, 1.0f};

// Straight-alpha RGBA in floats, composited with "over".
struct Canvas {
    int Size = 0;
    std::vector<glm::vec4> Pixels;

    explicit Canvas(int size) : Size(size), Pixels(size_t(size) * size_t(size), glm::vec4(0.0f)) {}

    // The sprite's coverage tinted by colour, its top-left corner at (left, top).
    void Draw(const SpriteImage& sprite, glm::vec3 colour, int left, int top) {
        for (int y = 0; y < sprite.Height; ++y) {
            for (int x = 0; x < sprite.Width; ++x) {
                const int cx = left + x, cy = top + y;
                if (cx < 0 || cy < 0 || cx >= Size || cy >= Size) {
                    continue;
                }
                const glm::vec4 s = sprite.At(x, y);
                const glm::vec3 src = colour * glm::vec3(s);
                glm::vec4& d = Pixels[size_t(cy) * size_t(Size) + size_t(cx)];
                const float a = s.a + d.a * (1.0f - s.a);
                const glm::vec3 rgb =
                    a > 0.0f ? (src * s.a + glm::vec3(d) * d.a * (1.0f - s.a)) / a : glm::vec3(0.0f);
                d = glm::vec4(rgb, a);
            }
        }
    }

    void Fill(glm::vec3 colour) {
        for (glm::vec4& p : Pixels) {
            p = glm::vec4(colour, 1.0f);
        }
    }

    bool Write(const std::string& path) const {
        std::vector<unsigned char> bytes;
        bytes.reserve(Pixels.size() * 4);
        for (const glm::vec4& p : Pixels) {
            for (int c = 0; c < 4; ++c) {
                bytes.push_back(
                    static_cast<unsigned char>(std::lround(std::fmin(std::fmax(p[c], 0.0f), 1.0f) * 255.0f)));
            }
        }
        return stbi_write_png(path.c_str(), Size, Size, 4, bytes.data(), Size * 4) != 0;
    }
};

// The drawing (two cells and the tower) centred in a square of `extent` pixels at the canvas's centre.
void DrawTower(SpriteRegistry& sprites, Canvas& canvas, int extent) {
    const int origin = (canvas.Size - extent) / 2;
    const auto at = [&](float fraction) { return origin + int(std::lround(fraction * float(extent))); };
    const int cell = int(std::lround(0.5f * float(extent)));
    const SpriteImage& cellImage = *sprites.Get("square", cell).Image;
    canvas.Draw(cellImage, CELL_DARK, at(0.0f), at(0.5f));
    canvas.Draw(cellImage, CELL_LIGHT, at(0.5f), at(0.5f));
    const int tower = int(std::lround(0.78f * float(extent)));
    canvas.Draw(*sprites.Get("hexagon", tower).Image, TOWER, at(0.11f), at(0.06f));
    const int bolt = int(std::lround(0.42f * float(extent)));
    canvas.Draw(*sprites.Get("bolt", bolt).Image, GLYPH, at(0.29f), at(0.24f));
}

bool WriteIcon(SpriteRegistry& sprites, const std::string& path, int size, bool maskable) {
    Canvas canvas(size);
    if (maskable) {
        canvas.Fill(BACKGROUND);
        // The safe zone is the circle of radius 0.4 × size: a square of 0.56 × size fits in it.
        DrawTower(sprites, canvas, int(std::lround(0.56f * float(size))));
    } else {
        canvas.Draw(*sprites.Get("square", size).Image, BACKGROUND, 0, 0);
        DrawTower(sprites, canvas, int(std::lround(0.7f * float(size))));
    }
    if (!canvas.Write(path)) {
        std::fprintf(stderr, "app_icon: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: app_icon OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    SpriteRegistry sprites;
    cellkeep::data::GameSprites::Register(sprites);
    const bool ok = WriteIcon(sprites, dir + "/icon-192.png", 192, false) &&
                    WriteIcon(sprites, dir + "/icon-512.png", 512, false) &&
                    WriteIcon(sprites, dir + "/icon-maskable-512.png", 512, true);
    return ok ? 0 : 1;
}
