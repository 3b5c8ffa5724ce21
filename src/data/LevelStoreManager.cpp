/*
 * Holds what one level's play reads: Init takes a snapshot of the saved upgrades and switches, and
 * the Current... methods turn the copied levels into bonuses using the tuning fields. Later
 * changes to the store are not seen here until Init runs again.
 */
#include "data/LevelStoreManager.h"

#include <algorithm>

#include "data/SaveDataManager.h"
#include "platform/core/Math.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_ASSET(LevelStoreManager, platform::Asset) {
    type.Field("basePercentLuck", &LevelStoreManager::basePercentLuck, 0.0f, 1.0f);
    type.Field("luckUpgradePerLevel", &LevelStoreManager::luckUpgradePerLevel, 0.0f, 1.0f);
    type.Field("damageUpgradePerLevel", &LevelStoreManager::damageUpgradePerLevel, 0.0f, 100.0f);
    type.Field("incomeUpgradePerLevel", &LevelStoreManager::incomeUpgradePerLevel, 0, 1000000);
    type.Field("damageUpgradeMaxLevel", &LevelStoreManager::damageUpgradeMaxLevel, 0,
               SaveDataManager::MAX_UPGRADE_LEVEL);
    type.Field("luckUpgradeMaxLevel", &LevelStoreManager::luckUpgradeMaxLevel, 0,
               SaveDataManager::MAX_UPGRADE_LEVEL);
    type.Field("incomeUpgradeMaxLevel", &LevelStoreManager::incomeUpgradeMaxLevel, 0,
               SaveDataManager::MAX_UPGRADE_LEVEL);
}

// The holders exist from construction, so Health() and Money() have something to dereference
// before the first Init.
LevelStoreManager::LevelStoreManager()
    : health(std::make_unique<platform::ObservableInt>(0)),
      money(std::make_unique<platform::ObservableInt>(0)) {}

void LevelStoreManager::Init(int32_t newHealth, int32_t newMoney) {
    currentDamageUpgradeLevel = CappedLevel(SaveDataManager::UpgradeDamage(), damageUpgradeMaxLevel);
    currentLuckUpgradeLevel = CappedLevel(SaveDataManager::UpgradeLuck(), luckUpgradeMaxLevel);
    currentIncomeUpgradeLevel = CappedLevel(SaveDataManager::UpgradeIncome(), incomeUpgradeMaxLevel);
    // Replacing a holder destroys the old one, so a reference obtained from Health() or Money()
    // before Init must not be used afterwards.
    health = std::make_unique<platform::ObservableInt>(newHealth);
    money = std::make_unique<platform::ObservableInt>(newMoney);
    isVibration = SaveDataManager::Vibration();
    isSound = SaveDataManager::Sound();
    isMusic = SaveDataManager::Music();
}

int32_t LevelStoreManager::CappedLevel(int32_t stored, int32_t maxLevel) {
    // Only the upper end is limited here; the stored levels come from SaveDataManager's reads,
    // which already keep them at 0 or more.
    return std::min(stored, maxLevel);
}

float LevelStoreManager::CurrentDamageUpgrade() const {
    return damageUpgradePerLevel * float(currentDamageUpgradeLevel);
}

float LevelStoreManager::CurrentLuckUpgrade() const {
    // The base chance applies even at level 0: with a base of 0.1 and 0.05 per level, level 3
    // gives 0.25.
    return basePercentLuck + luckUpgradePerLevel * float(currentLuckUpgradeLevel);
}

int32_t LevelStoreManager::CurrentIncomeUpgrade() const {
    return platform::SaturatingMultiply(incomeUpgradePerLevel, currentIncomeUpgradeLevel);
}

} // namespace cellkeep::data
