#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"

namespace cellkeep::platform {
class MeshRenderer;
}

namespace cellkeep::combat {

class EnemyUnit;

// How an enemy moves and shows what happens to it, for the eye only (nothing here feeds the rules):
// its body bobs with its steps, squashing as it lands and stretching as it rises, at a pace that follows
// its speed; it flashes when hit; it is tinted while poisoned or slowed; and it bursts in a pop of its
// own colour when killed. Animates the body object's local position and scale and the colours of
// the first tintedMeshes meshes on the body (the others, a face, keep theirs).
class EnemyLook : public platform::Component {
    CELLKEEP_REFLECTED(EnemyLook);

public:
    void OnStart() override;
    void OnFrame() override;
    void OnDestroyed() override;

    platform::Ref<EnemyUnit> unit;
    platform::Ref<platform::SceneObject> body;
    int tintedMeshes = 1;
    float stepsPerUnit = 1.6f; // steps per world unit walked
    float bobHeight = 0.07f;   // world units at the top of a step
    float squash = 0.1f;       // the most the body's height changes, as a fraction
    float popSize = 0.45f;     // the death pop's radius, world units
    float popHeight = 0.5f;    // above the enemy's position
    platform::Color poisonTint{0.45f, 0.95f, 0.3f, 1.0f};
    platform::Color slowTint{0.55f, 0.85f, 1.0f, 1.0f};

    static constexpr double FLASH_SECONDS = 0.1;
    static constexpr double FLASH_GAP = 0.3;
    static constexpr float TINT = 0.38f; // how far poison and slow pull the body's colour to theirs

private:
    void Capture();

    bool captured = false;
    glm::vec3 basePosition{0.0f}, baseScale{1.0f};
    std::vector<platform::MeshRenderer*> meshes; // the tinted ones, on the body
    std::vector<platform::Color> baseColors;
    std::vector<float> baseEmissions;
    float walked = 0.0f; // world units, for the step phase
    double flashStart = -1e9;
    glm::vec3 lastPosition{0.0f};
    bool calmShown = false; // the meshes hold the colours of no flash, poison or slow
};

// A tower's head recoils along its barrel and glows when its tower strikes (gun, slow or tesla).
// Moves the head's meshes (their offsets), never the head object that aims.
class TowerLook : public platform::Component {
    CELLKEEP_REFLECTED(TowerLook);

public:
    void OnStart() override;
    void OnFrame() override;

    platform::Ref<platform::SceneObject> head;
    float recoil = 0.12f;        // world units the head's meshes move back at a shot
    float recoilSeconds = 0.16f; // back in place after this long
    float glow = 0.6f;           // emission added at a shot, fading over recoilSeconds

private:
    double LastShot() const;

    std::vector<platform::MeshRenderer*> meshes;
    std::vector<glm::vec3> baseOffsets;
    std::vector<float> baseEmissions;
};

} // namespace cellkeep::combat
