// The board: cells in a checkerboard of two templates, road cells, both bases, the navigation data.
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelData.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/world/NavSurface.h"

namespace cellkeep::level {

using namespace platform;

// Local to the container. Board y runs toward negative Z: with gridSize 1.5, cell (2, 3) lies at
// (3, 0, -4.5).
glm::vec3 LevelController::BoardPosition(int x, int y) const {
    return {gridSize * float(x), 0.0f, -gridSize * float(y)};
}

Json LevelController::CellOf(const combat::GridElement& grid) {
    const glm::ivec2 at = grid.Coordinate();
    return Json::array({at.x, at.y});
}

combat::GridElement* LevelController::CellAt(glm::ivec2 coordinate) const {
    for (const auto& ref : grids) {
        if (combat::GridElement* g = ref.Get(); g && g->Coordinate() == coordinate) {
            return g;
        }
    }
    return nullptr;
}

// PickUp clears the start cell's tower, so that cell looks empty during a drag. Without this test
// BuyNewTower could fill it before Release puts the dragged tower back.
bool LevelController::IsDragStart(const combat::GridElement& grid) const {
    return currentDragTower && startGridElement.Get() == &grid;
}

void LevelController::CreateLevel() {
    SceneObject* container = gridContainer.Get();
    for (int x = 0; x < levelData->GridX; ++x) {
        for (int y = 0; y < levelData->GridY; ++y) {
            bool road = false;
            // A coordinate listed twice in the road data does no harm, since the flag is only ever
            // raised.
            for (const auto& r : levelData->RoadGame) {
                road |= r.X == x && r.Y == y;
            }
            // Off the road the parity of x + y picks the template: (0, 0) and (1, 1) get the
            // first, (0, 1) and (1, 0) the second.
            const TemplateRef& source =
                road ? roadTemplate : ((x + y) % 2 == 0 ? gridTemplate : secondGridTemplate);
            // An unset template leaves a gap in the board, and the loop goes on with the next
            // cell.
            if (!source) {
                continue;
            }
            // The copy keeps the template's local rotation and scale.
            SceneObject& cell = GetScene().Copy(*source.Value->Root, container);
            if (auto* grid = cell.GetComponent<combat::GridElement>()) {
                // A road cell that has a GridElement still enters grids; this flag is what makes
                // buying and dragging pass it over.
                grid->IsCanPlaceTower = !road;
                grid->SetCoordinate({x, y});
            }
            cell.GetTransform().SetLocalPosition(BoardPosition(x, y));
        }
    }
    auto makeBase = [&](const TemplateRef& source, glm::ivec2 at) -> SceneObject* {
        if (!source) {
            return nullptr;
        }
        SceneObject& base = GetScene().Copy(*source.Value->Root, container);
        base.GetTransform().SetLocalPosition(BoardPosition(at.x, at.y));
        return &base;
    };
    playerBase.Reset(makeBase(playerBaseTemplate, levelData->PlayerBase));
    enemyBase.Reset(makeBase(enemyBaseTemplate, levelData->EnemyBase));
    // Built only after cells and bases stand at their final positions, since the navigation data
    // is made from the scene as it is at this moment.
    if (NavSurface* surface = navigationSurface.Get()) {
        surface->Build();
    }
    // BuyNewTower and AddMoney dereference the price unchecked, so the level must be created
    // before either runs.
    CurrentTowerPrice = std::make_unique<ObservableInt>(firstTowerPrice);
    grids.clear();
    // The search covers the whole scene, not just the copies made above. Its order decides ties in
    // CellAt and in the nearest-cell searches.
    for (combat::GridElement* g : GetScene().FindAll<combat::GridElement>()) {
        grids.emplace_back(g);
    }
}

} // namespace cellkeep::level
