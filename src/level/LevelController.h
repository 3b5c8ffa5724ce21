#pragma once
// The level controller: the one component of a level scene that runs the level from load to exit.
// One header; one source file per concern:
//   LevelController.cpp         fields, creation, the frame step
//   LevelController_States.cpp  the state machine, countdown, income, win and lose
//   LevelController_Board.cpp   the board of cells, the bases, the navigation data
//   LevelController_Waves.cpp   spawning waves and following their enemies
//   LevelController_Shop.cpp    buying and placing towers
//   LevelController_Drag.cpp    picking up, dragging, moving, swapping and merging towers
//   LevelController_Pause.cpp   pausing and the game speed
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "level/BossWarningView.h"
#include "level/LevelView.h"
#include "level/TutorialView.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/ObservableInt.h"
#include "platform/core/StateMachine.h"
#include "platform/core/Template.h"
#include "platform/motion/SequenceHandle.h"
#include "platform/motion/TweenHandle.h"
#include "platform/world/PhysicsLayerFields.h"
#include "platform/world/PhysicsWorld.h"

namespace cellkeep::platform {
class Camera;
class NavSurface;
} // namespace cellkeep::platform

namespace cellkeep::data {
class LevelData;
class LevelsManager;
class LevelStoreManager;
class TowersManager;
} // namespace cellkeep::data

namespace cellkeep::combat {
class EnemyUnit;
class GridElement;
class Tower;
} // namespace cellkeep::combat

namespace cellkeep::level {

class LevelController : public platform::Component {
    CELLKEEP_REFLECTED(LevelController);

public:
    enum class LevelState : int32_t { Init = 0, PrePlay = 1, Play = 2, Lose = 3, Win = 4 };
    using LevelFsm = platform::StateMachine<LevelState>;

    LevelController();
    ~LevelController() override;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // --- Controls bound in scene data ---
    // Starts the countdown; only from Init (a second call during the countdown or in play does nothing).
    void StartLevel();
    void NextLevel();
    void RestartLevel();
    void OpenMenu();
    void BuyNewTower();
    void ShowWaveButton();

    // --- Pause and speed ---
    // The game's time scale while a level runs changes only here (SetTimeControl): paused is 0, else 1
    // or fastTimeScale. The pause button, the speed button, the pause screen and the front end's keys
    // all call these. Pausing is possible in Init, PrePlay and Play (the states with a game panel); a
    // drag in progress is put back on its cell when the pause begins. Leaving the level (next level,
    // restart, menu) resumes first, so that the scene transition runs in game time.
    // Leaving is final: from the first of those calls the level takes no input (buying, dragging,
    // starting, pausing, another way out), spawns and pays nothing more, and can no longer be won or
    // lost; the board stays on screen under the closing animation.
    void Pause();
    void Resume();
    void TogglePause();
    void ToggleSpeed();
    bool IsPaused() const { return paused; }
    bool IsFast() const { return fast; }
    bool IsLeaving() const { return leaving; }
    // The speed factor play runs at when not paused: 1 or fastTimeScale.
    float Speed() const { return fast ? fastTimeScale : 1.0f; }
    // Raised after each change of the paused flag or the speed.
    platform::Event<> OnTimeControlChanged;

    LevelFsm& Fsm() { return *fsm; }
    const std::vector<platform::Ref<combat::GridElement>>& Grids() const { return grids; }
    // The board's cell at a coordinate (the first of Grids with it), or nullptr.
    combat::GridElement* CellAt(glm::ivec2 coordinate) const;
    data::LevelData* CurrentLevelData() const { return levelData; }
    int32_t CurrentWaveIndex() const { return currentWaveIndex; }
    const std::vector<platform::Ref<combat::EnemyUnit>>& UnitsOnWave() const { return currentUnitsOnWave; }
    platform::SceneObject* PlayerBase() const;
    platform::SceneObject* EnemyBase() const;

    // --- Shop ---
    // The placement point above a cell: its world position + up × its local scale Y × 0.7.
    glm::vec3 MakeCreatePosition(combat::GridElement& grid) const;
    void PlaceTower(combat::Tower& tower, combat::GridElement& grid);
    // The free cell a purchase would fill (the placeable cell without a tower nearest the enemy base),
    // or nullptr on a full board.
    combat::GridElement* FreeCellForPurchase() const;

    std::unique_ptr<platform::ObservableInt> CurrentTowerPrice;
    platform::Event<combat::Tower*> OnBuyTower;
    platform::Event<combat::Tower*> OnMergeTowers;
    platform::Event<std::vector<combat::Tower*>> OnMoveTowers;

    // --- Scene data ---
    data::LevelsManager* levelsManager = nullptr;
    data::LevelStoreManager* levelStoreManager = nullptr;
    int32_t baseHealth = 5;
    int32_t baseMoney = 0;
    int32_t addMoneyPerSecond = 1;
    platform::Ref<LevelView> levelUIController;
    int32_t finishMoneyPerStar = 10;
    float loseCameraShakeDuration = 0.3f;
    float loseCameraShakeStrength = 3.0f;
    int32_t loseCameraShakes = 10;
    int32_t lastTutorialLevelNumber = 0;
    float fastTimeScale = 2.0f; // the game speed of the speed button's fast setting
    float delayTutorialTip = 3.0f;
    platform::Ref<TutorialView> tutorialController;

