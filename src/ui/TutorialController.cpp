// The tutorial. Sections: set-up (subscriptions to the level's events), buy and merge steps, start,
// countdown and move steps, hands (pointing and pulsing).
#include "ui/TutorialController.h"

#include <algorithm>

#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "platform/core/Engine.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/RectTransform.h"
#include "platform/world/Camera.h"

namespace cellkeep::ui {

using namespace platform;
using combat::Tower;
using level::LevelController;

namespace {
constexpr float HAND_PULSE_SCALE = 0.9f;
constexpr float HAND_PULSE_SECONDS = 0.5f;
constexpr float HAND_MOVE_SECONDS = 1.0f;

// Ends a subscription if it is open; the id reads 0 afterwards.
template <class... Args> void Unsubscribe(Event<Args...>& event, SubscriptionId& id) {
    // Zero stands for no open subscription, which makes a repeated call harmless: OnDestroyed can
    // pass ids that an earlier step has already ended.
    if (id != 0) {
        event.Unsubscribe(id);
        id = 0;
    }
}

// A tower that is gone or is going at the end of this frame (merged away) is not pointed at.
Tower* Standing(const Ref<Tower>& tower) {
    Tower* t = tower.Get();
    return t && !t->Object().IsRemoved() ? t : nullptr;
}
} // namespace

CELLKEEP_DEFINE_COMPONENT(TutorialController, level::TutorialView) {
    type.Field("handMergeTutorialTransform", &TutorialController::handMergeTutorialTransform);
    type.Field("handBuyTutorialTransform", &TutorialController::handBuyTutorialTransform);
    type.Field("handStartTutorialTransform", &TutorialController::handStartTutorialTransform);
    type.Field("handExitTutorialTransform", &TutorialController::handExitTutorialTransform);
    type.Field("handMoveOffset", &TutorialController::handMoveOffset);
    type.Field("canvas", &TutorialController::canvas);
}

// --- Set-up ---

void TutorialController::OnCreate() {
    // Without a level controller nothing is subscribed and ShowTutorial returns at once, so the
    // steps never start.
    levelController.Reset(GetScene().FindFirst<LevelController>());
    if (LevelController* level = levelController.Get()) {
        // On every level; the handlers return at once until ShowTutorial.
        buySubscription =
            level->OnBuyTower.Subscribe(ComponentLifetime(), [this](Tower* t) { AddTowers(t); });
        mergeSubscription =
            level->OnMergeTowers.Subscribe(ComponentLifetime(), [this](Tower* t) { OnMerge(t); });
        moveSubscription = level->OnMoveTowers.Subscribe(
            ComponentLifetime(), [this](std::vector<Tower*> moved) { OnMoveTowers(moved); });
    }
    ShowMovingHand(false);
    ShowHand(handExitTutorialTransform, false);
    ShowHand(handBuyTutorialTransform, false);
    ShowHand(handStartTutorialTransform, false);
    towers.clear();
    camera.Reset(Camera::MainOf(GetScene()));
}

void TutorialController::OnDestroyed() {
    // The events belong to the level controller, so once it is gone there is nothing left to
    // unsubscribe from. The two OnMoveTowers ids are separate subscriptions, one for the merge
    // step and one for the move step.
    LevelController* level = levelController.Get();
    if (!level) {
        return;
    }
    Unsubscribe(level->OnBuyTower, buySubscription);
    Unsubscribe(level->OnMergeTowers, mergeSubscription);
    Unsubscribe(level->OnMoveTowers, moveSubscription);
    Unsubscribe(level->OnMoveTowers, lastMoveSubscription);
    Unsubscribe(level->Fsm().OnChange, stateSubscription);
}

void TutorialController::ShowTutorial() {
    LevelController* level = levelController.Get();
    // A second call would overwrite the id of the state subscription and lose the first one. The
    // flag is never cleared in this class: steps finish by ending subscriptions and hiding hands,
    // so IsRunning stays true after the last step.
    if (!level || isNeedTutorial) {
        return;
    }
    isNeedTutorial = true;
    ShowHand(handBuyTutorialTransform, true);
    // The machine is already in Init: only later changes arrive.
    stateSubscription =
        level->Fsm().OnChange.Subscribe(ComponentLifetime(), [this](LevelState s) { OnChangeGameState(s); });
    if (SceneObject* hand = handBuyTutorialTransform.Get()) {
        Pulse(*hand);
    }
}

void TutorialController::ShowExitTutorial() {
    if (SceneObject* hand = handExitTutorialTransform.Get()) {
        hand->SetShown(true);
        Pulse(*hand);
    }
}

// --- Buy and merge steps ---

void TutorialController::AddTowers(Tower* tower) {
    // Purchases made before ShowTutorial are not listed, so the count of two starts when the
    // tutorial does.
    if (!isNeedTutorial || !tower) {
        return;
    }
    towers.emplace_back(tower);
    // StartHandAnimation also ends the buy subscription, so the list stays at these two towers.
    if (towers.size() == 2) {
        ShowMovingHand(true);
        StartHandAnimation();
        ShowHand(handBuyTutorialTransform, false);
    }
}

// Called for the second purchase and again whenever a listed tower moves, since the path is
// computed from the positions at the time of the call. When either tower no longer stands, the
// hand keeps its previous path.
void TutorialController::StartHandAnimation() {
    if (towers.size() < 2) {
        return;
    }
    Tower* first = Standing(towers[0]);
    Tower* second = Standing(towers[1]);
    if (first && second) {
        HandAnimation(first->GetTransform().GetPosition(), second->GetTransform().GetPosition());
    }
    if (LevelController* level = levelController.Get()) {
        Unsubscribe(level->OnBuyTower, buySubscription);
    }
}

void TutorialController::OnMoveTowers(const std::vector<Tower*>& moved) {
    if (!isNeedTutorial || towers.size() < 2) {
        return;
    }
    // The null test matters when a listed tower is gone: its empty reference must not match a null
    // entry in moved.
    auto listed = [&](const Ref<Tower>& t) {
        return std::find(moved.begin(), moved.end(), t.Get()) != moved.end() && t.Get() != nullptr;
    };
    if (listed(towers[0]) || listed(towers[1])) {
        StartHandAnimation();
    }
}

void TutorialController::OnMerge(Tower* newTower) {
    if (!isNeedTutorial) {
        return;
    }
    LevelController* level = levelController.Get();
    // Only the first merge counts: with its subscription ended, later merges cannot replace
    // mergedTower, and later moves no longer restart the merge path.
    if (level) {
        Unsubscribe(level->OnMergeTowers, mergeSubscription);
        Unsubscribe(level->OnMoveTowers, moveSubscription);
    }
    mergedTower.Reset(newTower);
    ShowMovingHand(false);
    if (level) {
        level->ShowWaveButton();
    }
    if (SceneObject* hand = handStartTutorialTransform.Get()) {
        hand->SetShown(true);
        Pulse(*hand);
    }
}

// --- Start, countdown and move steps ---

void TutorialController::OnChangeGameState(LevelState levelState) {
    if (!isNeedTutorial) {
        return;
    }
    LevelController* level = levelController.Get();
    switch (levelState) {
    case LevelState::Init:
        break;
    case LevelState::PrePlay:
        // Only the start hand is hidden here. When the level starts before a merge, the moving
        // hand keeps pointing through the countdown until Play deals with it.
        ShowHand(handStartTutorialTransform, false);
        break;
    case LevelState::Play: {
        if (!level) {
            break;
        }
        // A level started before the merge (or before the second purchase) leaves those steps open:
        // Play ends them, so that no merge hand or start hand appears during play.
        Unsubscribe(level->OnBuyTower, buySubscription);
        Unsubscribe(level->OnMergeTowers, mergeSubscription);
        Unsubscribe(level->OnMoveTowers, moveSubscription);
        ShowHand(handBuyTutorialTransform, false);
        ShowHand(handStartTutorialTransform, false);
        moveTarget.Reset(FindMoveTarget());
        Tower* from = MoveStartTower();
        if (!from || !moveTarget) {
            // Nothing to move, or nowhere to point: the move step is skipped.
            ShowMovingHand(false);
            break;
        }
        ShowMovingHand(true);
        HandAnimation(from->GetTransform().GetPosition(), moveTarget->GetTransform().GetPosition());
        // A repeated Play while the step is still open must not subscribe again: the first id
        // would be overwritten and could no longer be ended.
        if (lastMoveSubscription == 0) {
            lastMoveSubscription = level->OnMoveTowers.Subscribe(
                ComponentLifetime(), [this](std::vector<Tower*> moved) { OnLastMoveTowers(moved); });
        }
        break;
    }
    case LevelState::Lose:
    case LevelState::Win:
        ShowMovingHand(false);
        break;
    }
}

// One move of any tower completes the step; which towers moved is not looked at.
void TutorialController::OnLastMoveTowers(const std::vector<Tower*>&) {
    ShowMovingHand(false);
    if (LevelController* level = levelController.Get()) {
        Unsubscribe(level->OnMoveTowers, lastMoveSubscription);
    }
}

Tower* TutorialController::MoveStartTower() const {
    if (Tower* merged = Standing(mergedTower)) {
        return merged;
    }
    // Listed towers are in purchase order, so the earliest one still standing is taken before the
    // board is searched.
    for (const auto& listed : towers) {
        if (Tower* t = Standing(listed)) {
            return t;
        }
    }
    if (LevelController* level = levelController.Get()) {
        for (const auto& cell : level->Grids()) {
            combat::GridElement* g = cell.Get();
            if (Tower* t = g ? g->CurrentTower() : nullptr; t && !t->Object().IsRemoved()) {
                return t;
            }
        }
    }
    return nullptr;
}

combat::GridElement* TutorialController::FindMoveTarget() const {
    LevelController* level = levelController.Get();
    if (!level) {
        return nullptr;
    }
    // Counts only cells that exist and can take a tower. With 30 of them the loop stops at the
    // 23rd; with 10 it runs out and target is the 10th; with none it stays null and Play skips the
    // move step.
    combat::GridElement* target = nullptr;
    int taken = 0;
    for (const auto& cell : level->Grids()) {
        combat::GridElement* g = cell.Get();
        if (!g || !g->IsCanPlaceTower) {
            continue;
        }
        target = g;
        if (++taken == MOVE_TARGET_BUILDABLE_CELL) {
            break;
        }
    }
    return target;
}

// --- Hands ---

glm::vec2 TutorialController::ToCanvas(const glm::vec3& worldPoint) const {
    Camera* cam = camera.Get();
    Canvas* c = canvas.Get();
    // Without a camera or canvas every point maps to the canvas centre, so the hand stays at
    // handMoveOffset.
    if (!cam || !c) {
        return glm::vec2(0.0f);
    }
    // Turns viewport fractions into offsets from the canvas centre, from which the hand's anchored
    // position is measured. On a canvas 1080 wide, x = 0.5 gives 540 - 540 = 0 and x = 0.75 gives
    // 810 - 540 = 270.
    const glm::vec3 viewport = cam->WorldToViewportPoint(worldPoint);
    const glm::vec2 size = c->Size();
    return {viewport.x * size.x - size.x / 2.0f, viewport.y * size.y - size.y / 2.0f};
}

void TutorialController::HandAnimation(const glm::vec3& startWorldPoint, const glm::vec3& finishWorldPoint) {
    RectTransform* hand = handMergeTutorialTransform.Get();
    if (!hand) {
        return;
    }
    if (!camera) {
        camera.Reset(Camera::MainOf(GetScene()));
    }
    const glm::vec2 start = ToCanvas(startWorldPoint) + handMoveOffset;
    const glm::vec2 finish = ToCanvas(finishWorldPoint) + handMoveOffset;
    hand->SetAnchoredPosition(start);
    // The old loop is killed before its handle is overwritten; otherwise two endless sequences
    // would drive the same hand. The hand already stands at start, so the first leg of the new
    // loop runs from there and a round trip takes 2 seconds.
    handAnimation.Kill(false);
    TweenEngine& tweens = Tweens(GetEngine());
    handAnimation = tweens.Sequence(hand->Object().Id())
                        .Append(tweens.AnchoredMove(*hand, finish, HAND_MOVE_SECONDS))
                        .Append(tweens.AnchoredMove(*hand, start, HAND_MOVE_SECONDS))
                        .SetLoops(-1);
}

// Shrinks the hand to 0.9 in half a second and takes as long to return to 1, so every round ends
// at full size. The handle is not kept, so this class has no means of stopping the pulse later.
void TutorialController::Pulse(SceneObject& hand) {
    TweenEngine& tweens = Tweens(GetEngine());
    Transform& t = hand.GetTransform();
    tweens.Sequence(hand.Id())
        .Append(tweens.Scale(t, HAND_PULSE_SCALE, HAND_PULSE_SECONDS))
        .Append(tweens.Scale(t, 1.0f, HAND_PULSE_SECONDS))
        .SetLoops(-1);
}

void TutorialController::ShowHand(const Ref<SceneObject>& hand, bool shown) {
    if (SceneObject* h = hand.Get()) {
        h->SetShown(shown);
    }
}

// Changes visibility only: the running sequence is left alone until the next HandAnimation kills
// it.
void TutorialController::ShowMovingHand(bool shown) {
    if (RectTransform* hand = handMergeTutorialTransform.Get()) {
        hand->Object().SetShown(shown);
    }
}

} // namespace cellkeep::ui
