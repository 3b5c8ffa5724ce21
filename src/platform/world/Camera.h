#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace cellkeep::platform {

// A ray in world space; Direction has unit length.
struct Ray {
    glm::vec3 Origin{0.0f};
    glm::vec3 Direction{0.0f, 0.0f, 1.0f};
};

// A perspective camera looking along its object's forward axis (+Z, left-handed, Y up). The aspect
// ratio is the engine's screen size. Screen points are pixels with the origin at the top-left;
// viewport points run from (0, 0) at the bottom-left to (1, 1) at the top-right.
class Camera : public Component {
    CELLKEEP_REFLECTED(Camera);

public:
    float FieldOfView = 60.0f; // vertical, degrees
    float NearClip = 0.3f;
    float FarClip = 1000.0f;
    bool Main = true; // the scene's main camera is the first shown camera with this set

    // The first shown camera marked Main, or nullptr.
    static Camera* MainOf(Scene& scene);

    float Aspect() const;
    glm::mat4 ViewMatrix() const;
    // Left-handed perspective, depth to [-1, 1].
    glm::mat4 ProjectionMatrix() const;
    // x, y in viewport units; z = distance in front of the camera along its forward axis (negative
    // behind it).
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec2 WorldToScreenPoint(const glm::vec3& world) const;
    // The ray from the camera's position through a viewport point, or a screen point in pixels.
    Ray ViewportPointToRay(const glm::vec2& viewport) const;
    Ray ScreenPointToRay(const glm::vec2& screen) const;
};

} // namespace cellkeep::platform
