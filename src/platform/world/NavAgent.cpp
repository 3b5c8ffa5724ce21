/*
 * Connects a path walker to a scene object. Setting a destination starts the walker at the
 * object's position and queries the scene's surface; each move then advances the walker and copies
 * its position, and if wanted its heading, back to the transform.
 */
#include "platform/world/NavAgent.h"

#include <glm/geometric.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/world/NavSurface.h"
#include "platform/world/NavigationSystem.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(NavAgent, Component) {
    type.Field("Speed", &NavAgent::Speed);
    type.Field("UpdateRotation", &NavAgent::UpdateRotation);
}

void NavAgent::OnCreate() {
    GetEngine().System<NavigationSystem>().RegisterAgent(this);
    registered = true;
}

void NavAgent::OnDestroyed() {
    if (registered) {
        GetEngine().System<NavigationSystem>().UnregisterAgent(this);
        registered = false;
    }
}

bool NavAgent::SetDestination(const glm::vec3& destination) {
    path.Warp(GetTransform().GetPosition());
    NavSurface* surface = NavSurface::Of(GetScene());
    if (!surface || !surface->IsBuilt()) {
        path.Stop();
        return false;
    }
    return path.SetDestination(surface->Surface(), destination);
}

void NavAgent::Stop() {
    path.Stop();
}

void NavAgent::Move(float seconds) {
    // A hidden agent keeps its path and walks on once shown. HasPath stays true after the end is
    // reached, so the object is still held at the last corner until the path is dropped.
    if (!path.HasPath() || !Object().IsShownInHierarchy()) {
        return;
    }
    path.SetSpeed(Speed);
    path.Advance(seconds);
    GetTransform().SetPosition(path.Position());
    const glm::vec3 direction = path.Direction();
    // Turned only when the direction really changes: walking a straight segment recomputes it each
    // frame with rounding noise.
    if (UpdateRotation && glm::dot(direction, facing) < 0.99999f && glm::dot(direction, direction) > 1e-12f) {
        // Stored only on a real turn, so small changes add up until they pass the threshold, about
        // 0.26 degrees. The initial zero vector lets the first direction through.
        facing = direction;
        GetTransform().SetRotation(LookRotation(direction));
    }
}

} // namespace cellkeep::platform
