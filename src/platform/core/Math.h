#pragma once
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

// World space is left-handed with Y up, X right and forward = +Z. Rotations are unit quaternions
// (glm::quat, w first in the constructor); `rotation * vector` turns a vector. Angles at this interface
// are in degrees. A positive angle about an axis turns clockwise when seen looking along that axis:
// +90 about Y takes +Z to +X, +90 about X takes +Z to -Y (pitch down), +90 about Z takes +X to +Y.

namespace cellkeep::platform {

inline const glm::vec3 WorldRight(1.0f, 0.0f, 0.0f);
inline const glm::vec3 WorldUp(0.0f, 1.0f, 0.0f);
inline const glm::vec3 WorldForward(0.0f, 0.0f, 1.0f);

// The rotation that takes +Z to the direction of forward and keeps its +Y as close to up as possible.
// A zero forward gives the identity. When forward is parallel to up (or up is zero) the result is the
// shortest-arc turn from +Z to forward. Neither argument needs to be normalised.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = WorldUp);

// Normalised linear interpolation from a (t = 0) to b (t = 1) along the shorter arc; t is clamped to
// [0, 1]. The result is a unit quaternion (the identity if both inputs are zero).
glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t);

// The rotation that turns by z degrees about Z, then by x about X, then by y about Y (q = qY * qX * qZ).
glm::quat Euler(float x, float y, float z);
glm::quat Euler(const glm::vec3& degrees);

// The Euler angles (x, y, z) in degrees of a rotation, in the order of Euler above, each in [0, 360).
// x comes from [0, 90] or [270, 360); at x = 90 or 270 (gimbal lock) z is 0 and y carries the turn.
// q need not be normalised but must not be zero.
glm::vec3 EulerAngles(const glm::quat& q);

// Straight-line distance between two triples of Euler angles in degrees, taken component by component
// with no wrap: 359.5 against 0.5 differs by 359, not 1.
float EulerDistance(const glm::vec3& eulerA, const glm::vec3& eulerB);
// EulerDistance of the Euler angles of two rotations.
float EulerDistance(const glm::quat& a, const glm::quat& b);

// The angle in degrees, in [0, 180], of the smallest turn that takes rotation a to rotation b. q and -q
// are the same rotation (angle 0); neither needs to be normalised but neither may be zero.
float AngleBetween(const glm::quat& a, const glm::quat& b);

// current moved straight toward target by at most maxDistance (world units, negative treated as 0);
// target itself once it is within reach.
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance);

// a + b and a × b clamped to the 32-bit range instead of overflowing: stored counts and money stay at
// their limit rather than wrapping to negative values.
int32_t SaturatingAdd(int32_t a, int32_t b);
int32_t SaturatingMultiply(int32_t a, int32_t b);

} // namespace cellkeep::platform