    platform::Ref<platform::SceneObject> gridContainer;
    platform::TemplateRef gridTemplate;
    platform::TemplateRef secondGridTemplate;
    platform::TemplateRef roadTemplate;
    float gridSize = 1.5f;
    platform::Ref<platform::NavSurface> navigationSurface;
    platform::TemplateRef playerBaseTemplate;
    platform::TemplateRef enemyBaseTemplate;
    int32_t firstTowerPrice = 10;

    platform::TemplateRef createUnitParticleTemplate;
    platform::Ref<BossWarningView> bossWarningAnimation;

    int32_t addNextTowerPrice = 5;
    data::TowersManager* towersManager = nullptr;
    platform::TemplateRef placeTowerParticleTemplate;
    glm::vec3 placeTowerParticleOffset{0.0f};

    platform::PhysicsLayerMask towerLayerMask;
    platform::PhysicsLayerMask dragLayerMask;
    float magnetToGridDistance = 1.0f;
    // A tower stands this fraction of its cell's height scale above the cell.
    static constexpr float PLACEMENT_HEIGHT_FACTOR = 0.7f;
    // How far (screen pixels) the pointer must move from its press before a drag may choose another
    // cell than the tower's own: a tap in place never rearranges the board.
    float dragStartPixels = 12.0f;

    // The tower being dragged, or nullptr.
    combat::Tower* DragTower() const;

private:
    // --- States ---
    void CreateStateMachine();
    void OnHealthChanged(int32_t newHealth);
    void LoseLevel();
    void PrePlay_Enter();
    void Play_Enter();
    void Play_Update();
    void Lose_Enter();
    void Win_Enter();
    platform::TimedRoutine PrePlayTimer();
    platform::TimedRoutine AddMoney();
    void ReportFinish(const char* result);

    // --- Pause and speed ---
    void SetTimeControl(bool newPaused, bool newFast);
    void CancelDrag();
    // Ends the level for the player before a scene change; false when one was already asked for.
    bool BeginLeaving();

    // --- Board ---
    void CreateLevel();
    glm::vec3 BoardPosition(int x, int y) const;

public:
    // A cell's board coordinate as the trace and the snapshot write it: [x, y].
    static platform::Json CellOf(const combat::GridElement& grid);

private:
    // The start cell of a drag in progress stays reserved for the dragged tower.
    bool IsDragStart(const combat::GridElement& grid) const;

    // --- Drag input ---
    void DragInput();
    void PickUp();
    void Drag();
    void Release();
    void DropOn(combat::GridElement& target);
    // The template two towers merge into, or none when they do not merge.
    platform::TemplateRef MergeResult(const combat::Tower& dragged, const combat::Tower& other) const;
    // The nearest hit on the mask along the pointer's camera ray, or false.
    bool PointerRay(uint32_t mask, platform::PhysicsHit& hit) const;

    // --- Waves ---
    platform::TimedRoutine CreateWave(int index);
    void CreateNextWave(int newIndex);
    void OnDeadUnit(combat::EnemyUnit* unit);

    std::unique_ptr<LevelFsm> fsm;
    data::LevelData* levelData = nullptr;
    platform::Ref<platform::Camera> camera; // the scene's main camera at creation; none once it is gone
    glm::quat cameraRestRotation{1.0f, 0.0f, 0.0f, 0.0f};
    platform::TweenHandle cameraShake;
    platform::SequenceHandle countdownTween;
    bool healthSeen = false;
    int32_t levelTimeCounter = 0;
    bool isCanBuyTower = false;
    double lastBuyTime = 0;
    int32_t currentWaveIndex = 0;
    bool isWaveDone = false;
    std::vector<platform::Ref<combat::EnemyUnit>> currentUnitsOnWave;
    std::vector<platform::SubscriptionId> unitSubscriptions; // parallel to currentUnitsOnWave
    platform::Ref<platform::SceneObject> playerBase;
    platform::Ref<platform::SceneObject> enemyBase;
    std::vector<platform::Ref<combat::GridElement>> grids;
    int32_t towersCountBuy = 0;
    platform::Ref<combat::Tower> currentDragTower;
    platform::Ref<combat::GridElement> startGridElement;
    platform::Ref<combat::GridElement> lastGridElement;
    bool isLocked = false;
    // The drag surface point under the pointer at pick-up, to the tower's cell: the tower keeps this
    // offset from the pointer while it is dragged.
    glm::vec3 grabOffset{0.0f};
    bool hasGrabOffset = false;
    bool isPointerMoved = false;
    bool paused = false;
    bool fast = false;
    bool leaving = false;
};

} // namespace cellkeep::level

CELLKEEP_ENUM_NAMES(cellkeep::level::LevelController::LevelState,
                    {cellkeep::level::LevelController::LevelState::Init, "Init"},
                    {cellkeep::level::LevelController::LevelState::PrePlay, "PrePlay"},
                    {cellkeep::level::LevelController::LevelState::Play, "Play"},
                    {cellkeep::level::LevelController::LevelState::Lose, "Lose"},
                    {cellkeep::level::LevelController::LevelState::Win, "Win"});
