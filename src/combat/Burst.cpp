/*
 * Spawns a throwaway copy of an effect template and schedules its removal in the same call, so
 * callers have no handle to keep or clean up.
 */
#include "combat/Burst.h"

#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "platform/motion/ParticleEffect.h"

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
