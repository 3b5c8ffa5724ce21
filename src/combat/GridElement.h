#pragma once
#include "platform/core/Component.h"

namespace cellkeep::platform {
class ParticleEffect;
}

namespace cellkeep::combat {

class Tower;

// A board cell: the tower standing on it, whether a tower may stand there, and two highlight effects
// that the drag input switches on and off.
class GridElement : public platform::Component {
    CELLKEEP_REFLECTED(GridElement);

public:
    platform::Ref<platform::ParticleEffect> gridParticle;
    platform::Ref<platform::ParticleEffect> correctGridParticle;
    bool IsCanPlaceTower = true;

    Tower* CurrentTower() const { return currentTower.Get(); }
    // Sets the standing tower; none empties the cell.
    void SetTower(Tower* tower);
    // Plays the cell-under-the-dragged-tower effect when state is true, stops it when false.
    void ChangeStateGridParticle(bool state);
    // The same for the merge-candidate effect.
    void ChangeCorrectStateGridParticle(bool state);

private:
    platform::Ref<Tower> currentTower;
};

} // namespace cellkeep::combat
