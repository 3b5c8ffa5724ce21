#include "combat/Tower.h"

#include "combat/GridElement.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace cellkeep::combat {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(Tower, Component) {
    type.Field("radius", &Tower::radius);
    type.Field("radiusZoneObject", &Tower::radiusZoneObject);
    type.Field("towerData", &Tower::towerData);
    type.Field("towerHead", &Tower::towerHead);
    type.Field("speedRotateHead", &Tower::speedRotateHead);
    type.Field("maxKickbackAngle", &Tower::maxKickbackAngle);
}

CELLKEEP_DEFINE_COMPONENT(PlayerBase, Component) {}

void Tower::OnCreate() {
    if (SceneObject* zone = radiusZoneObject.Get()) {
        zone->GetTransform().SetLocalScale(glm::vec3(radius));
    }
}

void Tower::OnFixedStep() {
    if (fireKickback > 0.0f) {
        // Not clamped: the last step may leave a small negative remainder until the next shot.
        fireKickback -= GetEngine().GetClock().DeltaTime() * maxKickbackAngle;
    }
}

void Tower::SetPlaced(GridElement& placement, const glm::vec3& restTarget) {
    startRotateTarget = restTarget;
    isPlaced = true;
    placement.SetTower(this);
    placementGrid.Reset(&placement);
    ChangeRadiusSphereState(false);
    RotateToTarget(startRotateTarget, false);
}

void Tower::SetAfterPlaced() {
    OnAfterPlaced.Raise();
}

void Tower::ChangeRadiusSphereState(bool state) {
    if (SceneObject* zone = radiusZoneObject.Get()) {
        zone->SetShown(state);
    }
}

float Tower::RotateToTarget(const glm::vec3& target, bool isNeedLerp) {
    SceneObject* head = towerHead.Get();
    if (!head) {
        return 0.0f;
    }
    Transform& t = head->GetTransform();
    const glm::vec3 h = t.GetPosition();
    const glm::vec3 aim(target.x - h.x, maxKickbackAngle * fireKickback, target.z - h.z);
    const glm::quat look = LookRotation(aim, glm::vec3(0, 1, 0));
    const glm::quat rotation =
        isNeedLerp ? Lerp(t.GetRotation(), look, speedRotateHead * GetEngine().GetClock().DeltaTime()) : look;
    t.SetRotation(rotation);
    // The angle between the two rotations, not a difference of Euler triples: a head resting a hair
    // below level reads a roll of 359.9 against a wanted 0, which would hold its fire for seconds.
    return AngleBetween(t.GetRotation(), look);
}

void Tower::RotateAfterKill() {
    RotateToTarget(startRotateTarget, true);
}

} // namespace cellkeep::combat
