#pragma once
#include <cstdint>
#include <memory>

#include "data/SaveDataManager.h"
#include "platform/core/Asset.h"
#include "platform/core/ObservableInt.h"

namespace cellkeep::data {

// The values of the level being played: health and money as observable holders, copies of the
// upgrade levels and switches taken at Init, and the bonuses derived from them. One shared asset.
class LevelStoreManager : public platform::Asset {
    CELLKEEP_REFLECTED(LevelStoreManager);

public:
    LevelStoreManager();

    // Reads the upgrade levels (each at most its MaxLevel), makes fresh Health and Money holders with exactly
    // these values (observations of the old holders end), and copies the three switches.
    void Init(int32_t health, int32_t money);

    platform::ObservableInt& Health() { return *health; }
    platform::ObservableInt& Money() { return *money; }
    bool IsVibration() const { return isVibration; }
    bool IsSound() const { return isSound; }
    bool IsMusic() const { return isMusic; }

    // Fraction of base damage added to every hit.
    float CurrentDamageUpgrade() const;
    // Chance, as a fraction of 1, that a purchase gives a tier-2 tower.
    float CurrentLuckUpgrade() const;
    // Money added to every income tick.
    int32_t CurrentIncomeUpgrade() const;

    // An upgrade level as play and the menu count it: the stored one, at most maxLevel. A stored level
    // above the cap (the cap lowered after it was bought) reads as the cap and stays stored as it is.
    static int32_t CappedLevel(int32_t stored, int32_t maxLevel);

    // Run time, not data: the factor on every enemy's health in the level being played (the pass's,
    // from the level list), set by the level controller after Init.
    float EnemyHealthFactor = 1.0f;

    // Tuning, from data.
    float basePercentLuck = 0;
    float luckUpgradePerLevel = 0;
    float damageUpgradePerLevel = 0;
    int32_t incomeUpgradePerLevel = 0;
    // Highest level of each upgrade that counts and can be bought.
    int32_t damageUpgradeMaxLevel = SaveDataManager::MAX_UPGRADE_LEVEL;
    int32_t luckUpgradeMaxLevel = SaveDataManager::MAX_UPGRADE_LEVEL;
    int32_t incomeUpgradeMaxLevel = SaveDataManager::MAX_UPGRADE_LEVEL;

private:
    std::unique_ptr<platform::ObservableInt> health;
    std::unique_ptr<platform::ObservableInt> money;
    int32_t currentDamageUpgradeLevel = 0;
    int32_t currentLuckUpgradeLevel = 0;
    int32_t currentIncomeUpgradeLevel = 0;
    bool isVibration = false;
    bool isSound = false;
    bool isMusic = false;
};

} // namespace cellkeep::data
