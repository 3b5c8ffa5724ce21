#pragma once
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace cellkeep::platform {

// Marks its object as walkable ground for the scene's navigation surface: a box of Size (local units,
// scaled by the object's scale) centred at Offset from the object, axis-aligned in world space.
class NavWalkable : public Component {
    CELLKEEP_REFLECTED(NavWalkable);

public:
    glm::vec3 Size{1.0f, 0.2f, 1.0f};
    glm::vec3 Offset{0.0f, -0.1f, 0.0f};
};

} // namespace cellkeep::platform
