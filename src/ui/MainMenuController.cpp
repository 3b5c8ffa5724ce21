/*
 * Runs the menu from scene start to level load: pacing is set on creation, then OnStart fills the
 * labels and decides whether the purchase hint shows. The three upgrades share one code path:
 * Damage, Luck and Income each pack save accessors, prices, cap and widgets into an Upgrade
 * record, which RefreshLabels reads to display and Buy reads to spend. Money and levels are read
 * from the save store again on each refresh, so a write must be followed by a refresh to become
 * visible. The hintShown flag links the hand, the start button and the purchase handlers. OnStart
 * has to refresh the buttons before testing the hint, because that test reads the damage button's
 * state.
 */
#include "ui/MainMenuController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "combat/GameSounds.h"
#include "data/LevelStoreManager.h"
#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/motion/ParticleEffect.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/HorizontalLayout.h"
#include "platform/widgets/Text.h"
#include "ui/InterfaceBurst.h"
#include "ui/WalkingDino.h"

namespace cellkeep::ui {

using namespace platform;
using data::SaveDataManager;

namespace {
// Half a pulse takes HINT_PULSE_SECONDS: 0.5 s down to 0.9 and 0.5 s back to 1, so a full cycle
// lasts one second.
constexpr float HINT_PULSE_SCALE = 0.9f;
constexpr float HINT_PULSE_SECONDS = 0.5f;
constexpr float BUTTON_SHAKE_SECONDS = 0.3f;
constexpr float BUTTON_SHAKE_STRENGTH = 0.3f;
constexpr int BUTTON_SHAKE_VIBRATO = 10;
constexpr float BUTTON_SHAKE_RANDOMNESS = 90.0f;

// A null widget is skipped, so a scene may leave out a label without the callers having to check.
void SetText(Text* text, int32_t value) {
    if (text) {
        text->SetText(std::to_string(value));
    }
}
} // namespace

// The strings are the registered names and are independent of the C++ identifiers, so a member can
// be renamed without touching its string. hintShown is not registered: OnStart works it out anew
// from the stored progress.
CELLKEEP_DEFINE_COMPONENT(MainMenuController, Component) {
    type.Field("levelsManager", &MainMenuController::levelsManager);
    type.Field("currentMoneyText", &MainMenuController::currentMoneyText);
    type.Field("moneyGroup", &MainMenuController::moneyGroup);
    type.Field("handBuyTransform", &MainMenuController::handBuyTransform);
    type.Field("startButtonObject", &MainMenuController::startButtonObject);
    type.Field("baseDamagePrice", &MainMenuController::baseDamagePrice);
    type.Field("baseLuckPrice", &MainMenuController::baseLuckPrice);
    type.Field("baseIncomePrice", &MainMenuController::baseIncomePrice);
    type.Field("damagePricePerLevel", &MainMenuController::damagePricePerLevel);
    type.Field("luckPricePerLevel", &MainMenuController::luckPricePerLevel);
    type.Field("incomePricePerLevel", &MainMenuController::incomePricePerLevel);
    type.Field("currentDamagePriceText", &MainMenuController::currentDamagePriceText);
    type.Field("currentDamageLevelText", &MainMenuController::currentDamageLevelText);
    type.Field("damageButton", &MainMenuController::damageButton);
    type.Field("damageParticle", &MainMenuController::damageParticle);
    type.Field("currentLuckPriceText", &MainMenuController::currentLuckPriceText);
    type.Field("currentLuckLevelText", &MainMenuController::currentLuckLevelText);
    type.Field("luckButton", &MainMenuController::luckButton);
    type.Field("luckParticle", &MainMenuController::luckParticle);
    type.Field("currentIncomePriceText", &MainMenuController::currentIncomePriceText);
    type.Field("currentIncomeLevelText", &MainMenuController::currentIncomeLevelText);
    type.Field("incomeButton", &MainMenuController::incomeButton);
    type.Field("incomeParticle", &MainMenuController::incomeParticle);
    type.Field("fpsCounterObject", &MainMenuController::fpsCounterObject);
    type.Field("playLevelText", &MainMenuController::playLevelText);
    type.Field("levelStoreManager", &MainMenuController::levelStoreManager);
    type.Field("damageEffectText", &MainMenuController::damageEffectText);
    type.Field("luckEffectText", &MainMenuController::luckEffectText);
    type.Field("incomeEffectText", &MainMenuController::incomeEffectText);
    type.Field("passObject", &MainMenuController::passObject);
    type.Field("passText", &MainMenuController::passText);
    type.Operation("UpgradeDamage", &MainMenuController::UpgradeDamage);
    type.Operation("UpgradeLuck", &MainMenuController::UpgradeLuck);
    type.Operation("UpgradeIncome", &MainMenuController::UpgradeIncome);
    type.Operation("Play", &MainMenuController::Play);
}

// level is the level already owned, so the first purchase at level 0 costs basePrice alone; with
// base 100 and 50 per level, level 3 gives 250. The arithmetic saturates because a wrapped,
// negative price would pass the money test in Buy.
int32_t MainMenuController::Price(int32_t basePrice, int32_t pricePerLevel, int32_t level) {
    return platform::SaturatingAdd(basePrice, platform::SaturatingMultiply(level, pricePerLevel));
}

void MainMenuController::OnCreate() {
    // Global for the run: the level scenes keep this pacing.
    DisplaySettings& display = GetEngine().Display();
    display.SetTargetFrameRate(TARGET_FRAME_RATE);
    // The limit itself is excluded: a 60 Hz display gets a sync count of 1, one of 71 Hz or more
    // gets 0 and has the target frame rate set above for its pacing.
    display.SetVSyncCount(display.RefreshRate() < VSYNC_REFRESH_LIMIT ? 1 : 0);
}

void MainMenuController::OnStart() {
    if (SceneObject* fps = fpsCounterObject.Get()) {
        fps->SetShown(DisplaySettings::IsDebugBuild());
    }
    UpdateMoney();
    // Must come before the hint test below: this sets the damage button's interactable state from
    // the stored money and level.
    RefreshUpdateButtons();
    SetEffectLabels();
    if (Text* text = playLevelText.Get()) {
        // The level list plays level 1 for a stored level below 1.
        text->SetText("Level " + std::to_string(std::max(SaveDataManager::Level(), 1)));
    }
    const int32_t pass = SaveDataManager::LevelLoop();
    if (SceneObject* badge = passObject.Get()) {
        // The pass text is filled in below even while the badge is hidden, so its content does not
        // depend on this condition.
        badge->SetShown(pass > 1);
    }
    if (Text* text = passText.Get()) {
        text->SetText("Pass " + std::to_string(pass));
    }
    Button* damage = damageButton.Get();
    SceneObject* hand = handBuyTransform.Get();
    // An interactable damage button is required because the hint hides the start button: with the
    // upgrade out of reach, the player could neither buy nor play.
    hintShown = SaveDataManager::Level() == 2 && SaveDataManager::LevelLoop() == 1 && damage &&
                damage->IsInteractable();
    if (!hintShown) {
        // Without the hint the start button is not touched and stays as the scene has it.
        if (hand) {
            hand->SetShown(false);
        }
        return;
    }
    if (hand) {
        hand->SetShown(true);
        TweenEngine& tweens = Tweens(GetEngine());
        Transform& t = hand->GetTransform();
        // The second tween returns to full scale, so each loop starts where the previous one ended
        // and the hand does not jump.
        tweens.Sequence(hand->Id())
            .Append(tweens.Scale(t, HINT_PULSE_SCALE, HINT_PULSE_SECONDS))
            .Append(tweens.Scale(t, 1.0f, HINT_PULSE_SECONDS))
            .SetLoops(-1);
    }
    // Hidden even when the scene has no hand. From here EndHint is what shows it again, so each
    // way out of the hint has to go through that method.
    if (SceneObject* start = startButtonObject.Get()) {
        start->SetShown(false);
    }
}

// Filled once from OnStart: the labels give the gain per level, not the total, so a purchase does
// not change them. Without a level store they keep the text they have.
void MainMenuController::SetEffectLabels() {
    if (!levelStoreManager) {
        return;
    }
    if (Text* text = damageEffectText.Get()) {
        text->SetText(DamageEffectLabel(levelStoreManager->damageUpgradePerLevel));
    }
    if (Text* text = luckEffectText.Get()) {
        text->SetText(LuckEffectLabel(levelStoreManager->luckUpgradePerLevel));
    }
    if (Text* text = incomeEffectText.Get()) {
        text->SetText(IncomeEffectLabel(levelStoreManager->incomeUpgradePerLevel));
    }
}

namespace {
// std::to_string already writes the minus sign, so only the plus is added; zero reads "+0".
std::string Signed(long value) {
    return (value < 0 ? "" : "+") + std::to_string(value);
}
} // namespace

// Rounds instead of truncating because a float fraction may lie just under its decimal value:
// 0.29f times 100 is about 28.999999, which a cast would turn into 28. Halves go away from zero,
// so 0.125 reads "+13% damage".
std::string MainMenuController::DamageEffectLabel(float fractionPerLevel) {
    return Signed(std::lround(double(fractionPerLevel) * 100.0)) + "% damage";
}

std::string MainMenuController::LuckEffectLabel(float fractionPerLevel) {
    return Signed(std::lround(double(fractionPerLevel) * 100.0)) + "% luck";
}

std::string MainMenuController::IncomeEffectLabel(int32_t moneyPerLevel) {
    return Signed(moneyPerLevel) + " income";
}

// The label is not bound to the store, so this has to run after a change of the stored money, as
// Buy does.
void MainMenuController::UpdateMoney() {
    SetText(currentMoneyText.Get(), SaveDataManager::Money());
    // At once: the row's width follows the label within this frame.
    if (HorizontalLayout* row = moneyGroup.Get()) {
        row->Rebuild();
    }
}

// --- Upgrades ---

MainMenuController::Upgrade MainMenuController::Damage() const {
    // Filled by position, so the order must match the members of Upgrade. Without a level store
    // the save data's own maximum serves as the cap. The record holds raw widget pointers and is
    // built afresh for each refresh or purchase, not kept.
    return {&SaveDataManager::UpgradeDamage,
            &SaveDataManager::SetUpgradeDamage,
            baseDamagePrice,
            damagePricePerLevel,
            levelStoreManager ? levelStoreManager->damageUpgradeMaxLevel : SaveDataManager::MAX_UPGRADE_LEVEL,
            currentDamagePriceText.Get(),
            currentDamageLevelText.Get(),
            damageButton.Get(),
            damageParticle.Get()};
}

// Same member order as in Damage. The two prices have the same type, so swapping them would still
// compile.
MainMenuController::Upgrade MainMenuController::Luck() const {
    return {&SaveDataManager::UpgradeLuck,
            &SaveDataManager::SetUpgradeLuck,
            baseLuckPrice,
            luckPricePerLevel,
            levelStoreManager ? levelStoreManager->luckUpgradeMaxLevel : SaveDataManager::MAX_UPGRADE_LEVEL,
            currentLuckPriceText.Get(),
            currentLuckLevelText.Get(),
            luckButton.Get(),
            luckParticle.Get()};
}

MainMenuController::Upgrade MainMenuController::Income() const {
    return {&SaveDataManager::UpgradeIncome,
            &SaveDataManager::SetUpgradeIncome,
            baseIncomePrice,
            incomePricePerLevel,
            levelStoreManager ? levelStoreManager->incomeUpgradeMaxLevel : SaveDataManager::MAX_UPGRADE_LEVEL,
            currentIncomePriceText.Get(),
            currentIncomeLevelText.Get(),
            incomeButton.Get(),
            incomeParticle.Get()};
}

// Caps the level exactly as Buy does, so the price shown is the price charged. With base 100, 50
// per level and level 2 the price is 200: 180 money disables the button, 200 enables it while the
// cap is above 2. At the cap the button is off whatever the money.
void MainMenuController::RefreshLabels(const Upgrade& upgrade) {
    const int32_t level = data::LevelStoreManager::CappedLevel(upgrade.Level(), upgrade.MaxLevel);
    const int32_t money = SaveDataManager::Money();
    const int32_t price = Price(upgrade.BasePrice, upgrade.PricePerLevel, level);
    SetText(upgrade.LevelText, level);
    SetText(upgrade.PriceText, price);
    if (upgrade.BuyButton) {
        upgrade.BuyButton->SetInteractable(money >= price && level < upgrade.MaxLevel);
    }
}

// Refreshes all three because they draw on one balance: buying luck can put damage or income out
// of reach.
void MainMenuController::RefreshUpdateButtons() {
    RefreshDamageLabels();
    RefreshLuckLabels();
    RefreshIncomeLabels();
}

void MainMenuController::RefreshDamageLabels() {
    RefreshLabels(Damage());
}
void MainMenuController::RefreshLuckLabels() {
    RefreshLabels(Luck());
}
void MainMenuController::RefreshIncomeLabels() {
    RefreshLabels(Income());
}

// Tests money and level itself instead of relying on the button's state, so a call that arrives
// while the button is disabled changes nothing.
bool MainMenuController::Buy(const Upgrade& upgrade) {
    // A stored level above the cap reads as the cap, so nothing is bought and it stays stored.
    const int32_t level = data::LevelStoreManager::CappedLevel(upgrade.Level(), upgrade.MaxLevel);
    const int32_t price = Price(upgrade.BasePrice, upgrade.PricePerLevel, level);
    const int32_t money = SaveDataManager::Money();
    // The last test matters when the level store's cap is set above the save data's maximum: the
    // lower of the two limits wins.
    if (money < price || level >= upgrade.MaxLevel || level >= SaveDataManager::MAX_UPGRADE_LEVEL) {
        return false;
    }
    {
        // The inner braces end the group right after the two writes, before the effects and
        // refreshes below, which read the store again.
        SaveDataManager::WriteGroup purchase;
        SaveDataManager::SetMoney(money - price);
        upgrade.SetLevel(level + 1);
    }
    if (upgrade.Particle) {
        upgrade.Particle->Play();
        // The effect's particles belong to the world's drawing; on the card they are drawn as sparks.
        InterfaceBurst::PlayAs(GetEngine(), *upgrade.Particle);
    }
    combat::GameSounds::Play(GetEngine(), "coin");
    // Has to happen before Buy returns: UpgradeLuck and UpgradeIncome then read the damage
    // button's state to decide whether the hint can stay.
    RefreshUpdateButtons();
    ButtonAnimation(upgrade.BuyButton);
    UpdateMoney();
    return true;
}

void MainMenuController::UpgradeDamage() {
    if (!Buy(Damage())) {
        return;
    }
    EndHint();
}

void MainMenuController::UpgradeLuck() {
    // While the hint shows, a purchase that leaves the damage upgrade out of reach would leave no way
    // to start a level: the hint ends.
    if (Buy(Luck()) && hintShown && damageButton && !damageButton->IsInteractable()) {
        EndHint();
    }
}

// Follows the luck rule. With 250 money, income at 200 and damage at 100, the 50 left disables the
// damage button and the hint ends; starting from 300, the 100 left still buys damage and the hint
// stays.
void MainMenuController::UpgradeIncome() {
    if (Buy(Income()) && hintShown && damageButton && !damageButton->IsInteractable()) {
        EndHint();
    }
}

// UpgradeDamage calls this after each successful purchase, hint or not; repeating it leaves the
// same state.
void MainMenuController::EndHint() {
    hintShown = false;
    if (SceneObject* start = startButtonObject.Get()) {
        start->SetShown(true);
    }
    if (SceneObject* hand = handBuyTransform.Get()) {
        hand->SetShown(false);
    }
}

void MainMenuController::ButtonAnimation(Button* button) {
    if (!button) {
        return;
    }
    Transform& t = button->GetTransform();
    // A second purchase within 0.3 s finds the button in mid-shake. Resetting the scale and ending
    // the old tween makes the new shake start from full size, so repeated purchases do not leave
    // the button larger or smaller.
    t.SetLocalScale(glm::vec3(1.0f));
    TweenEngine& tweens = Tweens(GetEngine());
    tweens.KillTweensOf(button->Object().Id(), false);
    tweens.ShakeScale(t, BUTTON_SHAKE_SECONDS, BUTTON_SHAKE_STRENGTH, BUTTON_SHAKE_VIBRATO,
                      BUTTON_SHAKE_RANDOMNESS, true);
}

void MainMenuController::Play() {
    for (WalkingDino* dino : GetScene().FindAll<WalkingDino>()) {
        dino->StopAllRoutines();
    }
    if (levelsManager) {
        // Passes the stored level unclamped, unlike the label in OnStart, which raises a value
        // below 1 to match what the level list plays.
        levelsManager->LoadLevel(SaveDataManager::Level());
    }
}

} // namespace cellkeep::ui
