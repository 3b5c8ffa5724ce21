// Pausing and the game speed: the one place a running level changes the game's time scale.
#include <algorithm>

#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"

namespace cellkeep::level {

using namespace platform;

void LevelController::Pause() {
    if (fsm->Is(LevelState::Init) || fsm->Is(LevelState::PrePlay) || fsm->Is(LevelState::Play)) {
        SetTimeControl(true, fast);
    }
}

void LevelController::Resume() {
    SetTimeControl(false, fast);
}

void LevelController::TogglePause() {
    if (paused) {
        Resume();
    } else {
        Pause();
    }
}

void LevelController::ToggleSpeed() {
    SetTimeControl(paused, !fast);
}

void LevelController::SetTimeControl(bool newPaused, bool newFast) {
    if (leaving) {
        return; // the transition's time is not the player's to change
    }
    const bool changed = newPaused != paused || newFast != fast;
    if (newPaused && !paused) {
        CancelDrag();
    }
    paused = newPaused;
    fast = newFast;
    // A fast setting below 1 in data would slow the game down: 1 is the least it runs at.
    GetEngine().GetClock().SetTimeScale(paused ? 0.0 : double(std::max(Speed(), 1.0f)));
    if (changed) {
        GetEngine().GetTrace().Emit("time", Json{{"paused", paused}, {"speed", Speed()}});
        OnTimeControlChanged.Raise();
    }
}

void LevelController::CancelDrag() {
    if (!currentDragTower) {
        return;
    }
    // Dropped where no cell is locked: Release puts the tower back on the cell it was picked from.
    if (auto* last = lastGridElement.Get()) {
        last->ChangeStateGridParticle(false);
    }
    isLocked = false;
    lastGridElement = nullptr;
    Release();
}

} // namespace cellkeep::level
