#pragma once
#include <glm/vec2.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"

namespace cellkeep::platform {
class ParticleEffect;
}

namespace cellkeep::combat {

class Tower;

// A board cell: its board coordinate, the tower standing on it, whether a tower may stand there, and two
// highlight effects that the drag input switches on and off. Each state plays its particle effect and
// lights the Highlight on the cell's own object: in the merge colour while the cell is a merge
// candidate (else the hover colour), with the hover fill while a dragged tower is over it (else the
// merge fill).
class GridElement : public platform::Component {
    CELLKEEP_REFLECTED(GridElement);

public:
    platform::Ref<platform::ParticleEffect> gridParticle;
    platform::Ref<platform::ParticleEffect> correctGridParticle;
    bool IsCanPlaceTower = true;
    platform::Color HoverColor;
    platform::Color MergeColor;
    float HoverFill = 0.45f;
    float MergeFill = 0.3f;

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
    void UpdateHighlight();

    platform::Ref<Tower> currentTower;
    glm::ivec2 coordinate{0};
    bool hovered = false;
    bool mergeCandidate = false;
};

} // namespace cellkeep::combat
