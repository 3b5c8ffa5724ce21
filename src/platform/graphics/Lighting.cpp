/*
 * Registers the light's data fields, picks the light a scene is shaded with and gives the sun's
 * direction at unit length.
 */
#include "platform/graphics/Lighting.h"

#include <glm/geometric.hpp>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Lighting, Component) {
    type.Field("Sun", &Lighting::Sun);
    type.Field("SunStrength", &Lighting::SunStrength);
    type.Field("SunDirection", &Lighting::SunDirection);
    type.Field("Sky", &Lighting::Sky);
    type.Field("Ground", &Lighting::Ground);
    type.Field("AmbientStrength", &Lighting::AmbientStrength);
    type.Field("Rim", &Lighting::Rim);
    type.Field("RimStrength", &Lighting::RimStrength);
    type.Field("EdgeDarkening", &Lighting::EdgeDarkening);
    type.Field("ContactDarkening", &Lighting::ContactDarkening);
    type.Field("Grain", &Lighting::Grain);
    type.Field("Fog", &Lighting::Fog);
    type.Field("FogStart", &Lighting::FogStart);
    type.Field("FogEnd", &Lighting::FogEnd);
    type.Field("Shadow", &Lighting::Shadow);
}

// Takes the first match in the order FindAll returns, so with several shown lights that order
// decides; lights on hidden or removed objects are passed over.
const Lighting* Lighting::Of(Scene& scene) {
    for (const Lighting* l : scene.FindAll<Lighting>()) {
        if (l->Object().IsShownInHierarchy() && !l->Object().IsRemoved()) {
            return l;
        }
    }
    return nullptr;
}

glm::vec3 Lighting::TowardSun() const {
    const float length = glm::length(SunDirection);
    // Dividing by a length of zero would give NaN components, hence the fallback; (0, 2, 0) has
    // length 2 and gives (0, 1, 0).
    return length > 1e-6f ? SunDirection / length : glm::vec3(0.0f, 1.0f, 0.0f);
}

} // namespace cellkeep::platform
