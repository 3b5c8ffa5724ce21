#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/world/NavigationSurface.h"

namespace cellkeep::test {

// Board geometry as the level lays it out: cell (x, y) centred at (1.5 x, 0, -1.5 y), each road cell or
// base a 1.5 x 0.2 x 1.5 box, so the walkable tops lie at y = 0.1.
constexpr float BoardCell = 1.5f;
constexpr float BoardTop = 0.1f;

inline glm::vec3 CellCenter(int x, int y) {
    return {BoardCell * x, 0.0f, -BoardCell * y};
}

inline platform::NavBuildInput BoardInput(const std::vector<glm::ivec2>& cells) {
    platform::NavBuildInput input;
    for (const glm::ivec2& cell : cells) {
        input.Boxes.push_back({CellCenter(cell.x, cell.y), {BoardCell, 2.0f * BoardTop, BoardCell}});
    }
    return input;
}

// An L of eight road cells: (0, 0) to (4, 0), then up to (4, 3).
inline std::vector<glm::ivec2> LRoad() {
    return {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}};
}

// True when p lies over one of the cells (x and z only), with tolerance.
inline bool OverCells(const std::vector<glm::ivec2>& cells, const glm::vec3& p, float tolerance = 1e-3f) {
    for (const glm::ivec2& cell : cells) {
        const glm::vec3 c = CellCenter(cell.x, cell.y);
        const float half = 0.5f * BoardCell + tolerance;
        if (p.x >= c.x - half && p.x <= c.x + half && p.z >= c.z - half && p.z <= c.z + half) {
            return true;
        }
    }
    return false;
}

} // namespace cellkeep::test
