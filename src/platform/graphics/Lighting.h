#pragma once
#include <glm/vec3.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"

namespace cellkeep::platform {

class Scene;

// The light a scene's meshes are shaded with (data only: the front end does the shading). The first
// shown one in a scene is used; a scene without one is lit with the defaults below. A location keeps
// its own in its scene, so each has its own time of day.
//
// Fields, as in data:
// - "Sun", "SunStrength": the key light's colour and strength; "SunDirection": toward the light (any
//   length; it is normalised). Shadows fall away from it.
// - "Sky", "Ground", "AmbientStrength": the ambient light from above and from below, blended by how
//   far a surface faces up.
// - "Rim", "RimStrength": light along the silhouettes, as from behind the shapes.
// - "EdgeDarkening": in [0, 1]; how much surfaces turned away from the eye darken, so that shapes stand
//   out against what lies behind them.
// - "ContactDarkening": in [0, 1]; how much shapes that cast shadows darken toward the ground they
//   stand on, over their lowest 0.4 units.
// - "Grain": in [0, 1]; how much shapes that cast no shadow (board cells, decoration) vary in shade
//   by where they stand, so a board of one template reads as laid tiles.
// - "Fog", "FogStart", "FogEnd": the colour the world fades to with distance from the eye (world
//   units; fully faded at FogEnd); also the colour behind everything.
// - "Shadow": the colour and opacity (alpha) of the soft shadows on the ground.
class Lighting : public Component {
    CELLKEEP_REFLECTED(Lighting);

public:
    Color Sun{1.0f, 0.96f, 0.88f, 1.0f};
    float SunStrength = 0.7f;
    glm::vec3 SunDirection{-0.6f, 1.0f, -0.25f};
    Color Sky{0.58f, 0.64f, 0.74f, 1.0f};
    Color Ground{0.36f, 0.32f, 0.30f, 1.0f};
    float AmbientStrength = 0.75f;
    Color Rim{1.0f, 1.0f, 1.0f, 1.0f};
    float RimStrength = 0.12f;
    float EdgeDarkening = 0.0f;
    float ContactDarkening = 0.0f;
    float Grain = 0.0f;
    Color Fog{0.62f, 0.74f, 0.80f, 1.0f};
    float FogStart = 1e6f;
    float FogEnd = 2e6f;
    Color Shadow{0.04f, 0.05f, 0.1f, 0.5f};

    // The first shown Lighting of the scene, or nullptr.
    static const Lighting* Of(Scene& scene);
    // SunDirection at unit length (straight up when it is zero).
    glm::vec3 TowardSun() const;
};

} // namespace cellkeep::platform
