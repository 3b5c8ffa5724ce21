// The level state machine and what each state does: countdown, income, buy tip, lose and win.
#include <string>

#include "combat/EnemyUnit.h"
#include "combat/GameSounds.h"
#include "data/LevelData.h"
#include "data/LevelStoreManager.h"
#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/Text.h"
#include "platform/world/Camera.h"

namespace cellkeep::level {

using namespace platform;
using data::SaveDataManager;

namespace {
constexpr int SHORT_TAP_MS = 50;
const std::vector<int> DOUBLE_TAP_PATTERN = {0, 50, 50, 50};
constexpr float CAMERA_SHAKE_RANDOMNESS = 90.0f;
} // namespace

void LevelController::CreateStateMachine() {
    fsm = std::make_unique<LevelFsm>(std::map<LevelState, LevelFsm::Handlers>{
        {LevelState::Init, {}},
        {LevelState::PrePlay, {[this] { PrePlay_Enter(); }, nullptr}},
        {LevelState::Play, {[this] { Play_Enter(); }, [this] { Play_Update(); }}},
        {LevelState::Lose, {[this] { Lose_Enter(); }, nullptr}},
        {LevelState::Win, {[this] { Win_Enter(); }, nullptr}},
    });
    fsm->OnChange.Subscribe(ComponentLifetime(), [this](LevelState s) {
        GetEngine().GetTrace().Emit("state", Json{{"state", EnumName(s)}});
    });
}

void LevelController::OnHealthChanged(int32_t newHealth) {
    GetEngine().GetTrace().Emit("health", Json{{"value", newHealth}});
    // The first delivery is the starting health, at subscription.
    if (!healthSeen) {
        healthSeen = true;
        return;
    }
    if (Camera* eye = camera.Get()) {
        // A shake started while another runs would come to rest on a shaken rotation: end the running
        // one at the rest rotation first.
        if (cameraShake.IsActive()) {
            cameraShake.Kill(false);
            eye->GetTransform().SetLocalRotation(cameraRestRotation);
        }
        cameraShake =
            Tweens(GetEngine())
                .ShakeRotation(eye->GetTransform(), loseCameraShakeDuration, loseCameraShakeStrength,
                               loseCameraShakes, CAMERA_SHAKE_RANDOMNESS, true);
    }
    combat::GameSounds::Play(GetEngine(), "heart_lost");
    if (levelStoreManager->IsVibration()) {
        GetEngine().Haptics().Vibrate(SHORT_TAP_MS);
    }
    // Health 0 always loses; a last arrival that takes the last heart has already lost the level
    // inside the arrival, and a won level (health left) is never taken back.
    if (newHealth <= 0 && !fsm->Is(LevelState::Win)) {
        LoseLevel();
    }
}

void LevelController::StartLevel() {
    // Only from Init: from the countdown or from play a second start would run the countdown, the
    // waves and the income again.
    if (fsm->Is(LevelState::Init) && !leaving) {
        fsm->ChangeState(LevelState::PrePlay);
    }
}

void LevelController::LoseLevel() {
    if (!leaving) {
        fsm->ChangeState(LevelState::Lose);
    }
}

void LevelController::PrePlay_Enter() {
    if (Text* label = levelUIController ? levelUIController->PrePlayTimerText() : nullptr) {
        label->Object().SetShown(true);
    }
    StartRoutine(PrePlayTimer());
}

TimedRoutine LevelController::PrePlayTimer() {
    for (int i = 3;; --i) {
        Text* label = levelUIController ? levelUIController->PrePlayTimerText() : nullptr;
        if (i < 0) {
            if (label) {
                label->Object().SetShown(false);
            }
            fsm->ChangeState(LevelState::Play);
            co_return;
        }
        combat::GameSounds::Play(GetEngine(), i > 0 ? "countdown" : "countdown_go");
        if (label) {
            label->SetText(i > 0 ? std::to_string(i) : std::string("GO!"));
            label->GetTransform().SetLocalScale(glm::vec3(0.0f));
            label->SetAlpha(1.0f);
            TweenEngine& tweens = Tweens(GetEngine());
            // A number's fade lasts its whole second, so the last frame of the previous one can come
            // after this number's start and fade it from 0: end it first, so every number is seen.
            countdownTween.Kill(false);
            countdownTween = tweens.Sequence(Object().Id());
            countdownTween.Append(tweens.Scale(label->GetTransform(), 1.0f, 1.0f).SetEase(Ease::OutBack))
                .Join(tweens.Fade(*label, 0.0f, 1.0f).SetEase(Ease::InQuint));
        }
        co_await WaitSeconds{1.0};
    }
}

void LevelController::Play_Enter() {
    levelTimeCounter = 0;
    StartRoutine(CreateWave(currentWaveIndex));
    StartRoutine(AddMoney());
    GetEngine().Analytics().Report(
        "level_start", {{"level_number", levelData->Number}, {"level_loop", SaveDataManager::LevelLoop()}});
    GetEngine().Analytics().Send();
}

TimedRoutine LevelController::AddMoney() {
    while (fsm->Is(LevelState::Play)) {
        co_await WaitSeconds{1.0};
        ObservableInt& money = levelStoreManager->Money();
        money.SetValue(platform::SaturatingAdd(platform::SaturatingAdd(money.Value(), addMoneyPerSecond),
                                               levelStoreManager->CurrentIncomeUpgrade()));
        const bool canBuy = money.Value() >= CurrentTowerPrice->Value();
        if (canBuy && !isCanBuyTower) {
            lastBuyTime = GetEngine().GetClock().Time();
        }
        isCanBuyTower = canBuy;
        ++levelTimeCounter;
    }
}

void LevelController::Play_Update() {
    if (levelData->Number > lastTutorialLevelNumber || !levelUIController) {
        return;
    }
    if (isCanBuyTower && GetEngine().GetClock().Time() > lastBuyTime + delayTutorialTip) {
        levelUIController->ShowTipBuy();
    } else {
        levelUIController->HideTipBuy();
    }
}

void LevelController::ReportFinish(const char* result) {
    GetEngine().Analytics().Report("level_finish", {{"level_number", levelData->Number},
                                                    {"result", std::string(result)},
                                                    {"time", levelTimeCounter},
                                                    {"level_loop", SaveDataManager::LevelLoop()}});
    GetEngine().Analytics().Send();
}

void LevelController::Lose_Enter() {
    // A tower still held goes back to its cell before the end screen shows.
    CancelDrag();
    StopAllRoutines();
    // The enemies go without their death events; the list keeps its entries.
    for (auto& unit : currentUnitsOnWave) {
        if (auto* u = unit.Get()) {
            GetScene().Remove(u->Object());
        }
    }
    combat::GameSounds::Play(GetEngine(), "lose");
    ReportFinish("lose");
}

void LevelController::Win_Enter() {
    CancelDrag();
    // The reward and the advance to the next level are stored together: a crash between them would
    // pay the level again when it is replayed.
    SaveDataManager::WriteGroup win;
    const int32_t health = levelStoreManager->Health().Value();
    if (levelUIController) {
        levelUIController->SetFinishScore(health, finishMoneyPerStar);
    }
    SaveDataManager::SetMoney(platform::SaturatingAdd(
        SaveDataManager::Money(), platform::SaturatingMultiply(health, finishMoneyPerStar)));
    if (levelStoreManager->IsVibration()) {
        GetEngine().Haptics().VibratePattern(DOUBLE_TAP_PATTERN);
    }
    combat::GameSounds::Play(GetEngine(), "win");
    ReportFinish("win");
    // The exit hint belongs to the tutorial's pass; a later pass goes on to the next level as usual.
    if (levelData->Number == 1 && SaveDataManager::LevelLoop() == 1) {
        if (tutorialController) {
            tutorialController->ShowExitTutorial();
        }
        if (levelUIController) {
            levelUIController->HideNextLevelButton();
        }
    }
    levelsManager->SetNextLevel();
}

} // namespace cellkeep::level
