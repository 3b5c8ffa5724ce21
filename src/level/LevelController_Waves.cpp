// Waves: spawning each wave's parts and following its enemies until the wave is cleared.
#include <algorithm>

#include "combat/Burst.h"
#include "combat/EnemyUnit.h"
#include "combat/GameSounds.h"
#include "data/LevelData.h"
#include "data/LevelStoreManager.h"
#include "data/UnitStats.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/motion/ParticleEffect.h"

namespace cellkeep::level {

using namespace platform;

TimedRoutine LevelController::CreateWave(int index) {
    if (!fsm->Is(LevelState::Play)) {
        co_await NextFrame{};
    }
    isWaveDone = false;
    if (index < 0 || size_t(index) >= levelData->Waves.size()) {
        co_return;
    }
    // A copy: the parts are read across waits, and the definition never changes anyway.
    const std::vector<data::WavePart> parts = levelData->Waves[size_t(index)].WaveParts;
    for (size_t p = 0; p < parts.size(); ++p) {
        const data::WavePart& part = parts[p];
        for (int i = 0; i < part.UnitCount; ++i) {
            SceneObject* base = enemyBase.Get();
            const glm::vec3 spawnAt = base ? base->GetTransform().GetPosition() : glm::vec3(0.0f);
            if (part.UnitTemplate) {
                SceneObject& made =
                    GetScene().Create(*part.UnitTemplate.Value, spawnAt, glm::quat(1, 0, 0, 0));
                bool boss = false;
                if (auto* unit = made.GetComponent<combat::EnemyUnit>()) {
                    boss = unit->stats && unit->stats->IsBoss;
                    if (SceneObject* target = playerBase.Get()) {
                        unit->SetTarget(target->GetTransform().GetPosition());
                    }
                    currentUnitsOnWave.emplace_back(unit);
                    unitSubscriptions.push_back(unit->OnDead.Subscribe(
                        ComponentLifetime(), [this](combat::EnemyUnit* dead) { OnDeadUnit(dead); }));
                    GetEngine().GetTrace().Emit(
                        "spawn", Json{{"id", made.Id()}, {"template", part.UnitTemplate->Name}});
                }
                // Whatever the kind: its stats say whether it is a boss.
                if (boss) {
                    if (auto* warning = bossWarningAnimation.Get()) {
                        warning->ShowAnimation();
                    }
                    combat::GameSounds::Play(GetEngine(), "boss_warning");
                }
            }
            combat::PlayBurst(GetScene(), createUnitParticleTemplate, spawnAt);
            if (i < part.UnitCount - 1) {
                co_await WaitSeconds{part.Delay};
            }
        }
        if (p + 1 < parts.size()) {
            co_await WaitSeconds{part.DelayForNextPart};
        }
    }
    isWaveDone = true;
}

void LevelController::CreateNextWave(int newIndex) {
    StartRoutine(CreateWave(newIndex));
}

void LevelController::OnDeadUnit(combat::EnemyUnit* unit) {
    // Unsubscribe first, so that an enemy that raises its death twice is counted once.
    for (size_t i = 0; i < currentUnitsOnWave.size(); ++i) {
        if (currentUnitsOnWave[i].Get() == unit) {
            unit->OnDead.Unsubscribe(unitSubscriptions[i]);
            currentUnitsOnWave.erase(currentUnitsOnWave.begin() + std::ptrdiff_t(i));
            unitSubscriptions.erase(unitSubscriptions.begin() + std::ptrdiff_t(i));
            break;
        }
    }
    // A level being left is neither won nor lost by what happens under the closing animation.
    if (!isWaveDone || !currentUnitsOnWave.empty() || leaving) {
        return;
    }
    const int next = currentWaveIndex + 1;
    if (next < int(levelData->Waves.size())) {
        currentWaveIndex = next;
        CreateNextWave(next);
    } else if (levelStoreManager->Health().Value() <= 0) {
        // The last arrival took the last heart: health 0 loses the level, even at its very end.
        LoseLevel();
    } else {
        fsm->ChangeState(LevelState::Win);
    }
}

} // namespace cellkeep::level

namespace cellkeep::level {

void LevelController::ShowWaveButton() {
    if (auto* view = levelUIController.Get()) {
        view->StartWaveButtonActive();
    }
}

} // namespace cellkeep::level
