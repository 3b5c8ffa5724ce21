#pragma once
#include <glm/vec3.hpp>

namespace cellkeep::platform {
class Scene;
struct TemplateRef;
} // namespace cellkeep::platform

namespace cellkeep::combat {

// Copies a one-shot burst (a hit, a spawn, a placement) at position with the template's own root
// rotation, and removes the copy after its particle effect's main duration (at the end of the frame
// when it carries no effect). Does nothing for an empty reference.
void PlayBurst(platform::Scene& scene, const platform::TemplateRef& burst, const glm::vec3& position);

} // namespace cellkeep::combat
