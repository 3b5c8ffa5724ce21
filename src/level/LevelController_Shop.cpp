// The tower shop: buying onto the free cell nearest the enemy base, and placing towers on cells.
#include <glm/geometric.hpp>

#include "combat/Burst.h"
#include "combat/GameSounds.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelData.h"
#include "data/LevelStoreManager.h"
#include "data/TowersManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace cellkeep::level {

using namespace platform;

namespace {
constexpr int LONG_TAP_MS = 100;
} // namespace

// Buying, dropping and putting back all use this point, so towers rest at one height. A cell at
// (3, 1, 0) with local scale Y 0.5 gives (3, 1.35, 0).
glm::vec3 LevelController::MakeCreatePosition(combat::GridElement& grid) const {
    const Transform& t = grid.GetTransform();
    return t.GetPosition() + glm::vec3(0, 1, 0) * t.GetLocalScale().y * PLACEMENT_HEIGHT_FACTOR;
}

// Callers see to the tower's position themselves: BuyNewTower creates it at the placement point
// and DropOn tweens it there. Without an enemy base the origin is passed instead.
void LevelController::PlaceTower(combat::Tower& tower, combat::GridElement& grid) {
    SceneObject* base = enemyBase.Get();
    tower.SetPlaced(grid, base ? base->GetTransform().GetPosition() : glm::vec3(0.0f));
    tower.SetAfterPlaced();
}

// All checks come before the payment, so an early return leaves money, price and purchase count as
// they were. With money 12, price 10 and a step of 5, a purchase leaves money 2 and price 15.
void LevelController::BuyNewTower() {
    ObservableInt& money = levelStoreManager->Money();
    if (leaving || money.Value() < CurrentTowerPrice->Value()) {
        return;
    }
    // Done before the cell search, so it happens even when the board turns out to be full.
    if (fsm->Is(LevelState::Init) && levelData->Number >= 2 && levelUIController) {
        levelUIController->StartWaveButtonActive();
    }
    combat::GridElement* cell = FreeCellForPurchase();
    if (!cell || !towersManager) {
        return;
    }
    const float r = GetEngine().GetRandom().Range(0.0f, 1.0f);
    TemplateRef choice;
    const auto& tutorial = towersManager->TutorialTowers();
    // The count doubles as the index: with two tutorial towers, the first two purchases take them
    // in order and the third is random.
    if (levelData->Number == 1 && towersCountBuy < int32_t(tutorial.size())) {
        choice = tutorial[size_t(towersCountBuy)];
    } else if (r > 1.0f - levelStoreManager->CurrentLuckUpgrade()) {
        // A luck of 0.1 leads here for r above 0.9, about one purchase in ten; with luck 0 it
        // cannot happen, as r does not exceed 1.
        choice = towersManager->GetRandomTier2();
    } else {
        choice = towersManager->GetRandomTier1();
    }
    if (!choice) {
        return;
    }
    const glm::vec3 at = MakeCreatePosition(*cell);
    SceneObject& made = GetScene().Create(*choice.Value, at, glm::quat(1, 0, 0, 0));
    combat::Tower* tower = made.GetComponent<combat::Tower>();
    if (!tower) {
        // A template without a Tower component is taken out again and costs nothing.
        GetScene().Remove(made);
        return;
    }
    PlaceTower(*tower, *cell);
    combat::PlayBurst(GetScene(), placeTowerParticleTemplate, at + placeTowerParticleOffset);
    if (levelStoreManager->IsVibration()) {
        GetEngine().Haptics().Vibrate(LONG_TAP_MS);
    }
    ++towersCountBuy;
    money.SetValue(money.Value() - CurrentTowerPrice->Value());
    // Raised only after the charge, which still needs the old price. Saturating keeps a huge price
    // from wrapping to a negative one that any balance could pay.
    CurrentTowerPrice->SetValue(platform::SaturatingAdd(CurrentTowerPrice->Value(), addNextTowerPrice));
    isCanBuyTower = money.Value() >= CurrentTowerPrice->Value();
    GetEngine().GetTrace().Emit("buy", Json{{"template", choice->Name}, {"cell", CellOf(*cell)}});
    combat::GameSounds::Play(GetEngine(), "buy");
    // Raised last, so listeners find the tower placed and the new money and price set.
    OnBuyTower.Raise(tower);
}

combat::GridElement* LevelController::FreeCellForPurchase() const {
    SceneObject* base = enemyBase.Get();
    const glm::vec3 from = base ? base->GetTransform().GetPosition() : glm::vec3(0.0f);
    combat::GridElement* cell = nullptr;
    float best = 0.0f;
    for (const auto& ref : grids) {
        combat::GridElement* g = ref.Get();
        // PickUp empties the start cell, so it would look free; buying onto it would take the
        // place a cancelled drag returns to.
        if (!g || g->CurrentTower() || !g->IsCanPlaceTower || IsDragStart(*g)) {
            continue;
        }
        // Strictly nearer: among equal distances the first in Grids stays.
        const float d = glm::distance(g->GetTransform().GetPosition(), from);
        // The first usable cell is taken whatever its distance, since best means nothing until
        // then. Distances 4, 3, 3 pick the second cell.
        if (!cell || d < best) {
            cell = g;
            best = d;
        }
    }
    return cell;
}

} // namespace cellkeep::level
