#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "level/LevelController.h"
#include "level/LevelView.h"
#include "platform/graphics/SpriteName.h"
#include "platform/motion/TweenHandle.h"

namespace cellkeep::platform {
class Button;
class ParticleEffect;
class RectTransform;
class Text;
} // namespace cellkeep::platform

namespace cellkeep::data {
class LevelStoreManager;
}

namespace cellkeep::ui {

// The player's view of a running level: panels per level state, money and tower price, the buy
// button's usable flag, the hearts row, the buy tip and start-wave button pulses, the countdown label
// and the win screen; the level and wave labels ("Level 2", "Wave 1/3", the wave in progress or, before
// play, the first), the pause screen and the speed button's label ("1×", "2×"), which follow the level
// controller's pause and speed. Holds no game rules; every decision of when to show what is its callers'.
//
// levelController may be left unset in data: the scene's first LevelController is used, and the store
// defaults to that controller's. So the interface can be one template shared by every level scene.
class LevelUIController : public level::LevelView {
    CELLKEEP_REFLECTED(LevelUIController);

public:
    using LevelState = level::LevelController::LevelState;

    void OnStart() override;
    void OnFrame() override;

    platform::Text* PrePlayTimerText() override { return prePlayTimerText.Get(); }
    // Shows the tip and starts its pulse; nothing while it is shown.
    void ShowTipBuy() override;
    // Stops the tip's tweens where they are and hides it; nothing while it is hidden.
    void HideTipBuy() override;
    // Grows score stars from 0.5 s on, 0.5 s apart, and counts the reward score × moneyPerScore up by
    // one per frame.
    void SetFinishScore(int32_t score, int32_t moneyPerScore) override;
    void HideNextLevelButton() override;
    // Shows the start-wave button and starts its pulse; nothing while it is shown.
    void StartWaveButtonActive() override;
    // The pause screen's "Save replay": asks the front end to save the recording of the run
    // (Engine::OnRecordingSaveRequested). Nothing changes in the game, so a replay of a run that pressed
    // it plays on the same; where no front end saves recordings (headless) it does nothing.
    void SaveReplay();

    // --- Scene data ---
    platform::Ref<level::LevelController> levelController;
    data::LevelStoreManager* levelStoreManager = nullptr;
    platform::Ref<platform::SceneObject> menuContainer;
    platform::Ref<platform::SceneObject> gameContainer;
    platform::Ref<platform::SceneObject> winContainer;
    platform::Ref<platform::SceneObject> loseContainer;
    platform::Ref<platform::Text> currentMoneyText;
    platform::Ref<platform::Text> priceText;
    platform::Ref<platform::Button> buyButton;
    platform::SpriteName hearthSprite;
    // Holds exactly one child per health point; a row layout on it places them.
    platform::Ref<platform::SceneObject> heartsContainerTransform;
    std::vector<platform::Ref<platform::SceneObject>> finishStars;
    std::vector<platform::Ref<platform::ParticleEffect>> finishStarsParticles;
    platform::Ref<platform::Text> finishMoneyText;
    platform::Ref<platform::Text> prePlayTimerText;
    platform::Ref<platform::RectTransform> startWaveButtonTransform;
    platform::Ref<platform::SceneObject> tipBuyTransform;
    platform::Ref<platform::SceneObject> nextLevelButtonObject;
    // Optional: the pause screen, shown exactly while the level is paused; the speed button's label.
    platform::Ref<platform::SceneObject> pauseContainer;
    platform::Ref<platform::Text> speedText;
    // Optional: "Level N" and "Wave i/n".
    platform::Ref<platform::Text> levelText;
    platform::Ref<platform::Text> waveText;
    // Optional: a row laid out as the hearts row, behind it, holding one empty heart per health point
    // the level started with; the hearts row stands on its right-hand slots, so a lost heart leaves an
    // empty outline where it was.
    platform::Ref<platform::SceneObject> heartSlotsTransform;
    platform::SpriteName emptyHeartSprite;
    // Optional: shown on the win panel when the win ends a pass through the levels, with the pass
    // just finished ("Pass 1").
    platform::Ref<platform::SceneObject> campaignCompleteObject;
    platform::Ref<platform::Text> campaignPassText;
    // Optional: how far the player got, on the lose panel ("Wave 2/3").
    platform::Ref<platform::Text> loseWaveText;
    // Optional: shown on the buy button instead of the price while no cell is free for a purchase.
    platform::Ref<platform::SceneObject> boardFullObject;
    platform::Ref<platform::SceneObject> buyPriceObject;
    // Optional: the win panel's menu button, which takes the next-level button's place when that is
    // hidden, so the panel has no hole.
    platform::Ref<platform::RectTransform> winMenuButtonTransform;

    static std::string LevelLabel(int32_t number);
    // waveIndex counts from 0; the label counts from 1 and never beyond the count.
    static std::string WaveLabel(int32_t waveIndex, int32_t waveCount);
    // "1×", "2×"; a speed that is not whole keeps one decimal ("1.5×").
    static std::string SpeedLabel(float speed);
    static std::string PassLabel(int32_t pass);

private:
    void OnChangeState(LevelState levelState);
    void OnMoneyChanged(int32_t newMoney);
    // The buy button is usable while the money covers the price and a cell is free for the tower.
    void RefreshBuyButton(int32_t money);
    // Buy stands beside the start-wave button while that shows, and in the middle once it has gone.
    void PlaceBuyButton();
    void SetMoneyText(int32_t money);
    void SetPriceText(int32_t price);
    void SetHealthCount(int32_t health);
    // Takes the first heart out of the row and lets it fall, fading, where it was drawn.
    void DropHeart(platform::SceneObject& heart);
    void AddHeart(platform::SceneObject& row, const platform::SpriteName& sprite);
    void OnTowerBought();
    void OnTimeControlChanged();
    void SetWaveText();
    platform::TimedRoutine ShowFinishStars(int32_t stars);
    platform::TimedRoutine ShowFinishScore(int32_t score);

    int32_t shownWaveIndex = -1;
    float buyBesideStartX = 0.0f; // the buy button's anchored X in scene data
    bool buyCentred = false;
    bool buyPlaced = false;
    // The slide between Buy's two places on a narrow screen; stopped when the screen turns wide.
    platform::TweenHandle buySlide;
};

} // namespace cellkeep::ui
