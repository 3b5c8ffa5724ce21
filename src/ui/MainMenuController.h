#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Component.h"

namespace cellkeep::platform {
class Button;
class HorizontalLayout;
class ParticleEffect;
class Text;
} // namespace cellkeep::platform

namespace cellkeep::data {
class LevelsManager;
class LevelStoreManager;
} // namespace cellkeep::data

namespace cellkeep::ui {

// The main menu: the stored money, the three permanent upgrades at linearly growing prices, the play
// control, and the frame-rate policy of the whole run (set on creation). Reads and writes only the
// progress store.
//
// The damage hint: in the first pass, with stored level 2 and the damage upgrade affordable, a hand
// points at it and the play button is hidden until it is bought. Should a luck or income purchase
// make it unaffordable, the hint ends there and the play button comes back: a level can always start.
//
// Optional labels: the level Play starts ("Level 7") and what the next level of each upgrade gives
// ("+10% damage", "+5% luck", "+1 income"), from the level store's tuning, the values play uses.
class MainMenuController : public platform::Component {
    CELLKEEP_REFLECTED(MainMenuController);

public:
    static constexpr int TARGET_FRAME_RATE = 60;
    // Displays below this refresh rate (Hz) are synchronised with every refresh.
    static constexpr int VSYNC_REFRESH_LIMIT = 71;

    void OnCreate() override;
    void OnStart() override;

    void UpdateMoney();
    void RefreshUpdateButtons();
    void RefreshDamageLabels();
    void RefreshLuckLabels();
    void RefreshIncomeLabels();
    void UpgradeDamage();
    void UpgradeLuck();
    void UpgradeIncome();
    // Stops every wandering creature, then loads the stored level.
    void Play();

    // Price of the next level of an upgrade: basePrice + level × pricePerLevel.
    static int32_t Price(int32_t basePrice, int32_t pricePerLevel, int32_t level);
    bool IsHintShown() const { return hintShown; }
    // The effect of one more upgrade level, signed: a fraction as whole percent, money as is.
    static std::string DamageEffectLabel(float fractionPerLevel);
    static std::string LuckEffectLabel(float fractionPerLevel);
    static std::string IncomeEffectLabel(int32_t moneyPerLevel);

    // --- Scene data ---
    data::LevelsManager* levelsManager = nullptr;
    platform::Ref<platform::Text> currentMoneyText;
    platform::Ref<platform::HorizontalLayout> moneyGroup;
    platform::Ref<platform::SceneObject> handBuyTransform;
    platform::Ref<platform::SceneObject> startButtonObject;
    int32_t baseDamagePrice = 0;
    int32_t baseLuckPrice = 0;
    int32_t baseIncomePrice = 0;
    int32_t damagePricePerLevel = 0;
    int32_t luckPricePerLevel = 0;
    int32_t incomePricePerLevel = 0;
    platform::Ref<platform::Text> currentDamagePriceText;
    platform::Ref<platform::Text> currentDamageLevelText;
    platform::Ref<platform::Button> damageButton;
    platform::Ref<platform::ParticleEffect> damageParticle;
    platform::Ref<platform::Text> currentLuckPriceText;
    platform::Ref<platform::Text> currentLuckLevelText;
    platform::Ref<platform::Button> luckButton;
    platform::Ref<platform::ParticleEffect> luckParticle;
    platform::Ref<platform::Text> currentIncomePriceText;
    platform::Ref<platform::Text> currentIncomeLevelText;
    platform::Ref<platform::Button> incomeButton;
    platform::Ref<platform::ParticleEffect> incomeParticle;
    platform::Ref<platform::SceneObject> fpsCounterObject;
    platform::Ref<platform::Text> playLevelText;
    data::LevelStoreManager* levelStoreManager = nullptr;
    platform::Ref<platform::Text> damageEffectText;
    platform::Ref<platform::Text> luckEffectText;
    platform::Ref<platform::Text> incomeEffectText;
    // Optional: the pass the player is on ("Pass 2"), shown once past the first pass.
    platform::Ref<platform::SceneObject> passObject;
    platform::Ref<platform::Text> passText;

private:
    struct Upgrade {
        int32_t (*Level)();
        void (*SetLevel)(int32_t);
        int32_t BasePrice;
        int32_t PricePerLevel;
        int32_t MaxLevel; // the level store's cap: the level shown and bought is at most this
        platform::Text* PriceText;
        platform::Text* LevelText;
        platform::Button* BuyButton;
        platform::ParticleEffect* Particle;
    };
    Upgrade Damage() const;
    Upgrade Luck() const;
    Upgrade Income() const;
    static void RefreshLabels(const Upgrade& upgrade);
    // Spends the price and raises the level; false (nothing changed) when the money is short or the
    // level is at its cap.
    bool Buy(const Upgrade& upgrade);
    void ButtonAnimation(platform::Button* button);
    void EndHint();
    void SetEffectLabels();

    bool hintShown = false;
};

} // namespace cellkeep::ui
