/*
 * Converts between world space, the viewport and screen pixels for a perspective camera. The view
 * matrix comes from the object's transform and the projection from the lens fields and the current
 * screen size; nothing is cached, so each call sees the latest values. World points go through
 * both matrices, while rays are built directly from the field of view and the rotation.
 */
#include "platform/world/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Camera, Component) {
    type.Field("FieldOfView", &Camera::FieldOfView);
    type.Field("NearClip", &Camera::NearClip);
    type.Field("FarClip", &Camera::FarClip);
    type.Field("Main", &Camera::Main);
}

Camera* Camera::MainOf(Scene& scene) {
    for (Camera* c : scene.FindAll<Camera>()) {
        if (c->Main && c->Object().IsShownInHierarchy()) {
            return c;
        }
    }
    return nullptr;
}

float Camera::Aspect() const {
    const glm::ivec2 size = GetEngine().ScreenSize();
    return size.y > 0 ? float(size.x) / float(size.y) : 1.0f;
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    // Scale is left out on purpose: a scaled object would otherwise stretch view space, and view z
    // would no longer be a distance in world units.
    const glm::mat4 world =
        glm::translate(glm::mat4(1.0f), t.GetPosition()) * glm::mat4_cast(t.GetRotation());
    return glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(FieldOfView), Aspect(), NearClip, FarClip);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = ProjectionMatrix() * view;
    // With this projection w equals the view depth, so it is 0 for a point in the camera's own
    // plane, where the division would fail. For points behind the camera w is negative and mirrors
    // x and y, so callers must check the sign of z.
    if (clip.w == 0.0f) {
        return {0.5f, 0.5f, view.z};
    }
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {(ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, view.z};
}

glm::vec2 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 v = WorldToViewportPoint(world);
    const glm::ivec2 size = GetEngine().ScreenSize();
    return {v.x * float(size.x), (1.0f - v.y) * float(size.y)};
}

Ray Camera::ViewportPointToRay(const glm::vec2& viewport) const {
    // Camera space: the near-plane point under the viewport point, then to world.
    const float tanHalf = std::tan(glm::radians(FieldOfView) * 0.5f);
    // Example: at 90 degrees on a square screen, viewport (0.75, 0.5) gives (0.5, 0, 1) before
    // normalizing.
    const glm::vec3 local((viewport.x * 2.0f - 1.0f) * tanHalf * Aspect(),
                          (viewport.y * 2.0f - 1.0f) * tanHalf, 1.0f);
    const Transform& t = GetTransform();
    Ray ray;
    ray.Origin = t.GetPosition();
    ray.Direction = glm::normalize(t.GetRotation() * local);
    return ray;
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    const glm::ivec2 size = GetEngine().ScreenSize();
    // Pixel y grows downward and viewport y upward, hence the flip: on 800 x 600, pixel (200, 150)
    // becomes (0.25, 0.75). A side of size 0 falls back to the centre.
    const glm::vec2 viewport(size.x > 0 ? screen.x / float(size.x) : 0.5f,
                             size.y > 0 ? 1.0f - screen.y / float(size.y) : 0.5f);
    return ViewportPointToRay(viewport);
}

} // namespace cellkeep::platform
