#pragma once
#include <glm/vec2.hpp>

#include "platform/Component.h"

namespace cellkeep::platform {
class ParticleEffect;
}

namespace cellkeep::combat {

class Tower;

// A board cell: its board coordinate, the tower standing on it, whether a tower may stand there, and two
// highlight effects that the drag input switches on and off.
class GridElement : public platform::Component {
    CELLKEEP_REFLECTED(GridElement);

public:
    platform::Ref<platform::ParticleEffect> gridParticle;
    platform::Ref<platform::ParticleEffect> correctGridParticle;
    bool IsCanPlaceTower = true;

    // Column x and row y on the board, as the level lays the board out; (0, 0) for a cell the level did
    // not lay out.
    glm::ivec2 Coordinate() const { return coordinate; }
    void SetCoordinate(glm::ivec2 at) { coordinate = at; }
    Tower* CurrentTower() const { return currentTower.Get(); }
    // Sets the standing tower; none empties the cell.
    void SetTower(Tower* tower);
    // Plays the cell-under-the-dragged-tower effect when state is true, stops it when false.
    void ChangeStateGridParticle(bool state);
    // The same for the merge-candidate effect.
    void ChangeCorrectStateGridParticle(bool state);

private:
    platform::Ref<Tower> currentTower;
    glm::ivec2 coordinate{0};
};

} // namespace cellkeep::combat
