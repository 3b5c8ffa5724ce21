#pragma once
#include <functional>

namespace cellkeep::platform {
class Engine;
}
namespace cellkeep::combat {
class GridElement;
}

namespace cellkeep::app {

// Drags with the pointer from one board cell to another, as a player's finger would: press over the
// cell's tower (or the cell), move so that the tower stands over the target cell, release; one frame after
// each. The level's own drag input decides what happens (move, swap, merge, or nothing). frame runs one
// frame of the game. Returns false when the scene has no main camera.
bool DragBetweenCells(platform::Engine& engine, combat::GridElement& from, combat::GridElement& to,
                      const std::function<void()>& frame);

} // namespace cellkeep::app
