/*
 * Checks the shipped tower templates, first as data and then in a fight. The catalogue cases load
 * the towers asset and follow each template reference to its identity and its attack component.
 * The board cases place shipped towers by name, let them face enemies and judge them by the health
 * those lose. Expectations are drawn from the type enumeration and from each tower's own radius,
 * so they follow the data when it changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "CombatBoard.h"
#include "combat/GunTower.h"
#include "combat/SlowTower.h"
#include "combat/TeslaTower.h"
#include "data/TowersManager.h"

using namespace cellkeep;
using namespace cellkeep::combat;
using cellkeep::test::CombatBoard;
using cellkeep::test::TowerHeight;

namespace {

// The attack kind each tower type is built as.
const char* AttackOf(data::TowerType type) {
    // The strings must equal the registered component type names, since the caller looks them up
    // in the TypeRegistry. A type without its own case here is expected to be a gun.
    switch (type) {
    case data::TowerType::Blue:
        return "SlowTower";
    case data::TowerType::White:
        return "TeslaTower";
    default:
        return "GunTower";
    }
}

TEST(TowerTemplates, TheCatalogueListsEveryTypeInEveryTierWithItsOwnIdentityAndAttack) {
    CombatBoard board(0, true);
    auto& catalogue = board.engine->Assets().Load<data::TowersManager>("data/towers");
    EXPECT_EQ(catalogue.MaxTier(), 3);
    // Stops the test here if the size is wrong, because the next line indexes both entries.
    ASSERT_EQ(catalogue.TutorialTowers().size(), 2u);
    EXPECT_EQ(catalogue.TutorialTowers()[0], catalogue.TutorialTowers()[1]) << "two towers of one kind merge";
    const std::vector<platform::TemplateRef>* tiers[] = {&catalogue.tier1Tower, &catalogue.tier2Tower,
                                                         &catalogue.tier3Tower};
    // Every type the game knows, each once, in every tier.
    std::vector<data::TowerType> allTypes;
    // Taken from the enumeration's name table instead of a list kept here, so a newly named type
    // is at once required in all three tiers.
    for (const auto& [type, name] : platform::EnumNames<data::TowerType>::Values()) {
        allTypes.push_back(type);
    }
    std::sort(allTypes.begin(), allTypes.end());
    for (int tier = 1; tier <= 3; ++tier) {
        // Compares addresses, not contents: TierTowers has to hand out the catalogue's own list.
        // Tier 1 sits at index 0.
        ASSERT_EQ(&catalogue.TierTowers(tier), tiers[tier - 1]);
        std::vector<data::TowerType> types;
        for (const platform::TemplateRef& t : *tiers[tier - 1]) {
            ASSERT_TRUE(t);
            data::TowerData* identity = data::TowersManager::DataOf(*t.Value);
            ASSERT_NE(identity, nullptr) << t->Name;
            EXPECT_EQ(identity->Tier, tier) << t->Name;
            types.push_back(identity->Type);
            const platform::SceneObject& root = *t->Root;
            // The component is found by its type name at run time, which lets one loop check all
            // three attack kinds.
            EXPECT_NE(root.GetComponent(*platform::TypeRegistry::Instance().Find(AttackOf(identity->Type))),
                      nullptr)
                << t->Name;
            EXPECT_FALSE(root.Find("RadiusZone")->IsShown()) << t->Name;
            EXPECT_NE(root.Find("Head"), nullptr) << t->Name;
            EXPECT_NE(root.Find("Body"), nullptr) << t->Name;
        }
        std::sort(types.begin(), types.end());
        // Both lists are sorted, so the order within a tier is free. A tier with one type twice
        // and another absent has the right length but still differs.
        EXPECT_EQ(types, allTypes) << "tier " << tier;
        // The last tier has no successor. From tier 1 the lookup is GetTier2, from tier 2 it is
        // GetTier3.
        if (tier < 3) {
            for (data::TowerType type : types) {
                EXPECT_TRUE(tier == 1 ? bool(catalogue.GetTier2(type)) : bool(catalogue.GetTier3(type)));
            }
        }
    }
}

TEST(TowerTemplates, TheCataloguesCellPriorityRanksEveryTypeOnce) {
    CombatBoard board(0, true);
    auto& catalogue = board.engine->Assets().Load<data::TowersManager>("data/towers");
    std::vector<int32_t> ranks;
    for (const auto& [type, name] : platform::EnumNames<data::TowerType>::Values()) {
        ranks.push_back(catalogue.CellPriority(type));
    }
    std::sort(ranks.begin(), ranks.end());
    for (size_t i = 0; i < ranks.size(); ++i) {
        // Sorted ranks that equal their indices have neither gaps nor repeats: 0, 1, 1 would fail
        // at index 2.
        EXPECT_EQ(ranks[i], int32_t(i));
    }
}

TEST(TowerTemplates, EveryShippedTowerHurtsEnemiesInItsRange) {
    for (int tier = 1; tier <= 3; ++tier) {
        for (const std::string& name : CombatBoard::ShippedTowers(tier)) {
            // A new board for each tower, so that no damage or enemy carries over from the one
            // before.
            CombatBoard board(0, true);
            board.PlaceTower(name, {0, TowerHeight, 0});
            std::vector<EnemyUnit*> enemies;
            for (int i = 0; i < 3; ++i) {
                enemies.push_back(&board.Enemy({-0.6f + 0.6f * float(i), 0, 1.6f}, {-14, 0, 1.6f}));
            }
            board.Step(150);
            // Summed over the three enemies because it does not matter here which of them a tower
            // picks.
            float dealt = 0.0f;
            for (EnemyUnit* e : enemies) {
                dealt += 1000.0f - e->CurrentHealth();
            }
            EXPECT_GT(dealt, 0.0f) << name;
        }
    }
}

TEST(TowerTemplates, AnEnemyJustBeyondTheRangeNeverKeepsATowerFromOneInside) {
    for (const std::string& name : CombatBoard::ShippedTowers(1)) {
        CombatBoard board(0, true);
        platform::SceneObject& root = board.PlaceTower(name, {0, TowerHeight, 0});
        const float radius = root.GetComponent<Tower>()->Radius();
        // The height counts: an enemy on the ground at a horizontal distance equal to the radius
        // is already out of range. With a radius of 3 and a height of 1, the formula below gives
        // sqrt(9.61 - 1), about 2.93.
        const glm::vec3 at = root.GetTransform().GetPosition();
        // Both walk nowhere toward a goal far along +Z, so the one beyond has less path left.
        const glm::vec3 goal(0, 0, 14);
        EnemyUnit& inside = board.Enemy({1.0f, 0, 0.5f}, goal);
        // Beyond stands 0.1 outside the range, measured as the keeping rule measures it (from the
        // enemy's root on the ground to the tower's root above its cell).
        const float beyondZ = std::sqrt((radius + 0.1f) * (radius + 0.1f) - at.y * at.y);
        EnemyUnit& beyond = board.Enemy({0, 0, beyondZ}, goal);
        // One step before the long run, to confirm that the enemy beyond is still just outside the
        // range and still has less path left. Without both, the final check would prove nothing.
        board.Step();
        ASSERT_NEAR(glm::distance(beyond.GetTransform().GetPosition(), at), radius + 0.1f, 1e-4f) << name;
        ASSERT_LT(beyond.RemainingDistance(), inside.RemainingDistance()) << name;
        board.Step(250);
        // A tower that took the enemy beyond and dropped it again in every step would leave this
        // one at 1000.
        EXPECT_LT(inside.CurrentHealth(), 1000.0f) << name;
    }
}

} // namespace
