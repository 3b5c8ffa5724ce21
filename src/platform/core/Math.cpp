#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace cellkeep::platform {

namespace {

// Squared lengths below this count as zero: directions come from world positions a few hundred units
// apart at most, so anything this short is noise.
constexpr float ZERO_LENGTH_SQUARED = 1e-12f;

constexpr double DEGREES_PER_RADIAN = 57.295779513082320876798;

// Shortest-arc turn from +Z to the unit vector to.
glm::quat FromForward(const glm::vec3& to) {
    const float cosine = to.z; // dot(+Z, to)
    if (cosine < -1.0f + 1e-6f) {
        return glm::quat(0.0f, 0.0f, 1.0f, 0.0f); // half turn about Y
    }
    // cross(+Z, to) = (-to.y, to.x, 0); q = (1 + cos, axis * sin) normalised.
    return glm::normalize(glm::quat(1.0f + cosine, -to.y, to.x, 0.0f));
}

// Maps an angle in degrees into [0, 360), including the float that rounds up to 360.
float WrapDegrees(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    const float result = float(wrapped);
    return result >= 360.0f ? 0.0f : result;
}

} // namespace

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float forwardLengthSquared = glm::dot(forward, forward);
    if (!(forwardLengthSquared > ZERO_LENGTH_SQUARED)) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    const glm::vec3 z = forward / std::sqrt(forwardLengthSquared);
    const glm::vec3 side = glm::cross(up, z);
    const float sideLengthSquared = glm::dot(side, side);
    // Also true for a zero up, whose cross product is zero.
    if (!(sideLengthSquared > ZERO_LENGTH_SQUARED * glm::dot(up, up))) {
        return FromForward(z);
    }
    const glm::vec3 x = side / std::sqrt(sideLengthSquared);
    const glm::vec3 y = glm::cross(z, x);
    // Columns are the images of +X, +Y and +Z.
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float sign = glm::dot(a, b) < 0.0f ? -1.0f : 1.0f;
    const glm::quat mixed = a * (1.0f - t) + b * (sign * t);
    const float length = glm::length(mixed);
    if (!(length > 0.0f)) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    return mixed / length;
}

glm::quat Euler(float x, float y, float z) {
    const glm::quat qx = glm::angleAxis(glm::radians(x), WorldRight);
    const glm::quat qy = glm::angleAxis(glm::radians(y), WorldUp);
    const glm::quat qz = glm::angleAxis(glm::radians(z), WorldForward);
    return qy * qx * qz;
}

glm::quat Euler(const glm::vec3& degrees) {
    return Euler(degrees.x, degrees.y, degrees.z);
}

glm::vec3 EulerAngles(const glm::quat& q) {
    // Work in double from the rotation matrix M = Ry * Rx * Rz, whose entries (row, column) are
    //   m01 ..., m02 = sy cx, m10 = cx sz, m11 = cx cz, m12 = -sx, m22 = cy cx,
    //   m00 = cy cz + sy sx sz, m20 = -sy cz + cy sx sz.
    const double norm = double(q.w) * q.w + double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z;
    const double s = norm > 0.0 ? 2.0 / norm : 0.0;
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double m00 = 1.0 - s * (y * y + z * z);
    const double m02 = s * (x * z + w * y);
    const double m10 = s * (x * y + w * z);
    const double m11 = 1.0 - s * (x * x + z * z);
    const double m12 = s * (y * z - w * x);
    const double m20 = s * (x * z - w * y);
    const double m22 = 1.0 - s * (x * x + y * y);

    const double cosX = std::sqrt(m10 * m10 + m11 * m11);
    const double pitch = std::atan2(-m12, cosX);
    double yaw;
    double roll;
    if (cosX > 1e-6) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Gimbal lock: only y - z (or y + z) is defined; put it all in y.
        yaw = std::atan2(-m20, m00);
        roll = 0.0;
    }
    return glm::vec3(WrapDegrees(pitch * DEGREES_PER_RADIAN), WrapDegrees(yaw * DEGREES_PER_RADIAN),
                     WrapDegrees(roll * DEGREES_PER_RADIAN));
}

float EulerDistance(const glm::vec3& eulerA, const glm::vec3& eulerB) {
    return glm::length(eulerA - eulerB);
}

float EulerDistance(const glm::quat& a, const glm::quat& b) {
    return EulerDistance(EulerAngles(a), EulerAngles(b));
}

float AngleBetween(const glm::quat& a, const glm::quat& b) {
    // The relative turn's half angle from its vector part and its scalar part: atan2 keeps small angles
    // exact where acos of a dot product near 1 loses them. Worked in double and rounded once, so the
    // result can be any float near a threshold (a tower's fire test compares it with one).
    const glm::dquat turn = glm::conjugate(glm::normalize(glm::dquat(a))) * glm::normalize(glm::dquat(b));
    const double sine = glm::length(glm::dvec3(turn.x, turn.y, turn.z));
    return float(glm::degrees(2.0 * std::atan2(sine, std::abs(turn.w))));
}

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance) {
    const glm::vec3 toTarget = target - current;
    const float distance = glm::length(toTarget);
    const float step = std::max(maxDistance, 0.0f);
    if (distance <= step || distance == 0.0f) {
        return target;
    }
    return current + toTarget * (step / distance);
}

namespace {
int32_t Clamp32(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
} // namespace

int32_t SaturatingAdd(int32_t a, int32_t b) {
    return Clamp32(int64_t(a) + int64_t(b));
}

int32_t SaturatingMultiply(int32_t a, int32_t b) {
    return Clamp32(int64_t(a) * int64_t(b));
}

} // namespace cellkeep::platform
