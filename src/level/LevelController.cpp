/*
 * Runs a level scene from creation to exit. OnCreate turns the current level data into a working
 * level: the state machine, the store's health and money, the board, and the observers that react
 * to later changes. After that OnFrame updates the state machine and then passes the pointer to
 * the drag code, as far as the pause flag and the state allow. The ways out share BeginLeaving,
 * which sets a flag that is not cleared here and so ends frame work for good. A snapshot writer
 * reports the same state from outside.
 */
#include "level/LevelController.h"

#include "combat/EnemyUnit.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelData.h"
#include "data/LevelStoreManager.h"
#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "data/TowersManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Snapshot.h"
#include "platform/world/Camera.h"
#include "platform/world/NavSurface.h"

namespace cellkeep::level {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(LevelController, Component) {
    type.Field("levelsManager", &LevelController::levelsManager);
    type.Field("levelStoreManager", &LevelController::levelStoreManager);
    type.Field("baseHealth", &LevelController::baseHealth);
    type.Field("baseMoney", &LevelController::baseMoney);
    type.Field("addMoneyPerSecond", &LevelController::addMoneyPerSecond);
    type.Field("levelUIController", &LevelController::levelUIController);
    type.Field("finishMoneyPerStar", &LevelController::finishMoneyPerStar);
    type.Field("loseCameraShakeDuration", &LevelController::loseCameraShakeDuration);
    type.Field("loseCameraShakeStrength", &LevelController::loseCameraShakeStrength);
    type.Field("loseCameraShakes", &LevelController::loseCameraShakes);
    type.Field("lastTutorialLevelNumber", &LevelController::lastTutorialLevelNumber);
    type.Field("fastTimeScale", &LevelController::fastTimeScale);
    type.Field("delayTutorialTip", &LevelController::delayTutorialTip);
    type.Field("tutorialController", &LevelController::tutorialController);
    type.Field("gridContainer", &LevelController::gridContainer);
    type.Field("gridTemplate", &LevelController::gridTemplate);
    type.Field("secondGridTemplate", &LevelController::secondGridTemplate);
    type.Field("roadTemplate", &LevelController::roadTemplate);
    type.Field("gridSize", &LevelController::gridSize);
    type.Field("navigationSurface", &LevelController::navigationSurface);
    type.Field("playerBaseTemplate", &LevelController::playerBaseTemplate);
    type.Field("enemyBaseTemplate", &LevelController::enemyBaseTemplate);
    type.Field("firstTowerPrice", &LevelController::firstTowerPrice);
    type.Field("createUnitParticleTemplate", &LevelController::createUnitParticleTemplate);
    type.Field("bossWarningAnimation", &LevelController::bossWarningAnimation);
    type.Field("addNextTowerPrice", &LevelController::addNextTowerPrice);
    type.Field("towersManager", &LevelController::towersManager);
    type.Field("placeTowerParticleTemplate", &LevelController::placeTowerParticleTemplate);
    type.Field("placeTowerParticleOffset", &LevelController::placeTowerParticleOffset);
    type.Field("towerLayerMask", &LevelController::towerLayerMask);
    type.Field("dragLayerMask", &LevelController::dragLayerMask);
    type.Field("magnetToGridDistance", &LevelController::magnetToGridDistance);
    type.Field("dragStartPixels", &LevelController::dragStartPixels);
    // Operations can be called at any time, so the guards sit in the methods: Pause checks the
    // state, BuyNewTower checks leaving and the money, and the three exits go through
    // BeginLeaving.
    type.Operation("StartLevel", &LevelController::StartLevel);
    type.Operation("NextLevel", &LevelController::NextLevel);
    type.Operation("RestartLevel", &LevelController::RestartLevel);
    type.Operation("OpenMenu", &LevelController::OpenMenu);
    type.Operation("BuyNewTower", &LevelController::BuyNewTower);
    type.Operation("ShowWaveButton", &LevelController::ShowWaveButton);
    type.Operation("Pause", &LevelController::Pause);
    type.Operation("Resume", &LevelController::Resume);
    type.Operation("TogglePause", &LevelController::TogglePause);
    type.Operation("ToggleSpeed", &LevelController::ToggleSpeed);
}

namespace {
// Snapshot lines: the level's state and values, the towers and the progress store.
[[maybe_unused]] const bool registered = Snapshot::Register("level", [](Engine& engine, Json& out) {
    static const char* const keys[] = {
        data::SaveDataManager::LEVEL,        data::SaveDataManager::LEVEL_LOOP,
        data::SaveDataManager::MONEY,        data::SaveDataManager::UPGRADE_DAMAGE,
        data::SaveDataManager::UPGRADE_LUCK, data::SaveDataManager::UPGRADE_INCOME,
        data::SaveDataManager::SOUND,        data::SaveDataManager::MUSIC,
        data::SaveDataManager::VIBRATION};
    Json store = Json::object();
    for (const char* key : keys) {
        // A key that was never stored is left out instead of being written as 0, so the snapshot
        // tells "not saved yet" from a saved zero.
        if (engine.Store().Contains(key)) {
            store[key] = engine.Store().Read(key, 0);
        }
    }
    // A scene without a level controller, such as the menu, still reports the store, only without
    // the level's values.
    LevelController* level = engine.GetScene().FindFirst<LevelController>();
    if (level) {
        // The machine has no current state until its first ChangeState; the snapshot then gives an
        // empty string.
        out["state"] = level->Fsm().Current() ? EnumName(*level->Fsm().Current()) : std::string();
        out["money"] = level->levelStoreManager->Money().Value();
        out["health"] = level->levelStoreManager->Health().Value();
        out["price"] = level->CurrentTowerPrice->Value();
        out["wave"] = level->CurrentWaveIndex();
        Json towers = Json::array();
        // Cells that are gone or hold no tower are skipped. A tower in mid-drag is not listed
        // either, because PickUp has taken it off its cell.
        for (const auto& cell : level->Grids()) {
            combat::GridElement* g = cell.Get();
            combat::Tower* t = g ? g->CurrentTower() : nullptr;
            if (t && t->TowerData()) {
                towers.push_back(Json{{"cell", level->CellOf(*g)},
                                      {"type", EnumName(t->TowerData()->Type)},
                                      {"tier", t->TowerData()->Tier}});
            }
        }
        out["towers"] = towers;
    }
    out["store"] = store;
});
} // namespace

// The price observable exists from construction, so CurrentTowerPrice can be dereferenced before
// OnCreate has run.
LevelController::LevelController() : CurrentTowerPrice(std::make_unique<ObservableInt>(0)) {}
LevelController::~LevelController() = default;

// Expects levelStoreManager to be set in the scene data. Without a current level it throws before
// the store or the board is touched.
void LevelController::OnCreate() {
    // The order matters: the interface and the tutorial reach the machine, the store and the board
    // from their own start hooks, and the first change (to Init) happens before any of them.
    CreateStateMachine();
    // A level starts unpaused at normal speed, whatever the scene before it left.
    SetTimeControl(false, false);
    currentUnitsOnWave.clear();
    GetEngine().Haptics().Initialise();
    // A missing manager and a manager with no level chosen both give nullptr here and end in the
    // same error.
    levelData = levelsManager ? levelsManager->CurrentLevel : nullptr;
    if (!levelData) {
        throw DataError("scene " + GetEngine().SceneName(), Object().Path() + ".LevelController",
                        "a level scene needs a current level: load it through the level list");
    }
    levelStoreManager->Init(baseHealth, baseMoney);
    // Set before CreateLevel and the change to Init, so nothing started by those sees a factor
    // left from another level. A valid levelData also proves levelsManager is not null.
    levelStoreManager->EnemyHealthFactor =
        levelsManager->EnemyHealthFactor(data::SaveDataManager::LevelLoop());
    // Cleared before subscribing, so no health callback can meet an old value.
    healthSeen = false;
    Observe(levelStoreManager->Health(), [this](int32_t health) { OnHealthChanged(health); });
    // Built before money and price are observed: whatever it changes in either is not traced as
    // separate steps.
    CreateLevel();
    Observe(levelStoreManager->Money(), [this](int32_t value) {
        GetEngine().GetTrace().Emit("money", Json{{"value", value}});
    });
    Observe(*CurrentTowerPrice, [this](int32_t value) {
        GetEngine().GetTrace().Emit("price", Json{{"value", value}});
    });
    // Comes after the store, the board and the observers, since entering Init may already use
    // them. The camera is looked up only afterwards, so code run on entering Init cannot count on
    // it.
    fsm->ChangeState(LevelState::Init);
    camera.Reset(Camera::MainOf(GetScene()));
    if (const Camera* eye = camera.Get()) {
        // The unshaken rotation, read once at creation. Without a main camera the identity
        // rotation from the header stays.
        cameraRestRotation = eye->GetTransform().GetLocalRotation();
    }
}

void LevelController::OnStart() {
    // Both conditions are needed: when the levels come round again, level 1 has a loop count above
    // 1 and the tutorial stays away.
    if (levelData->Number == 1 && data::SaveDataManager::LevelLoop() == 1) {
        if (auto* tutorial = tutorialController.Get()) {
            tutorial->ShowTutorial();
        }
    }
}

void LevelController::OnFrame() {
    if (leaving) {
        return;
    }
    // Updated during a pause too; only the clock stands still. It runs before the state test
    // below, so a change to Win or Lose made here stops drag input in the same frame.
    fsm->Driver.Update();
    // While paused the pointer belongs to the pause screen.
    if (!paused && (fsm->Is(LevelState::Init) || fsm->Is(LevelState::PrePlay) || fsm->Is(LevelState::Play))) {
        DragInput();
    }
}

void LevelController::OnDestroyed() {
    // The level ends with its scene: the next one (the menu has no level controller) runs at normal
    // speed. Not a change of the level's own pause or speed, so nothing is raised or traced.
    GetEngine().GetClock().SetTimeScale(1.0);
}

// The bases are held by Ref, so callers must expect nullptr when there is no base object.
SceneObject* LevelController::PlayerBase() const {
    return playerBase.Get();
}
SceneObject* LevelController::EnemyBase() const {
    return enemyBase.Get();
}

// Loads the level number in the save and does not add one itself: progress has to be stored before
// this is called, otherwise the same level loads again.
void LevelController::NextLevel() {
    if (BeginLeaving()) {
        levelsManager->LoadLevel(data::SaveDataManager::Level());
    }
}

// Reads the saved number as NextLevel does, not the number of the running level.
void LevelController::RestartLevel() {
    if (BeginLeaving()) {
        levelsManager->LoadLevel(data::SaveDataManager::Level());
    }
}

void LevelController::OpenMenu() {
    if (BeginLeaving()) {
        levelsManager->LoadMainMenu();
    }
}

// Only the first caller gets true, so two quick presses on the exit buttons load one scene.
bool LevelController::BeginLeaving() {
    if (leaving) {
        return false;
    }
    // Resume does not end a drag, and OnFrame handles no release once leaving is set, so a held
    // tower must go back to its cell now.
    CancelDrag();
    // The transition runs in game time: it must not wait on a stopped clock.
    Resume();
    // Must follow Resume: SetTimeControl returns at once when leaving is set, so a paused level
    // would keep time scale 0 through the transition. The fast setting is kept, and OnDestroyed
    // restores 1.
    leaving = true;
    // No more spawns, income or countdown; the level's store and the stored progress stay as they are.
    StopAllRoutines();
    return true;
}

} // namespace cellkeep::level
