#pragma once
#include "platform/core/Color.h"
#include "platform/graphics/SpriteName.h"

namespace cellkeep::platform {
class Engine;
class ParticleEffect;
class SceneObject;
} // namespace cellkeep::platform

namespace cellkeep::ui {

// A burst of sparks drawn by the interface itself: pictures that fly out from the middle of an
// interface object, shrink and fade, then go. The world's particle effects draw in the world; this is
// their counterpart on a canvas (an upgrade bought, a star won). The sparks leave evenly spaced, with
// a fixed pattern of lengths, so the burst draws nothing from the game's random sequence.
class InterfaceBurst {
public:
    struct Look {
        platform::SpriteName Sprite;
        platform::Color Tint;
        int Count = 12;
        float Size = 40.0f;      // canvas units
        float Distance = 160.0f; // how far the sparks fly, canvas units
        float Seconds = 0.6f;
    };
    // The sparks become children of parent (drawn over it) and are removed after look.Seconds.
    static void Play(platform::Engine& engine, platform::SceneObject& parent, const Look& look);
    // The burst an interface particle effect describes, from its own object: its sprite and colour,
    // BurstCount sparks of StartSize (canvas units) flying StartSpeed × StartLifetime.
    static void PlayAs(platform::Engine& engine, platform::ParticleEffect& effect);
};

} // namespace cellkeep::ui
