/*
 * Checks the main menu against the shipped scene: what upgrades cost, when they can be bought,
 * when the damage hint shows, and what Play does. Load puts progress values in the store, builds
 * an engine and runs one frame. A test then clicks a button or calls the controller directly, and
 * compares the store with the texts and objects on screen. Clicks cover the button wiring, while
 * direct calls bypass a disabled button and reach the controller's own checks. Tests that loop
 * over cases drop the engine after each one, so references into its scene last for one case only.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/LevelData.h"
#include "data/LevelsManager.h"
#include "platform/motion/ParticleEffect.h"
#include "platform/services/AudioService.h"
#include "platform/widgets/Button.h"
#include "support/CommitRecordingStore.h"
#include "ui/MainMenuController.h"
#include "ui/MenuSceneFixture.h"
#include "ui/WalkingDino.h"

using namespace cellkeep;
using data::SaveDataManager;
using platform::EventSystem;

namespace {

class MainMenuControllerTest : public test::MenuSceneFixture {
protected:
    // Looked up on each call because every Load builds a new scene. The controller must exist, as
    // the result is dereferenced unchecked.
    ui::MainMenuController& Menu() const { return *engine->GetScene().FindFirst<ui::MainMenuController>(); }
    // Takes the bare upgrade name, so "Damage" becomes "Canvas/Upgrades/DamageButton".
    bool Usable(const std::string& upgrade) const {
        return Find("Canvas/Upgrades/" + upgrade + "Button")
            .GetComponent<platform::Button>()
            ->IsInteractable();
    }
    bool Shown(const std::string& path) const { return Find(path).IsShown(); }
};

TEST_F(MainMenuControllerTest, PricesGrowLinearlyWithTheLevel) {
    struct Case {
        int Level;
        std::string Price;
    };
    // Damage: base 100, 50 per level (the shipped scene's tuning).
    for (const Case& c : {Case{0, "100"}, Case{1, "150"}, Case{2, "200"}}) {
        Load({{"upgrade_damage", c.Level}, {"money", 120}});
        EXPECT_EQ(TextOf("Canvas/Upgrades/DamageButton/Price/PriceText"), c.Price) << c.Level;
        EXPECT_EQ(TextOf("Canvas/Upgrades/DamageButton/LevelText"), std::to_string(c.Level));
        // With 120 in hand only level 0 (price 100) is for sale; 150 and 200 are out of reach.
        EXPECT_EQ(Usable("Damage"), std::stoi(c.Price) <= 120) << c.Level;
        EXPECT_EQ(TextOf("Canvas/MoneyRow/MoneyText"), "120");
        // Load assigns over this pointer, which would build the next engine while the old one
        // still lives. Resetting first keeps the two from overlapping.
        engine.reset();
    }
    EXPECT_EQ(ui::MainMenuController::Price(100, 50, 4), 300);
}

TEST_F(MainMenuControllerTest, PurchaseAtExactlyThePriceLeavesNothing) {
    // Level 1 costs 100 + 1 × 50 = 150, the whole balance, so this fails if the price check
    // demands more than the price. Level 5 keeps the damage hint away, which would hide the play
    // button.
    Load({{"upgrade_damage", 1}, {"money", 150}, {"level", 5}});
    ASSERT_TRUE(Usable("Damage"));
    ASSERT_EQ(Click("Canvas/Upgrades/DamageButton"), EventSystem::ClickResult::Clicked);
    EXPECT_EQ(SaveDataManager::Money(), 0);
    EXPECT_EQ(SaveDataManager::UpgradeDamage(), 2);
    EXPECT_EQ(TextOf("Canvas/MoneyRow/MoneyText"), "0");
    EXPECT_EQ(TextOf("Canvas/Upgrades/DamageButton/Price/PriceText"), "200");
    EXPECT_EQ(TextOf("Canvas/Upgrades/DamageButton/LevelText"), "2");
    // A purchase has to refresh all three cards, not just the one bought, since the shared balance
    // has changed.
    for (const char* upgrade : {"Damage", "Luck", "Income"}) {
        EXPECT_FALSE(Usable(upgrade)) << upgrade;
    }
    EXPECT_TRUE(
        Find("Canvas/Upgrades/DamageButton/Burst").GetComponent<platform::ParticleEffect>()->IsPlaying());
    EXPECT_TRUE(Shown("Canvas/PlayButton"));
}

TEST_F(MainMenuControllerTest, PurchaseCommitsMoneyAndLevelTogether) {
    struct Case {
        const char* Key;
        void (ui::MainMenuController::*Buy)();
    };
    for (const Case& c : {Case{"upgrade_damage", &ui::MainMenuController::UpgradeDamage},
                          Case{"upgrade_luck", &ui::MainMenuController::UpgradeLuck},
                          Case{"upgrade_income", &ui::MainMenuController::UpgradeIncome}}) {
        SCOPED_TRACE(c.Key);
        // The recording store goes in after Load, because Load creates the engine that holds it.
        Load();
        auto store = std::make_unique<test::CommitRecordingStore>(
            test::CommitRecordingStore::Values{{"money", 1000}, {c.Key, 0}});
        // Taken before the move, which leaves the pointer empty. The engine then owns the store,
        // so this reference ends with engine.reset().
        test::CommitRecordingStore& commits = *store;
        engine->SetStore(std::move(store));
        (Menu().*c.Buy)();
        // One commit: a crash finds either the old money and level or the new ones, never a mix.
        ASSERT_EQ(commits.Commits().size(), 1u);
        const auto& after = commits.Commits()[0];
        // Only a drop in money is required, so the three upgrades may have different prices; the
        // level must be exactly 1.
        EXPECT_LT(commits.Committed(after, "money", 0), 1000);
        EXPECT_EQ(commits.Committed(after, c.Key, 0), 1);
        engine.reset();
    }
}

TEST_F(MainMenuControllerTest, StoredUpgradeLevelsOutOfRangeNeverPayMoney) {
    struct Case {
        int Stored;
        int MoneyAfter; // -1: the purchase is refused
        int LevelAfter;
    };
    // Damage: base 100, 50 per level. A negative level reads as 0 (price 100); the top level has a
    // saturated price and cannot be raised further.
    const int top = SaveDataManager::MAX_UPGRADE_LEVEL;
    // Level -5 reads as 0, so the purchase costs 100 and stores 1, not -4. Level 2000000000 reads
    // as the top level, so the purchase is refused and the money stays at 1000.
    for (const Case& c : {Case{-5, 900, 1}, Case{-2000000000, 900, 1}, Case{2000000000, -1, top}}) {
        SCOPED_TRACE(c.Stored);
        Load({{"upgrade_damage", c.Stored}, {"money", 1000}});
        Menu().UpgradeDamage();
        EXPECT_EQ(SaveDataManager::Money(), c.MoneyAfter < 0 ? 1000 : c.MoneyAfter);
        EXPECT_EQ(SaveDataManager::UpgradeDamage(), c.LevelAfter);
        // A price of zero or less would give the upgrade away or add money on purchase. Unclamped,
        // 50 × 2000000000 is far beyond what an int holds.
        EXPECT_GT(ui::MainMenuController::Price(100, 50, SaveDataManager::UpgradeDamage()), 0);
        engine.reset();
    }
    EXPECT_EQ(ui::MainMenuController::Price(100, 50, top), 100 + 50 * top);
    // Adding any level cost to this base would overflow, so the price has to stop at the largest
    // int.
    EXPECT_EQ(ui::MainMenuController::Price(INT32_MAX, 50, top), INT32_MAX);
}

// The replacement level store must be written before Load, whose engine takes the test folder as
// an asset root beside the shipped assets.
TEST_F(MainMenuControllerTest, UpgradesStopAtTheirCapsAndAStoredLevelAboveOneStaysStored) {
    // The level store's caps, laid over the shipped one: damage 2, luck 3, income 1.
    assets.Write("data/level_store.json", R"({"type": "LevelStoreManager", "basePercentLuck": 0.1,
        "luckUpgradePerLevel": 0.04, "damageUpgradePerLevel": 0.08, "incomeUpgradePerLevel": 1,
        "damageUpgradeMaxLevel": 2, "luckUpgradeMaxLevel": 3, "incomeUpgradeMaxLevel": 1})");
    // The balance is large enough that a disabled button here can only mean a cap, not a price.
    Load({{"upgrade_damage", 5}, {"upgrade_luck", 2}, {"upgrade_income", 1}, {"money", 100000}});
    // Damage stored above its cap and income at it: shown at the cap, not for sale, nothing rewritten.
    EXPECT_EQ(TextOf("Canvas/Upgrades/DamageButton/LevelText"), "2");
    EXPECT_EQ(TextOf("Canvas/Upgrades/IncomeButton/LevelText"), "1");
    EXPECT_FALSE(Usable("Damage"));
    EXPECT_FALSE(Usable("Income"));
    EXPECT_TRUE(Usable("Luck"));
    // Called directly because the buttons are disabled: the controller must refuse by itself. The
    // stored damage level stays 5 even though the card shows 2.
    Menu().UpgradeDamage();
    Menu().UpgradeIncome();
    EXPECT_EQ(SaveDataManager::Money(), 100000);
    EXPECT_EQ(SaveDataManager::UpgradeDamage(), 5);
    EXPECT_EQ(SaveDataManager::UpgradeIncome(), 1);
    // Luck below its cap sells up to it, then stops.
    Menu().UpgradeLuck();
    EXPECT_EQ(SaveDataManager::UpgradeLuck(), 3);
    EXPECT_FALSE(Usable("Luck"));
    // Read after the one allowed luck purchase, from 2 to 3, so the next call must leave this
    // balance untouched.
    const int money = SaveDataManager::Money();
    Menu().UpgradeLuck();
    EXPECT_EQ(SaveDataManager::UpgradeLuck(), 3);
    EXPECT_EQ(SaveDataManager::Money(), money);
}

TEST_F(MainMenuControllerTest, PurchaseBelowThePriceChangesNothing) {
    Load({{"upgrade_luck", 2}, {"money", 199}});
    // Luck: 100 + 2 × 50 = 200.
    Menu().UpgradeLuck();
    EXPECT_EQ(SaveDataManager::Money(), 199);
    EXPECT_EQ(SaveDataManager::UpgradeLuck(), 2);
    EXPECT_EQ(TextOf("Canvas/Upgrades/LuckButton/Price/PriceText"), "200");
    EXPECT_EQ(TextOf("Canvas/Upgrades/LuckButton/LevelText"), "2");
    // A refused purchase must not start the effect either.
    EXPECT_FALSE(
        Find("Canvas/Upgrades/LuckButton/Burst").GetComponent<platform::ParticleEffect>()->IsPlaying());
}

TEST_F(MainMenuControllerTest, DamageHintOnlyOnLevelTwoOfTheFirstPassWhenAffordable) {
    struct Case {
        int Level, Loop, Money;
        bool Hint;
    };
    // The first row meets all conditions, with 100 being the damage price at level 0. The others
    // break one each: money one short, a later level, an earlier level, a later pass.
    const Case cases[] = {
        {2, 1, 100, true}, {2, 1, 99, false}, {3, 1, 1000, false}, {1, 1, 1000, false}, {2, 2, 1000, false},
    };
    for (const Case& c : cases) {
        Load({{"level", c.Level}, {"level_loop", c.Loop}, {"money", c.Money}});
        const std::string name =
            std::to_string(c.Level) + "/" + std::to_string(c.Loop) + "/" + std::to_string(c.Money);
        EXPECT_EQ(Shown("Canvas/Hand"), c.Hint) << name;
        // The hand and the play button exclude each other: while the hint is up, Play is hidden.
        EXPECT_EQ(Shown("Canvas/PlayButton"), !c.Hint) << name;
        EXPECT_EQ(Menu().IsHintShown(), c.Hint) << name;
        engine.reset();
    }
}

TEST_F(MainMenuControllerTest, DamagePurchaseEndsTheHint) {
    // No pass is stored, which counts as the first one. Buying spends the whole 100, so the next
    // damage level is out of reach.
    Load({{"level", 2}, {"money", 100}});
    ASSERT_TRUE(Shown("Canvas/Hand"));
    ASSERT_EQ(Click("Canvas/Upgrades/DamageButton"), EventSystem::ClickResult::Clicked);
    EXPECT_FALSE(Shown("Canvas/Hand"));
    EXPECT_TRUE(Shown("Canvas/PlayButton"));
}

TEST_F(MainMenuControllerTest, OtherPurchaseThatPricesDamageOutOfReachEndsTheHint) {
    struct Case {
        int Money;
        bool HintAfter;
    };
    // Luck costs 100; the damage upgrade 100.
    for (const Case& c : {Case{200, true}, Case{199, false}}) {
        // Any purchase has to re-evaluate the hint. From 200 the remaining 100 still buys damage;
        // from 199 the remaining 99 does not.
        Load({{"level", 2}, {"money", c.Money}});
        ASSERT_TRUE(Menu().IsHintShown());
        Menu().UpgradeLuck();
        EXPECT_EQ(SaveDataManager::Money(), c.Money - 100);
        EXPECT_EQ(Shown("Canvas/Hand"), c.HintAfter) << c.Money;
        EXPECT_EQ(Shown("Canvas/PlayButton"), !c.HintAfter) << c.Money;
        engine.reset();
    }
}

TEST_F(MainMenuControllerTest, FrameRatePolicyFollowsTheDisplay) {
    struct Case {
        int RefreshRate, VSync;
    };
    // 70 Hz is the last rate that keeps VSync and 71 the first without it; the target stays 60 for
    // all of them.
    for (const Case& c : {Case{60, 1}, Case{70, 1}, Case{71, 0}, Case{90, 0}, Case{120, 0}}) {
        // Load sets the refresh rate before it loads the scene, so the menu already sees it when
        // it starts.
        Load({}, "{}", "", c.RefreshRate);
        EXPECT_EQ(engine->Display().TargetFrameRate(), 60);
        EXPECT_EQ(engine->Display().VSyncCount(), c.VSync) << c.RefreshRate << " Hz";
        // Compared with the build type, so the test holds in debug and release builds alike.
        EXPECT_EQ(Shown("Canvas/Fps"), platform::DisplaySettings::IsDebugBuild());
        engine.reset();
    }
}

TEST_F(MainMenuControllerTest, PlayStopsTheCreaturesAndLoadsTheStoredLevel) {
    Load({{"level", 2}, {"level_loop", 3}});
    test::RunFor(*engine, 0.5);
    auto dinos = engine->GetScene().FindAll<ui::WalkingDino>();
    ASSERT_EQ(dinos.size(), 3u);
    ASSERT_EQ(Click("Canvas/PlayButton"), EventSystem::ClickResult::Clicked);
    // The chosen level is handed over through this asset, so it must be set as soon as Play is
    // clicked, before the scene changes.
    auto& levels = engine->Assets().Load<data::LevelsManager>("data/levels");
    ASSERT_NE(levels.CurrentLevel, nullptr);
    EXPECT_EQ(levels.CurrentLevel->Number, 2);
    std::vector<int> picked;
    for (auto* d : dinos) {
        picked.push_back(d->DestinationsPicked());
    }
    // The menu must still be there after 0.9 seconds and gone after 1.1. The creature pointers
    // belong to the menu scene, so they are read before the second run.
    test::RunFor(*engine, 0.9);
    for (size_t i = 0; i < dinos.size(); ++i) {
        EXPECT_EQ(dinos[i]->DestinationsPicked(), picked[i]);
    }
    EXPECT_EQ(engine->SceneName(), "MenuTest_scene");
    test::RunFor(*engine, 0.2);
    EXPECT_EQ(engine->SceneName(), "Level_scene");
}

} // namespace

namespace {

// Writes into a vector owned by the test, which can therefore read the names after the engine has
// taken the service. The vector must outlive every Play call.
class RecordingAudio : public platform::AudioService {
public:
    explicit RecordingAudio(std::vector<std::string>& played) : played(played) {}
    void Play(std::string_view name) override { played.emplace_back(name); }
    void SetSoundOn(bool) override {}
    void SetMusicOn(bool) override {}
    // Both switches read on, so code that asks first does not skip a sound.
    bool SoundOn() const override { return true; }
    bool MusicOn() const override { return true; }

private:
    std::vector<std::string>& played;
};

TEST_F(MainMenuControllerTest, PassShowsOncePastTheFirstPass) {
    struct Case {
        int Loop;
        bool Shown;
    };
    // The label is hidden on pass 1, so its text is compared only for passes 2 and 7.
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{7, true}}) {
        Load({{"level_loop", c.Loop}, {"level", 3}});
        EXPECT_EQ(Shown("Canvas/Pass"), c.Shown) << c.Loop;
        if (c.Shown) {
            EXPECT_EQ(TextOf("Canvas/Pass/PassText"), "Pass " + std::to_string(c.Loop));
        }
        engine.reset();
    }
}

TEST_F(MainMenuControllerTest, PurchaseBurstsFromItsCardAndPlaysTheCoinSound) {
    Load({{"money", 1000}, {"level", 5}});
    std::vector<std::string> played;
    // Installed after Load, since a new engine would not have this recorder.
    engine->SetAudio(std::make_unique<RecordingAudio>(played));
    for (const char* upgrade : {"Damage", "Luck", "Income"}) {
        played.clear();
        engine->Frame(1.0 / 60.0); // at most two copies of one sound start in a frame
        ASSERT_EQ(Click(std::string("Canvas/Upgrades/") + upgrade + "Button"),
                  EventSystem::ClickResult::Clicked);
        EXPECT_EQ(played, std::vector<std::string>{"coin"}) << upgrade;
        platform::SceneObject& burst = Find(std::string("Canvas/Upgrades/") + upgrade + "Button/Burst");
        EXPECT_TRUE(burst.GetComponent<platform::ParticleEffect>()->IsPlaying()) << upgrade;
        // Drawn on the card: the effect's count of sparks fly out from it, and are gone after their
        // lifetime.
        const auto& emission = burst.GetComponent<platform::ParticleEffect>()->Emission;
        // Counted right after the click, before another frame can age or remove a spark.
        EXPECT_EQ(int(burst.GetTransform().Children().size()), emission.BurstCount) << upgrade;
        // Runs the longest lifetime at 60 frames a second plus two spare frames: a maximum of 0.5
        // seconds would give 32 frames.
        for (int i = 0; i < 60 * emission.StartLifetime.Max + 2; ++i) {
            engine->Frame(1.0 / 60.0);
        }
        EXPECT_TRUE(burst.GetTransform().Children().empty()) << upgrade;
    }
    // Below the price nothing plays.
    engine.reset();
    Load({{"money", 0}, {"level", 5}});
    // Drops the "coin" left by the last purchase, which would otherwise fail the final check.
    played.clear();
    engine->SetAudio(std::make_unique<RecordingAudio>(played));
    Menu().UpgradeDamage();
    EXPECT_TRUE(played.empty());
}

} // namespace
