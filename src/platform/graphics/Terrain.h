#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"

namespace cellkeep::platform {

// A vertex of the ground: its colour is painted in (rgb), with how much it glows in alpha (lava).
struct TerrainVertex {
    glm::vec3 Position{0.0f};
    glm::vec3 Normal{0.0f, 1.0f, 0.0f};
    glm::vec4 Color{1.0f, 1.0f, 1.0f, 0.0f};
};

// Triangles of a ground, in its object's frame; wound as MeshData's are (cross(b - a, c - a) up).
struct TerrainMesh {
    std::vector<TerrainVertex> Vertices;
    std::vector<uint16_t> Indices;
};

// The ground around a board, generated from a few numbers (data only: the front end draws it): a
// square grid of heights centred on its object, flat and plain in a clearing (where the board lies),
// rolling and painted in patches of two colours around it, a liquid's bed below a level (water, lava)
// with a shore above that. Its object's children stand on it: when it starts, each child is put at the
// ground's height below it (children under the liquid are hidden), and the ground is darkened under
// them (their contact shadow, painted into the ground's colours).
//
// Fields, as in data:
// - "Size": the side of the square, world units; "Step": the spacing of its grid (at most 255 cells a
//   side are made, so a large square gets a coarser grid).
// - "Clearing": [minX, minZ, maxX, maxZ] in the object's frame: height 0, "ClearingColor"; the ground
//   blends to the patches over "ClearingBlend" units beyond it.
// - "Color", "ColorAlt", "PatchSize": the two colours of the patches and their size in world units.
// - "Hills", "HillSize": the height of the rolling and its size; "Slope": how the ground rises (falls
//   where negative) per unit of distance from the clearing; "SlopeDirection": [x, z], the way it rises
//   most ([0, 0]: the same all round).
// - "LiquidLevel": where the ground is lower it is the bed of a liquid (water, lava), painted
//   "LiquidColor" to "LiquidColorAlt" in patches and glowing by "LiquidGlow" in [0, 1]; its surface
//   ("Surface": colour, its alpha how much it hides the bed; "SurfaceGlow" in [0, 1]) covers the
//   grid's cells that reach below the level, flat at it, so the ground rising through it cuts a
//   sharp shore line. The surface is opaque: the bed's colours are mixed into it as a translucent
//   one would show them (cheaper to draw, and no blending).
//   "ShoreColor" paints the ground up to "ShoreHeight" above it.
// - "ContactShadow": how much the ground darkens under its children, in [0, 1]; "Seed" varies the noise.
class Terrain : public Component {
    CELLKEEP_REFLECTED(Terrain);

public:
    float Size = 60.0f;
    float Step = 1.0f;
    glm::vec4 Clearing{0.0f};
    Color ClearingColor{0.45f, 0.62f, 0.35f, 1.0f};
    float ClearingBlend = 2.0f;
    Color Tint{0.40f, 0.60f, 0.32f, 1.0f};
    Color TintAlt{0.33f, 0.52f, 0.28f, 1.0f};
    float PatchSize = 4.0f;
    float Hills = 0.0f;
    float HillSize = 8.0f;
    float Slope = 0.0f;
    glm::vec2 SlopeDirection{0.0f};
    float LiquidLevel = -1e6f;
    Color LiquidColor{0.2f, 0.5f, 0.8f, 1.0f};
    Color LiquidColorAlt{0.3f, 0.6f, 0.9f, 1.0f};
    float LiquidGlow = 0.0f;
    Color Surface{0.2f, 0.6f, 0.9f, 0.7f};
    float SurfaceGlow = 0.0f;
    Color ShoreColor{0.9f, 0.82f, 0.6f, 1.0f};
    float ShoreHeight = 0.0f;
    float ContactShadow = 0.35f;
    int Seed = 1;

    void OnStart() override;

    // The ground's height (before flooding) at a point of the object's frame.
    float Height(glm::vec2 at) const;
    // The mesh in the object's frame, darkened under the given spots (x, z and radius, object frame).
    TerrainMesh Build(const std::vector<glm::vec3>& shadowSpots) const;
    // The liquid's surface over the cells of Build's grid that reach below LiquidLevel (none without
    // such cells), opaque.
    TerrainMesh BuildSurface() const;
    // The spots under the children, as Build takes them.
    std::vector<glm::vec3> ChildSpots() const;
    // Changes whenever a field or a child's spot that shapes or paints the mesh changes (the front end
    // rebuilds it then).
    uint64_t Key() const;

private:
    float ClearingDistance(glm::vec2 at) const;
    int Cells() const; // of the grid, along a side
    // The liquid's bed's paint at a point whose ground lies at `ground`, below the level: colour, glow.
    glm::vec4 Bed(glm::vec2 at, float ground) const;
};

} // namespace cellkeep::platform
