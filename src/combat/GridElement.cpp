#include "combat/GridElement.h"

#include "combat/Tower.h"
#include "platform/motion/ParticleEffect.h"

namespace cellkeep::combat {

CELLKEEP_DEFINE_COMPONENT(GridElement, platform::Component) {
    type.Field("gridParticle", &GridElement::gridParticle);
    type.Field("correctGridParticle", &GridElement::correctGridParticle);
    type.Field("IsCanPlaceTower", &GridElement::IsCanPlaceTower);
}

void GridElement::SetTower(Tower* tower) {
    currentTower.Reset(tower);
}

namespace {
void Switch(platform::ParticleEffect* effect, bool state) {
    if (!effect) {
        return;
    }
    if (state) {
        effect->Play();
    } else {
        effect->Stop();
    }
}
} // namespace

void GridElement::ChangeStateGridParticle(bool state) {
    Switch(gridParticle.Get(), state);
}

void GridElement::ChangeCorrectStateGridParticle(bool state) {
    Switch(correctGridParticle.Get(), state);
}

} // namespace cellkeep::combat
