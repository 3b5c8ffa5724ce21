/*
 * Checks how saved integers come back through the static save accessors, and what a level store
 * makes of them at Init. Each test makes its own assets and engine, because the accessors work on
 * that engine's key-value store. Values written there are clamped when read, and Init turns the
 * upgrade levels into bonuses. Asset JSON therefore has to be written before Load, and levels have
 * to be set before the Init that should use them.
 */
#include <gtest/gtest.h>

#include "data/LevelStoreManager.h"
#include "data/SaveDataManager.h"
#include "support/TestAssets.h"

using namespace cellkeep::data;
using cellkeep::test::TestAssets;

namespace {

TEST(SaveDataManager, FreshInstallDefaultsAndSwitchesReadOnOnlyAtOne) {
    TestAssets assets;
    auto engine = assets.MakeEngine();
    EXPECT_EQ(SaveDataManager::Level(), 1);
    EXPECT_EQ(SaveDataManager::LevelLoop(), 1);
    EXPECT_EQ(SaveDataManager::Money(), 0);
    EXPECT_EQ(SaveDataManager::UpgradeDamage() + SaveDataManager::UpgradeLuck() +
                  SaveDataManager::UpgradeIncome(),
              0);
    EXPECT_TRUE(SaveDataManager::Sound() && SaveDataManager::Music() && SaveDataManager::Vibration());
    // A stored 2 tells a test for exactly 1 apart from a test for nonzero, which a stored 0 could
    // not do.
    engine->Store().Write("sound", 2);
    EXPECT_FALSE(SaveDataManager::Sound());
    SaveDataManager::SetSound(true);
    EXPECT_EQ(engine->Store().Read("sound", -1), 1);
    SaveDataManager::SetMusic(false);
    // The -1 fallback is neither switch value, so a key that was never written fails here and does
    // not pass for off.
    EXPECT_EQ(engine->Store().Read("music", -1), 0);
}

TEST(SaveDataManager, StoredValuesOutOfRangeReadClampedToTheirRanges) {
    constexpr int32_t MAX = INT32_MAX;
    struct Case {
        const char* Key;
        int32_t Stored;
        int32_t (*Read)();
        int32_t Expected;
    };
    const int32_t top = SaveDataManager::MAX_UPGRADE_LEVEL;
    const Case cases[] = {
        {"level", 0, &SaveDataManager::Level, 1},
        {"level", -7, &SaveDataManager::Level, 1},
        {"level", MAX, &SaveDataManager::Level, MAX},
        {"level_loop", INT32_MIN, &SaveDataManager::LevelLoop, 1},
        {"money", -1, &SaveDataManager::Money, 0},
        {"money", MAX, &SaveDataManager::Money, MAX},
        {"upgrade_damage", -3, &SaveDataManager::UpgradeDamage, 0},
        {"upgrade_luck", 5000000, &SaveDataManager::UpgradeLuck, top},
        {"upgrade_income", MAX, &SaveDataManager::UpgradeIncome, top},
        {"upgrade_income", top, &SaveDataManager::UpgradeIncome, top},
    };
    TestAssets assets;
    auto engine = assets.MakeEngine();
    for (const Case& c : cases) {
        // The raw write goes round the setters, so the clamping has to happen in the getter. The
        // floor depends on the key: -7 reads as 1 for the level, while -1 reads as 0 for money.
        engine->Store().Write(c.Key, c.Stored);
        EXPECT_EQ(c.Read(), c.Expected) << c.Key << " stored as " << c.Stored;
    }
}

TEST(LevelStoreManager, IncomeBonusSaturatesInsteadOfOverflowing) {
    TestAssets assets;
    assets.Write("data/store.json", R"({"type": "LevelStoreManager", "basePercentLuck": 0.25,
        "luckUpgradePerLevel": 0.05, "damageUpgradePerLevel": 0.1, "incomeUpgradePerLevel": 100000})");
    auto engine = assets.MakeEngine();
    auto& store = engine->Assets().Load<LevelStoreManager>("data/store");
    SaveDataManager::SetUpgradeIncome(SaveDataManager::MAX_UPGRADE_LEVEL);
    store.Init(5, 10);
    // At 100000 per level the product passes 2147483647 from level 21475 on. INT32_MAX is no
    // multiple of 100000, so an unsaturated product could not equal it.
    EXPECT_EQ(store.CurrentIncomeUpgrade(), INT32_MAX);
}

