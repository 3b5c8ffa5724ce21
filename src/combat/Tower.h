#pragma once
#include <glm/vec3.hpp>

#include "data/TowerData.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace cellkeep::combat {

class GridElement;

// What every tower shares: its range, its identity, whether it stands on the board and on which cell,
// and its turning head with the small upward kick of a gun shot. An attack component beside it (gun,
// slow or tesla) drives the head.
class Tower : public platform::Component, public data::TowerIdentity {
    CELLKEEP_REFLECTED(Tower);

public:
    void OnCreate() override;
    void OnFixedStep() override;

    data::TowerData* TowerData() const { return towerData; }
    data::TowerData* GetTowerData() const override { return towerData; }
    float Radius() const { return radius; }
    bool IsPlaced() const { return isPlaced; }
    GridElement* PlacementGrid() const { return placementGrid.Get(); }
    float FireKickback() const { return fireKickback; }

    // Places the tower on a cell: rest target, placed, the cell's tower, its cell, range marker hidden,
    // head snapped toward the rest target. Neither empties the previous cell nor moves the tower.
    void SetPlaced(GridElement& placement, const glm::vec3& startRotateTarget);
    // Raises OnAfterPlaced.
    void SetAfterPlaced();
    void ChangeRadiusSphereState(bool state);
    // Turns the head toward target (level; only the kickback lifts it), by interpolation at
    // speedRotateHead per second when isNeedLerp, else at once. Returns the aiming error: the angle in
    // degrees between the head's new rotation and the wanted look.
    float RotateToTarget(const glm::vec3& target, bool isNeedLerp);
    void SetKickback() { fireKickback = 1.0f; }
    void RotateAfterKill();

    platform::Event<> OnAfterPlaced;

    float radius = 3.0f;
    platform::Ref<platform::SceneObject> radiusZoneObject;
    data::TowerData* towerData = nullptr;
    platform::Ref<platform::SceneObject> towerHead;
    float speedRotateHead = 10.0f;
    float maxKickbackAngle = 1.0f;

private:
    bool isPlaced = false;
    platform::Ref<GridElement> placementGrid;
    float fireKickback = 0.0f;
    glm::vec3 startRotateTarget{0.0f};
};

// Marks the player's base; no behaviour of its own.
class PlayerBase : public platform::Component {
    CELLKEEP_REFLECTED(PlayerBase);
};

} // namespace cellkeep::combat
