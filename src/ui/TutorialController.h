#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "level/LevelController.h"
#include "level/TutorialView.h"
#include "platform/motion/SequenceHandle.h"

namespace cellkeep::platform {
class Camera;
class Canvas;
class RectTransform;
} // namespace cellkeep::platform

namespace cellkeep::combat {
class Tower;
}

namespace cellkeep::ui {

// The pointing hands of the first level of the first pass: buy two towers, merge them, start the
// level, then move a tower; and the exit hand after a win of level 1. Blocks no input and changes no
// game state, apart from asking the level controller to show the start-wave button after the merge.
//
// Steps: buy (ShowTutorial) -> merge (second purchase) -> start (any merge) -> countdown (PrePlay) ->
// move (Play) -> done (any move or swap, Win or Lose). Play ends every step still open before it, so a
// level started before the merge goes straight to the move step.
class TutorialController : public level::TutorialView {
    CELLKEEP_REFLECTED(TutorialController);

public:
    using LevelState = level::LevelController::LevelState;
    // The move step points at this buildable cell (board order), or the last one on smaller boards.
    static constexpr int MOVE_TARGET_BUILDABLE_CELL = 23;

    void OnCreate() override;
    void OnDestroyed() override;

    void ShowTutorial() override;
    void ShowExitTutorial() override;

    // --- Scene data ---
    // Anchored at the canvas centre: its anchored positions are measured from there.
    platform::Ref<platform::RectTransform> handMergeTutorialTransform;
    platform::Ref<platform::SceneObject> handBuyTutorialTransform;
    platform::Ref<platform::SceneObject> handStartTutorialTransform;
    platform::Ref<platform::SceneObject> handExitTutorialTransform;
    glm::vec2 handMoveOffset{0.0f}; // canvas units, added to every position of the moving hand
    platform::Ref<platform::Canvas> canvas;

    // For tests and tools: whether the tutorial runs, and the cell the move step points at (none
    // before Play or on a board without buildable cells).
    bool IsRunning() const { return isNeedTutorial; }
    combat::GridElement* MoveTargetCell() const { return moveTarget.Get(); }

private:
    void AddTowers(combat::Tower* tower);
    void OnMerge(combat::Tower* newTower);
    void OnMoveTowers(const std::vector<combat::Tower*>& moved);
    void OnLastMoveTowers(const std::vector<combat::Tower*>& moved);
    void OnChangeGameState(LevelState levelState);
    void StartHandAnimation();
    void HandAnimation(const glm::vec3& startWorldPoint, const glm::vec3& finishWorldPoint);
    glm::vec2 ToCanvas(const glm::vec3& worldPoint) const;
    void Pulse(platform::SceneObject& hand);
    void ShowHand(const platform::Ref<platform::SceneObject>& hand, bool shown);
    void ShowMovingHand(bool shown);
    // The tower the move step starts from: the merged one while it stands, else a listed one, else
    // any tower on the board; none when the board holds no tower.
    combat::Tower* MoveStartTower() const;
    combat::GridElement* FindMoveTarget() const;

    platform::Ref<level::LevelController> levelController;
    std::vector<platform::Ref<combat::Tower>> towers;
    platform::Ref<platform::Camera> camera;
    platform::SequenceHandle handAnimation;
    bool isNeedTutorial = false;
    platform::Ref<combat::Tower> mergedTower;
    platform::Ref<combat::GridElement> moveTarget;

    platform::SubscriptionId buySubscription = 0;
    platform::SubscriptionId mergeSubscription = 0;
    platform::SubscriptionId moveSubscription = 0;
    platform::SubscriptionId lastMoveSubscription = 0;
    platform::SubscriptionId stateSubscription = 0;
};

} // namespace cellkeep::ui
