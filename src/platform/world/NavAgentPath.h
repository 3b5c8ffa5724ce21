#pragma once
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/world/NavigationSurface.h"

namespace cellkeep::platform {

// One agent walking a straight path at its own speed. The path is asked for once per destination;
// Advance then only moves along the stored corners (no allocation, no surface query). The corners are
// kept at the agent's own height: the surface's heights are shifted so the first corner has the agent's
// y, which on flat ground puts every corner at the agent's y. The agent does not avoid other agents.
class NavAgentPath {
public:
    NavAgentPath() = default;
    explicit NavAgentPath(const glm::vec3& position, float speed = 0.0f);

    const glm::vec3& Position() const { return position; }
    // Puts the agent at position at once and forgets its path.
    void Warp(const glm::vec3& position);

    // Walking speed in world units per second; a negative or non-finite value is taken as 0.
    float Speed() const { return speed; }
    void SetSpeed(float unitsPerSecond);

    // Asks surface for a path from the agent's position to destination and walks it from the next
    // Advance. Returns true when a path was found (complete or partial). Otherwise the agent has no path
    // and stands still; the previous path is forgotten either way.
    bool SetDestination(const NavigationSurface& surface, const glm::vec3& destination);
    // The destination last asked for (not snapped to the surface).
    const glm::vec3& Destination() const { return destination; }
    // Forgets the path; the agent stays where it is.
    void Stop();

    // True from a successful SetDestination until Stop, Warp or a failed SetDestination, including after
    // the agent has reached the end of its path.
    bool HasPath() const { return hasPath; }
    // Paths are computed inside SetDestination, so one is never pending.
    bool PathPending() const { return false; }
    // Status of the last SetDestination; Invalid when the agent has no path.
    NavPathStatus PathStatus() const { return path.Status; }
    // The corners still to walk, the first at the agent's position; a single corner once the agent has
    // reached the end; empty without a path. Valid until the next call of a non-const member.
    std::span<const glm::vec3> Corners() const;
    // True when the agent has a path and stands at its last corner.
    bool ReachedEnd() const { return hasPath && next >= cornerCount; }

    // Length of path still to walk: the sum of the segments from corner 0 (the agent's position) to the
    // last corner, 0 at the end of the path. With no path it is −1, as for a path that is pending,
    // invalid or has no corners.
    float PathRemainingDistance() const;
    // PathRemainingDistance while the agent has a path; the largest finite float when it has none, so an
    // agent without a path never counts as arrived nor as closest to its goal.
    float RemainingDistance() const;

    // Unit direction of travel: toward the next corner while walking; the last direction walked once
    // the end is reached or the path forgotten; zero before the agent has had a path with a segment.
    const glm::vec3& Direction() const { return direction; }
    // Direction × Speed while walking toward a corner, zero otherwise.
    glm::vec3 Velocity() const;

    // Walks Speed × seconds along the path, through as many corners as that distance reaches, and stops
    // at the last one. Does nothing without a path or for seconds <= 0.
    void Advance(float seconds);

private:
    glm::vec3 position{0.0f};
    glm::vec3 destination{0.0f};
    glm::vec3 direction{0.0f};
    float speed = 0.0f;
    bool hasPath = false;
    // Copies path.Corners[next] and lengthAfter[next] (when next is in the path), made whenever next
    // changes: walking and the remaining distance read only this object, not the path's arrays, which
    // for thousands of agents are scattered over the heap.
    void TakeNextCorner();

    // Corners at the agent's height. Corners[next - 1] follows the agent's position (written when the
    // corners are read, hence mutable), so the corners from there on are the path left. Reused by
    // SetDestination: a new destination allocates only when its path outgrows the last one.
    mutable NavPath path;
    // lengthAfter[i]: path length from path.Corners[i] to the last corner.
    std::vector<float> lengthAfter;
    size_t next = 0;
    size_t cornerCount = 0; // path.Corners.size() while the agent has a path
    glm::vec3 nextCorner{0.0f};
    float lengthAfterNext = 0.0f;
};

} // namespace cellkeep::platform
