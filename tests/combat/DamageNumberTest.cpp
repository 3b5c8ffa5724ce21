// A busy fight's damage numbers: hits that land on an enemy within a short window add up on one
// number; a later hit starts a new one; and the ids of later objects are what they would be with one
// number per hit, so traces and saved recordings keep their ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "combat/DamageEffect.h"
#include "combat/EnemyUnit.h"
#include "platform/core/Engine.h"
#include "platform/widgets/Text.h"
#include "support/TestAssets.h"

using namespace cellkeep;

namespace {

constexpr double DT = 1.0 / 60.0;

std::vector<std::string> Numbers(platform::Engine& engine) {
    std::vector<std::string> shown;
    for (combat::DamageEffect* effect : engine.GetScene().FindAll<combat::DamageEffect>()) {
        if (!effect->Object().IsRemoved() && effect->Text()) {
            shown.push_back(effect->Text()->GetText());
        }
    }
    std::sort(shown.begin(), shown.end());
    return shown;
}

combat::EnemyUnit& MakeEnemy(platform::Engine& engine) {
    const auto& enemy = engine.Assets().LoadTemplate("enemies/basic");
    auto* unit = engine.GetScene()
                     .Create(enemy, glm::vec3(0.0f), glm::quat(1, 0, 0, 0))
                     .GetComponent<combat::EnemyUnit>();
    return *unit;
}

} // namespace

TEST(DamageNumbers, HitsWithinTheWindowAddUpOnOneNumber) {
    auto made = test::MakeGameEngine();
    platform::Engine& engine = *made;
    combat::EnemyUnit& a = MakeEnemy(engine);
    combat::EnemyUnit& b = MakeEnemy(engine);
    engine.Frame(DT);
    // Fractions add before the number is truncated: 2.6 + 2.6 + 0.9 shows 6, not 2 + 2 + 0.
    a.AddDamage(2.6f);
    a.AddDamage(2.6f);
    engine.Frame(DT);
    a.AddDamage(0.9f);
    b.AddDamage(4.0f); // another enemy's hit has a number of its own
    EXPECT_EQ(Numbers(engine), (std::vector<std::string>{"4", "6"}));
    // Past the window a hit starts a new number; the old one rises and fades on.
    const int frames = int(combat::EnemyUnit::DAMAGE_SUM_WINDOW / DT) + 2;
    for (int i = 0; i < frames; ++i) {
        engine.Frame(DT);
    }
    a.AddDamage(3.0f);
    EXPECT_EQ(Numbers(engine), (std::vector<std::string>{"3", "4", "6"}));
    // Every number goes a second after it was made.
    for (int i = 0; i < 70; ++i) {
        engine.Frame(DT);
    }
    EXPECT_TRUE(Numbers(engine).empty());
}

TEST(DamageNumbers, SummedHitsLeaveTheIdsOfLaterObjectsAsOneNumberPerHitWould) {
    // The id of an object made after n hits: the same whether the hits were summed or not (each on
    // a fresh enemy of its own makes a number per hit).
    auto idAfter = [](bool sameEnemy) {
        auto made = test::MakeGameEngine();
        platform::Engine& engine = *made;
        std::vector<combat::EnemyUnit*> enemies;
        for (int i = 0; i < 3; ++i) {
            enemies.push_back(&MakeEnemy(engine));
        }
        engine.Frame(DT);
        for (int i = 0; i < 3; ++i) {
            enemies[sameEnemy ? 0 : size_t(i)]->AddDamage(1.0f);
        }
        const auto& probe = engine.Assets().LoadTemplate("effects/damage_number");
        return engine.GetScene().Create(probe, glm::vec3(0.0f), glm::quat(1, 0, 0, 0)).Id();
    };
    EXPECT_EQ(idAfter(true), idAfter(false));
}
