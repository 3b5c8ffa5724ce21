/*
 * Places a perspective camera so that a world-space box fills the screen between margins, choosing
 * one of two boxes, or the camera's starting position, by aspect ratio. The starting position and
 * field of view are recorded first, then each frame checks the aspect and does the work only when
 * it has changed. The fit itself is iterative: it projects the box's corners, measures how far the
 * picture is from the target window, and corrects the position.
 */
#include "platform/world/CameraFraming.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/world/Camera.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(CameraFraming, Component) {
    type.Field("Centre", &CameraFraming::Centre);
    type.Field("Size", &CameraFraming::Size);
    type.Field("FromAspect", &CameraFraming::FromAspect);
    type.Field("Margin", &CameraFraming::Margin);
    type.Field("WideFromAspect", &CameraFraming::WideFromAspect);
    type.Field("WideCentre", &CameraFraming::WideCentre);
    type.Field("WideSize", &CameraFraming::WideSize);
    type.Field("WideMargin", &CameraFraming::WideMargin);
    type.Field("WideFieldOfView", &CameraFraming::WideFieldOfView);
}

void CameraFraming::OnStart() {
    // Recorded before Apply, which overwrites both the position and the field of view.
    restPosition = GetTransform().GetPosition();
    if (const Camera* camera = Object().GetComponent<Camera>()) {
        restFieldOfView = camera->FieldOfView;
    }
    Apply();
}

void CameraFraming::OnFrame() {
    Apply();
}

void CameraFraming::Apply() {
    Camera* camera = Object().GetComponent<Camera>();
    if (!camera) {
        return;
    }
    const float aspect = camera->Aspect();
    // The initial -1 matches no real aspect, so the first call goes through. Afterwards the camera
    // is left alone until the aspect changes.
    if (aspect == appliedAspect) {
        return;
    }
    appliedAspect = aspect;
    // The field of view first: the framing reads it.
    camera->FieldOfView = IsWide(aspect) && WideFieldOfView > 0.0f ? WideFieldOfView : restFieldOfView;
    Transform& t = GetTransform();
    // With FromAspect 1 and WideFromAspect 1.7, aspect 0.5 gives the rest position, 1.3 the normal
    // box and 1.8 the wide one. A wide aspect is framed even when it lies below FromAspect.
    t.SetPosition(aspect < FromAspect && !IsWide(aspect) ? restPosition : FramedPosition(aspect));
}

glm::vec3 CameraFraming::FramedPosition(float aspect) const {
    return IsWide(aspect) ? Frame(aspect, WideCentre, WideSize, WideMargin)
                          : Frame(aspect, Centre, Size, Margin);
}

glm::vec3 CameraFraming::Frame(float aspect, glm::vec3 centre, glm::vec3 size, glm::vec3 margin) const {
    const Camera* camera = Object().GetComponent<Camera>();
    const float tanHalf = std::tan(glm::radians((camera ? camera->FieldOfView : 60.0f) * 0.5f));
    const glm::quat rotation = GetTransform().GetRotation();
    const glm::vec3 right = rotation * glm::vec3(1, 0, 0), up = rotation * glm::vec3(0, 1, 0),
                    forward = rotation * glm::vec3(0, 0, 1);
    // The window the box is fitted into, in normalised device coordinates.
    const glm::vec3 m = glm::clamp(margin, glm::vec3(0.0f), glm::vec3(0.45f));
    // Device coordinates span 2, hence the doubling: bottom 0.2 and top 0.1 give -0.6 to 0.8. The
    // 0.45 limit keeps the window at least 0.2 across, so dividing by windowHalf is never by zero.
    const glm::vec2 windowLo(-1.0f + 2.0f * m.x, -1.0f + 2.0f * m.y),
        windowHi(1.0f - 2.0f * m.x, 1.0f - 2.0f * m.z);
    const glm::vec2 windowMid = 0.5f * (windowLo + windowHi), windowHalf = 0.5f * (windowHi - windowLo);
    const glm::vec3 half = 0.5f * glm::abs(size);
    // Start on the view line through the centre, then step: scale the distance by how much too large
    // (small) the box looks, and slide across to centre its picture. Perspective makes the two interact;
    // a few rounds settle it well below a pixel.
    float distance = std::max(glm::length(half) * 2.0f, 1.0f);
    glm::vec3 position = centre - forward * distance;
    for (int round = 0; round < 24; ++round) {
        glm::vec2 lo(1e30f), hi(-1e30f);
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 p =
                centre + half * glm::vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
            const glm::vec3 d = p - position;
            // Keeps a corner level with or behind the camera from dividing by zero or flipping its
            // sign.
            const float z = std::max(glm::dot(d, forward), 1e-3f);
            const glm::vec2 ndc(glm::dot(d, right) / (z * tanHalf * aspect), glm::dot(d, up) / (z * tanHalf));
            lo = glm::min(lo, ndc);
            hi = glm::max(hi, ndc);
        }
        const glm::vec2 mid = 0.5f * (lo + hi) - windowMid, span = 0.5f * (hi - lo) / windowHalf;
        // The tighter axis decides, so the box fits on both and may leave room on the other.
        const float need = std::max(span.x, span.y);
        const float along = glm::dot(centre - position, forward);
        // Turns the offset back into world units at the centre's depth, the reverse of the
        // projection above; a picture too far right moves the camera right.
        position += right * (mid.x * along * tanHalf * aspect) + up * (mid.y * along * tanHalf);
        // The new distance is along times need: at 10 units and a need of 1.2 the camera backs off
        // 2, to 12.
        position -= forward * (along * (need - 1.0f));
    }
    return position;
}

} // namespace cellkeep::platform
