#include "combat/Burst.h"

#include "platform/ParticleEffect.h"
#include "platform/Scene.h"
#include "platform/Template.h"

namespace cellkeep::combat {

using namespace platform;

void PlayBurst(Scene& scene, const TemplateRef& burst, const glm::vec3& position) {
    if (!burst) {
        return;
    }
    const glm::quat rotation = burst.Value->Root->GetTransform().GetLocalRotation();
    SceneObject& copy = scene.Create(*burst.Value, position, rotation);
    const ParticleEffect* effect = copy.GetComponent<ParticleEffect>();
    scene.Remove(copy, effect ? effect->MainDuration() : 0.0f);
}

} // namespace cellkeep::combat
