#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/Color.h"
#include "platform/core/EngineSystem.h"

namespace cellkeep::platform {
class Engine;
}

namespace cellkeep::combat {

// What the fight did lately, for the views to draw: the line a slow tower's ray swept, the enemies a
// tesla strike hopped through (in order), the pops of deaths and merges, the rings of splashes and the
// flashes of shots. Positions are world points; times are the engine clock's seconds. Nothing here is
// read by the rules, and recording makes no scene objects, so a run plays the same with or without it.
// Records older than LIFETIME seconds are dropped as new ones come.
class CombatEffects : public platform::EngineSystem {
public:
    static constexpr double LIFETIME = 1.0;

    struct Beam {
        glm::vec3 From, To; // the swept line, from the tower to the end of its reach
        double Time;
    };
    struct Chain {
        // The tower's head, then each struck enemy in strike order, STRUCK_LIFT above its position (the
        // arc runs through the enemies' bodies, not along their feet).
        std::vector<glm::vec3> Points;
        double Time;
    };
    static constexpr float STRUCK_LIFT = 0.55f;
    // A flash and a growing ring (a death, a merge, a splash, a shot): Size is the final radius in world
    // units; Strength in [0, 3] scales how loud it is drawn (a tier-3 merge is 3).
    enum class PopKind { Death, Merge, Splash, Muzzle };
    struct Pop {
        PopKind Kind;
        glm::vec3 Position;
        float Size;
        platform::Color Tint;
        float Strength;
        double Time;
    };

    explicit CombatEffects(platform::Engine& engine) : engine(engine) {}

    void AddBeam(const glm::vec3& from, const glm::vec3& to);
    void AddChain(std::vector<glm::vec3> points);
    void AddPop(PopKind kind, const glm::vec3& position, float size, const platform::Color& tint,
                float strength = 1.0f);

    const std::vector<Beam>& Beams() const { return beams; }
    const std::vector<Chain>& Chains() const { return chains; }
    const std::vector<Pop>& Pops() const { return pops; }
    double Now() const;

private:
    void Prune();

    platform::Engine& engine;
    std::vector<Beam> beams;
    std::vector<Chain> chains;
    std::vector<Pop> pops;
};

// The effect records of engine (made on first use).
CombatEffects& Effects(platform::Engine& engine);

} // namespace cellkeep::combat
