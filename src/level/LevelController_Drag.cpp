// Drag input: pick a tower up with the pointer, drag it over the board, and drop it to move it,
// merge it with a tower of its kind, or swap it with another tower.
#include <glm/geometric.hpp>

#include "combat/Burst.h"
#include "combat/CombatEffects.h"
#include "combat/GameSounds.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/TowersManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/motion/TweenSystem.h"
#include "platform/world/Camera.h"
#include "platform/world/Collider.h"
#include "platform/world/PhysicsSystem.h"

namespace cellkeep::level {

using namespace platform;

namespace {
constexpr float POINTER_RAY_LENGTH = 1000.0f;
constexpr float DROP_TWEEN_SECONDS = 0.2f;
} // namespace

combat::Tower* LevelController::DragTower() const {
    return currentDragTower.Get();
}

bool LevelController::PointerRay(uint32_t mask, PhysicsHit& hit) const {
    const Camera* eye = camera.Get();
    if (!eye) {
        return false;
    }
    const Ray ray = eye->ScreenPointToRay(GetEngine().Pointer().Position());
    return Physics(GetEngine()).Raycast(ray.Origin, ray.Direction, POINTER_RAY_LENGTH, hit, mask);
}

void LevelController::DragInput() {
    const PointerInput& pointer = GetEngine().Pointer();
    if (pointer.PressedThisFrame() && !currentDragTower) {
        PickUp();
    }
    // The frame of the press counts as held, so a press and release within one frame still drags.
    if ((pointer.Held() || pointer.PressedThisFrame()) && currentDragTower) {
        Drag();
    }
    if (pointer.ReleasedThisFrame() && currentDragTower) {
        Release();
    }
}

void LevelController::PickUp() {
    PhysicsHit hit;
    if (!PointerRay(towerLayerMask.Bits, hit)) {
        return;
    }
    Collider* collider = Collider::FromHit(GetEngine(), hit);
    combat::Tower* tower = collider ? collider->Object().GetComponent<combat::Tower>() : nullptr;
    if (!tower || !tower->PlacementGrid()) {
        return;
    }
    currentDragTower.Reset(tower);
    startGridElement.Reset(tower->PlacementGrid());
    hasGrabOffset = false;
    isPointerMoved = false;
    tower->ChangeRadiusSphereState(true);
    startGridElement->SetTower(nullptr);
    for (const auto& cell : grids) {
        combat::GridElement* g = cell.Get();
        // Only towers it would merge with light up: two towers of the top tier swap, and the hover
        // highlight of the cell under the tower says where it lands.
        if (g && g->CurrentTower() && MergeResult(*tower, *g->CurrentTower())) {
            g->ChangeCorrectStateGridParticle(true);
        }
    }
}

void LevelController::Drag() {
    PhysicsHit hit;
    if (!PointerRay(dragLayerMask.Bits, hit)) {
        return;
    }
    combat::GridElement* start = startGridElement.Get();
    // The pointer rests where the player touched the tower, usually not over its cell's centre (the
    // ray passes the tower and lands behind it): keep that offset, so the tower and the cell chosen
    // are the ones under the tower as the player sees it.
    if (!hasGrabOffset) {
        hasGrabOffset = true;
        grabOffset = start ? start->GetTransform().GetPosition() - hit.Point : glm::vec3(0.0f);
    }
    const PointerInput& pointer = GetEngine().Pointer();
    isPointerMoved |= glm::distance(pointer.Position(), pointer.PressPosition()) > dragStartPixels;
    const glm::vec3 seen = hit.Point + grabOffset;
    combat::GridElement* reached = nullptr;
    if (isPointerMoved) {
        // The nearest cell within reach: cells are closer together than twice the reach, so the first
        // one found could be a neighbour of the cell under the tower. On equal distances the first wins.
        float best = 0.0f;
        for (const auto& cell : grids) {
            combat::GridElement* g = cell.Get();
            const float d = g ? glm::distance(g->GetTransform().GetPosition(), seen) : 0.0f;
            if (g && d <= magnetToGridDistance && (!reached || d < best)) {
                best = d;
                reached = g;
            }
        }
    } else {
        // Not moved yet: a press and release in place drops the tower back on its own cell.
        reached = start;
    }
    if (reached && reached->IsCanPlaceTower) {
        isLocked = true;
        if (reached != lastGridElement.Get()) {
            if (auto* last = lastGridElement.Get()) {
                last->ChangeStateGridParticle(false);
            }
            lastGridElement.Reset(reached);
            reached->ChangeStateGridParticle(true);
        }
    }
    Transform& t = currentDragTower->GetTransform();
    t.SetPosition(seen + glm::vec3(0, 1, 0) * t.GetLocalScale().y);
}

void LevelController::Release() {
    combat::Tower* tower = currentDragTower.Get();
    combat::GridElement* start = startGridElement.Get();
    if (isLocked && lastGridElement) {
        DropOn(*lastGridElement);
    } else if (start) {
        start->SetTower(tower);
        tower->GetTransform().SetPosition(MakeCreatePosition(*start));
    }
    for (const auto& cell : grids) {
        combat::GridElement* g = cell.Get();
        if (g && g->CurrentTower()) {
            g->ChangeCorrectStateGridParticle(false);
        }
    }
    tower->ChangeRadiusSphereState(false);
    currentDragTower = nullptr;
    startGridElement = nullptr;
    isLocked = false;
    lastGridElement = nullptr;
    hasGrabOffset = false;
    isPointerMoved = false;
}

TemplateRef LevelController::MergeResult(const combat::Tower& dragged, const combat::Tower& other) const {
    data::TowerData* kind = dragged.TowerData();
    if (!kind || other.TowerData() != kind || !towersManager || kind->Tier >= towersManager->MaxTier()) {
        return {};
    }
    // A catalogue without the next tier of this type cannot merge: the towers swap instead of
    // vanishing.
    return kind->Tier == 1 ? towersManager->GetTier2(kind->Type) : towersManager->GetTier3(kind->Type);
}

void LevelController::DropOn(combat::GridElement& target) {
    combat::Tower* tower = currentDragTower.Get();
    combat::GridElement* start = startGridElement.Get();
    TweenEngine& tweens = Tweens(GetEngine());
    const glm::vec3 p = MakeCreatePosition(target);
    Ref<LevelController> self(this);
    tweens.Move(tower->GetTransform(), p, DROP_TWEEN_SECONDS).SetEase(Ease::InCirc).OnComplete([self, p] {
        if (auto* level = self.Get()) {
            combat::PlayBurst(level->GetScene(), level->placeTowerParticleTemplate,
                              p + level->placeTowerParticleOffset);
        }
    });
    combat::Tower* other = target.CurrentTower();
    if (!other) {
        if (start) {
            start->SetTower(nullptr);
        }
        PlaceTower(*tower, target);
        GetEngine().GetTrace().Emit("move", Json{{"towers", Json::array({CellOf(target)})}});
        OnMoveTowers.Raise({tower});
    } else if (TemplateRef next = MergeResult(*tower, *other)) {
        GetScene().Remove(other->Object());
        GetScene().Remove(tower->Object());
        SceneObject& made = GetScene().Create(*next.Value, p, glm::quat(1, 0, 0, 0));
        if (combat::Tower* merged = made.GetComponent<combat::Tower>()) {
            PlaceTower(*merged, target);
            combat::PlayBurst(GetScene(), placeTowerParticleTemplate, p + placeTowerParticleOffset);
            GetEngine().GetTrace().Emit("merge", Json{{"template", next->Name}, {"cell", CellOf(target)}});
            // A flash and a ring that grow with the tier made (the views draw it).
            const float tier = merged->TowerData() ? float(merged->TowerData()->Tier) : 2.0f;
            combat::Effects(GetEngine())
                .AddPop(combat::CombatEffects::PopKind::Merge, p, 0.55f + 0.3f * tier,
                        {1.0f, 0.86f, 0.35f, 1.0f}, tier);
            combat::GameSounds::Play(GetEngine(), "merge");
            OnMergeTowers.Raise(merged);
        }
    } else {
        const glm::vec3 s = start ? MakeCreatePosition(*start) : other->GetTransform().GetPosition();
        tweens.Move(other->GetTransform(), s, DROP_TWEEN_SECONDS).SetEase(Ease::InCirc).OnComplete([self, s] {
            if (auto* level = self.Get()) {
                combat::PlayBurst(level->GetScene(), level->placeTowerParticleTemplate,
                                  s + level->placeTowerParticleOffset);
            }
        });
        if (start) {
            PlaceTower(*other, *start);
        }
        // The dragged tower's second tween (to where the other tower stood) is left out: the tween to
        // p above already takes it to its new cell, so it always comes to rest on that cell even when
        // the other tower was still moving.
        PlaceTower(*tower, target);
        GetEngine().GetTrace().Emit(
            "move", Json{{"towers", Json::array({CellOf(target), start ? CellOf(*start) : Json(nullptr)})}});
        OnMoveTowers.Raise({tower, other});
    }
    target.ChangeStateGridParticle(false);
}

} // namespace cellkeep::level
