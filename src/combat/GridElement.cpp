/*
 * Turns two independent cell states, hovered and merge candidate, into particle effects and one
 * shared highlight. Each setter switches its own effect, stores its flag, then calls
 * UpdateHighlight. That method works out the highlight from both flags, so the order in which
 * states are switched does not affect the final look.
 */
#include "combat/GridElement.h"

#include "combat/Tower.h"
#include "platform/graphics/Highlight.h"
#include "platform/motion/ParticleEffect.h"

namespace cellkeep::combat {

CELLKEEP_DEFINE_COMPONENT(GridElement, platform::Component) {
    type.Field("gridParticle", &GridElement::gridParticle);
    type.Field("correctGridParticle", &GridElement::correctGridParticle);
    type.Field("IsCanPlaceTower", &GridElement::IsCanPlaceTower);
    type.Field("HoverColor", &GridElement::HoverColor);
    type.Field("MergeColor", &GridElement::MergeColor);
    type.Field("HoverFill", &GridElement::HoverFill);
    type.Field("MergeFill", &GridElement::MergeFill);
}

// Only this cell's reference changes; the tower is not told.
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
    hovered = state;
    UpdateHighlight();
}

void GridElement::ChangeCorrectStateGridParticle(bool state) {
    Switch(correctGridParticle.Get(), state);
    mergeCandidate = state;
    UpdateHighlight();
}

void GridElement::UpdateHighlight() {
    // A cell without a Highlight still plays its particles, as the setters switch those first.
    platform::Highlight* highlight = Object().GetComponent<platform::Highlight>();
    if (!highlight) {
        return;
    }
    if (hovered || mergeCandidate) {
        // With both flags set the cell shows MergeColor at HoverFill; clearing hovered keeps the
        // colour and changes the fill to MergeFill.
        highlight->Show(mergeCandidate ? MergeColor : HoverColor, hovered ? HoverFill : MergeFill);
    } else {
        highlight->Hide();
    }
}

} // namespace cellkeep::combat
