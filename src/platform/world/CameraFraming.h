#pragma once
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace cellkeep::platform {

// On a screen at least FromAspect wide for its height (desktop, a phone held sideways), moves its
// object's Camera along and across its view, keeping its rotation and field of view, so that a box of
// the world fills the screen's height (or width, whichever it meets first) less the margins.
// On narrower screens the camera stays where the scene put it.
//
// Fields, as in data:
// - "Centre", "Size": the box in world units (for the game: the board and both bases).
// - "FromAspect": width over height from which the box is framed.
// - "Margin": [sides, bottom, top]: parts of the screen's width (sides) and height left free at its
//   edges (for the interface there), each in [0, 0.45].
// - "WideFromAspect" (0: never), "WideCentre", "WideSize", "WideMargin", "WideFieldOfView" (degrees; 0
//   keeps the camera's): from that aspect on (the interface beside the box rather than above and below
//   it) another box is framed between other margins, with another field of view. The camera's own field
//   of view comes back below that aspect.
class CameraFraming : public Component {
    CELLKEEP_REFLECTED(CameraFraming);

public:
    glm::vec3 Centre{0.0f};
    glm::vec3 Size{10.0f, 1.0f, 10.0f};
    float FromAspect = 1.0f;
    glm::vec3 Margin{0.03f, 0.03f, 0.03f};
    float WideFromAspect = 0.0f;
    glm::vec3 WideCentre{0.0f};
    glm::vec3 WideSize{10.0f, 1.0f, 10.0f};
    glm::vec3 WideMargin{0.0f};
    float WideFieldOfView = 0.0f;

    void OnStart() override;
    void OnFrame() override;

    // Where the camera stands to frame the box at the aspect given (its rotation and field of view as
    // they are now).
    glm::vec3 FramedPosition(float aspect) const;
    // True when the aspect given frames the wide box.
    bool IsWide(float aspect) const { return WideFromAspect > 0.0f && aspect >= WideFromAspect; }

private:
    void Apply();
    glm::vec3 Frame(float aspect, glm::vec3 centre, glm::vec3 size, glm::vec3 margin) const;

    glm::vec3 restPosition{0.0f};
    float restFieldOfView = 60.0f;
    float appliedAspect = -1.0f;
};

} // namespace cellkeep::platform
