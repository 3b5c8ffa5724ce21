#pragma once
#include <span>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/world/NavAgentPath.h"

namespace cellkeep::platform {

class NavSurface;

// Walks its object along straight paths on the scene's navigation surface. A destination asks the
// surface for a path once; the engine moves every agent once per frame, after the frame hooks, at
// Speed units per second of game time, and turns the object to face where it walks when
// UpdateRotation is set. While it has a path the agent owns its object's position. Agents pass through
// each other.
class NavAgent : public Component {
    CELLKEEP_REFLECTED(NavAgent);

public:
    float Speed = 3.5f;
    bool UpdateRotation = true;

    void OnCreate() override;
    void OnDestroyed() override;

    // Asks the surface for a path from where the object stands; false when no path was found (then
    // the agent has none and stands still).
    bool SetDestination(const glm::vec3& destination);
    void Stop();
    bool HasPath() const { return path.HasPath(); }
    bool PathPending() const { return path.PathPending(); }
    NavPathStatus PathStatus() const { return path.PathStatus(); }
    // Corners of the current path, the first at the agent's position; valid until the agent moves.
    std::span<const glm::vec3> Corners() const { return path.Corners(); }
    // Length of path still to walk, kept by the path as the agent moves (no walk over the corners); the
    // largest finite float without a path.
    float RemainingDistance() const { return path.RemainingDistance(); }
    glm::vec3 Destination() const { return path.Destination(); }
    glm::vec3 Velocity() const { return path.Velocity(); }

    // Called by the engine's agent step (NavigationSystem).
    void Move(float seconds);

private:
    NavAgentPath path;
    glm::vec3 facing{0.0f}; // the direction the object was last turned to
    bool registered = false;
};

} // namespace cellkeep::platform
