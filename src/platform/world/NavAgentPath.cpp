/*
 * Moves a position along a stored list of corners and reports the distance left without summing
 * the list again. SetDestination takes the corners from the surface and works out the length
 * behind each one; Advance then uses them up by raising next. While a path is held, TakeNextCorner
 * has to follow each change of next, because movement and remaining distance read only its copies.
 * Stop drops the path but keeps position, destination and direction.
 */
#include "platform/world/NavAgentPath.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace cellkeep::platform {

namespace {
// A corner closer than this (world units) after a step counts as reached, so float rounding of the
// distance walked never leaves an agent a hair short of the end.
constexpr float CornerTolerance = 1e-5f;
} // namespace

NavAgentPath::NavAgentPath(const glm::vec3& position, float speed) : position(position) {
    SetSpeed(speed);
}

void NavAgentPath::Warp(const glm::vec3& newPosition) {
    position = newPosition;
    Stop();
}

void NavAgentPath::SetSpeed(float unitsPerSecond) {
    speed = std::isfinite(unitsPerSecond) && unitsPerSecond > 0.0f ? unitsPerSecond : 0.0f;
}

bool NavAgentPath::SetDestination(const NavigationSurface& surface, const glm::vec3& newDestination) {
    destination = newDestination;
    surface.FindPath(position, destination, path);
    std::vector<glm::vec3>& corners = path.Corners;
    if (path.Status == NavPathStatus::Invalid || corners.empty()) {
        Stop();
        return false;
    }
    // Corner 0 is the surface point under the start; the agent walks from where it stands, at its height.
    const float surfaceStart = corners.front().y;
    // Only height differences survive: with the agent at y 1.0 and a surface start of 0.2, a
    // corner at 0.7 moves to 1.5.
    for (glm::vec3& corner : corners) {
        corner.y = position.y + (corner.y - surfaceStart);
    }
    // Must precede the length sums, so that the first segment is measured from where the agent
    // really stands.
    corners.front() = position;
    lengthAfter.resize(corners.size());
    lengthAfter.back() = 0.0f;
    // Summed from the end backwards: segments of 3 and 4 give lengthAfter {7, 4, 0}.
    for (size_t i = corners.size() - 1; i-- > 0;) {
        lengthAfter[i] = lengthAfter[i + 1] + glm::distance(corners[i], corners[i + 1]);
    }
    hasPath = true;
    // A path of one corner therefore counts as finished at once, with 0 remaining.
    next = 1;
    cornerCount = corners.size();
    TakeNextCorner();
    // Sets the heading now so that Velocity is right before the first Advance.
    if (next < corners.size()) {
        const glm::vec3 toNext = corners[next] - position;
        const float length = glm::length(toNext);
        if (length > 0.0f) {
            direction = toNext / length;
        }
    }
    return true;
}

void NavAgentPath::Stop() {
    hasPath = false;
    path.Status = NavPathStatus::Invalid;
    path.Corners.clear();
    lengthAfter.clear();
    next = 0;
    cornerCount = 0;
}

void NavAgentPath::TakeNextCorner() {
    if (next < cornerCount) {
        nextCorner = path.Corners[next];
        lengthAfterNext = lengthAfter[next];
    }
}

std::span<const glm::vec3> NavAgentPath::Corners() const {
    if (!hasPath) {
        return {};
    }
    // next is at least 1 while a path is held, so the index is valid.
    path.Corners[next - 1] = position;
    return std::span<const glm::vec3>(path.Corners).subspan(next - 1);
}

float NavAgentPath::PathRemainingDistance() const {
    if (!hasPath) {
        return -1.0f;
    }
    if (next >= cornerCount) {
        return 0.0f;
    }
    return glm::distance(position, nextCorner) + lengthAfterNext;
}

float NavAgentPath::RemainingDistance() const {
    return hasPath ? PathRemainingDistance() : std::numeric_limits<float>::max();
}

glm::vec3 NavAgentPath::Velocity() const {
    return hasPath && next < cornerCount ? direction * speed : glm::vec3(0.0f);
}

void NavAgentPath::Advance(float seconds) {
    float step = speed * seconds;
    // Written as a negation so that a NaN step is rejected too.
    if (!hasPath || next >= cornerCount || !(step > 0.0f)) {
        return;
    }
    while (next < cornerCount) {
        const glm::vec3 toNext = nextCorner - position;
        const float length = glm::length(toNext);
        if (step < length - CornerTolerance) {
            direction = toNext / length;
            position += direction * step;
            break;
        }
        if (length > 0.0f) {
            direction = toNext / length;
        }
        position = nextCorner;
        // The rest of the step carries over: 0.5 against a corner 0.3 away leaves 0.2 for the next
        // segment.
        step -= length;
        ++next;
        TakeNextCorner();
    }
}

} // namespace cellkeep::platform