TEST(LevelStoreManager, BonusesFollowTheUpgradeLevelsTakenAtInit) {
    TestAssets assets;
    assets.Write("data/store.json", R"({"type": "LevelStoreManager", "basePercentLuck": 0.25,
        "luckUpgradePerLevel": 0.05, "damageUpgradePerLevel": 0.1, "incomeUpgradePerLevel": 2})");
    auto engine = assets.MakeEngine();
    auto& store = engine->Assets().Load<LevelStoreManager>("data/store");
    store.Init(5, 10);
    EXPECT_FLOAT_EQ(store.CurrentDamageUpgrade(), 0.0f);
    EXPECT_FLOAT_EQ(store.CurrentLuckUpgrade(), 0.25f);
    EXPECT_EQ(store.CurrentIncomeUpgrade(), 0);
    SaveDataManager::SetUpgradeDamage(3);
    SaveDataManager::SetUpgradeLuck(2);
    SaveDataManager::SetUpgradeIncome(4);
    SaveDataManager::SetVibration(false);
    EXPECT_FLOAT_EQ(store.CurrentDamageUpgrade(), 0.0f) << "copies change only at Init";
    store.Init(3, 20);
    // Level 3 at 0.1 per level gives 0.3, so 20 becomes 20 + 6 = 26. Luck adds 2 * 0.05 to its
    // base of 0.25, and income is a plain 4 * 2.
    EXPECT_NEAR(20 + 20 * store.CurrentDamageUpgrade(), 26.0f, 1e-5);
    EXPECT_NEAR(store.CurrentLuckUpgrade(), 0.35f, 1e-6);
    EXPECT_EQ(store.CurrentIncomeUpgrade(), 8);
    EXPECT_FALSE(store.IsVibration());
}

TEST(LevelStoreManager, StoredLevelsAboveTheCapsCountAsTheCapsAndStayStored) {
    TestAssets assets;
    assets.Write("data/store.json", R"({"type": "LevelStoreManager", "basePercentLuck": 0.1,
        "luckUpgradePerLevel": 0.05, "damageUpgradePerLevel": 0.1, "incomeUpgradePerLevel": 2,
        "damageUpgradeMaxLevel": 3, "luckUpgradeMaxLevel": 2, "incomeUpgradeMaxLevel": 0})");
    auto engine = assets.MakeEngine();
    auto& store = engine->Assets().Load<LevelStoreManager>("data/store");
    struct Case {
        int Damage, Luck, Income;
        float DamageBonus, LuckChance;
        int IncomeBonus;
    };
    // Below, at and above the caps (3, 2 and 0); far above them a stored level still reads as the cap.
    for (const Case& c :
         {Case{1, 1, 0, 0.1f, 0.15f, 0}, Case{3, 2, 0, 0.3f, 0.2f, 0}, Case{4, 7, 5, 0.3f, 0.2f, 0},
          Case{SaveDataManager::MAX_UPGRADE_LEVEL, 1000, 1, 0.3f, 0.2f, 0}}) {
        SCOPED_TRACE(c.Damage);
        SaveDataManager::SetUpgradeDamage(c.Damage);
        SaveDataManager::SetUpgradeLuck(c.Luck);
        SaveDataManager::SetUpgradeIncome(c.Income);
        // The store keeps the bonuses of its last Init, so each row needs a new one. For levels 4,
        // 7 and 5 the caps leave 3, 2 and 0: damage 3 * 0.1 = 0.3, luck 0.1 + 2 * 0.05 = 0.2,
        // income 0.
        store.Init(5, 10);
        EXPECT_NEAR(store.CurrentDamageUpgrade(), c.DamageBonus, 1e-6);
        EXPECT_NEAR(store.CurrentLuckUpgrade(), c.LuckChance, 1e-6);
        EXPECT_EQ(store.CurrentIncomeUpgrade(), c.IncomeBonus);
        // Never rewritten: a later, higher cap finds the levels bought.
        EXPECT_EQ(SaveDataManager::UpgradeDamage(), c.Damage);
        EXPECT_EQ(SaveDataManager::UpgradeLuck(), c.Luck);
        EXPECT_EQ(SaveDataManager::UpgradeIncome(), c.Income);
    }
    EXPECT_EQ(LevelStoreManager::CappedLevel(9, 4), 4);
    EXPECT_EQ(LevelStoreManager::CappedLevel(2, 4), 2);
}

TEST(LevelStoreManager, InitGivesFreshHoldersAndEndsObservationsOfTheOldOnes) {
    TestAssets assets;
    assets.Write("data/store.json", R"({"type": "LevelStoreManager"})");
    auto engine = assets.MakeEngine();
    auto& store = engine->Assets().Load<LevelStoreManager>("data/store");
    store.Init(5, 10);
    // This lifetime is still alive at the Poll below, so the observation can't end through its
    // owner, only through the holder being replaced.
    cellkeep::platform::Lifetime owner;
    int deliveries = 0;
    engine->Observations().Observe(store.Health(), owner, [&](int) { ++deliveries; });
    store.Health().SetValue(1);
    // No Poll runs between the write of 1 and this Init, so the old holder is replaced with a
    // change just made to it. The checks below fetch the holders from the store again, as a
    // reference taken earlier would name the old one.
    store.Init(5, 10);
    EXPECT_EQ(store.Health().Value(), 5);
    EXPECT_EQ(store.Money().Value(), 10);
    engine->Observations().Poll();
    EXPECT_EQ(deliveries, 1) << "the old holder's observation must end with it";
}

} // namespace
