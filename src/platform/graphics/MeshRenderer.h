#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/graphics/ProceduralMesh.h"
#include "platform/graphics/SpriteName.h"

namespace cellkeep::platform {

// Draws a code-generated shape at its object (data only: the front end does the drawing).
//
// Fields, as in data:
// - "Mesh": the shape, one of MeshKind's names ("Box", "Cylinder", "Sphere", "Capsule", "Cone",
//   "Plane", "Pyramid", "HexPrism", "Torus", "Octahedron", "EyePair"); default "Box".
// - "Color": the surface colour, "#rrggbb" or [r, g, b]; alpha below 1 is ignored (meshes are opaque).
// - "Emission": in [0, 1]; how much the surface shows its colour unlit (1 = glows, no shading).
// - "Offset": position of the shape in the object's local units (before the object's transform).
// - "Rotation": Euler angles in degrees (Z, then X, then Y) of the shape in the object's frame.
// - "Scale": size of the shape in the object's local units (every kind spans 1 unit; see MeshKind).
// - "CastShadow": a soft shadow blob lies on the ground below the shape; default true.
// - "Glyph": optional sprite name drawn over the shape's top, facing the camera, so that kinds can
//   be told apart without colour (null = none). "GlyphColor" tints it; "GlyphSize" is its height in
//   world units. "GlyphOffset" (default [0, 0, 0]: over the top) puts the glyph's centre elsewhere:
//   at that offset from the shape's top centre, in the object's frame (a badge beside a model rather
//   than over it). "GlyphBacking" is the colour of a round backing drawn behind the glyph, so that it
//   reads on any ground (default transparent: none).
// Hidden objects draw nothing.
class MeshRenderer : public Component {
    CELLKEEP_REFLECTED(MeshRenderer);

public:
    MeshKind Mesh = MeshKind::Box;
    Color Tint{0.8f, 0.8f, 0.8f, 1.0f};
    float Emission = 0.0f;
    glm::vec3 Offset{0.0f};
    glm::vec3 Rotation{0.0f};
    glm::vec3 Scale{1.0f};
    bool CastShadow = true;
    SpriteName Glyph;
    Color GlyphColor;
    float GlyphSize = 0.5f;
    glm::vec3 GlyphOffset{0.0f};
    Color GlyphBacking{0.0f, 0.0f, 0.0f, 0.0f};

    // The shape's frame in its object's frame: Offset, then Rotation, then Scale.
    glm::mat4 LocalMatrix() const;
    // The shape's frame in the world: the object's world matrix times LocalMatrix.
    glm::mat4 WorldMatrix() const;
    // The world point at the centre of the shape's top.
    glm::vec3 WorldTop() const;
    // The world point at the glyph's centre, for a camera whose up direction is cameraUp: lifted over
    // the top by 0.6 of its height, or at GlyphOffset from the top.
    glm::vec3 WorldGlyphCentre(const glm::vec3& cameraUp) const;
};

} // namespace cellkeep::platform
