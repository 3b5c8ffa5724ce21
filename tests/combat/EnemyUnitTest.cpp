#include <gtest/gtest.h>

#include <string>

#include "combat/EnemyUnit.h"
#include "data/UnitStats.h"
#include "platform/core/Engine.h"
#include "platform/widgets/Slider.h"
#include "support/TestAssets.h"

using namespace cellkeep;

// Every enemy kind of the game: its health bar stays hidden at full health and shows from the first
// hit on, with the health left.
TEST(EnemyUnitTemplates, HealthBarShowsOnceHurt) {
    auto made = test::MakeGameEngine();
    platform::Engine& engine = *made;
    const glm::vec3 at(0.0f);
    for (const char* kind : {"basic", "fast", "tough", "armored", "swarm", "boss"}) {
        const auto& enemy = engine.Assets().LoadTemplate("enemies/" + std::string(kind));
        auto* unit =
            engine.GetScene().Create(enemy, at, glm::quat(1, 0, 0, 0)).GetComponent<combat::EnemyUnit>();
        ASSERT_NE(unit, nullptr) << kind;
        platform::SceneObject* bar = unit->healthBarCanvas.Get();
        ASSERT_NE(bar, nullptr) << kind;
        engine.Frame(1.0 / 60.0);
        EXPECT_FALSE(bar->IsShown()) << kind;
        unit->AddDamage(0.25f * unit->stats->Hp);
        EXPECT_TRUE(bar->IsShown()) << kind;
        EXPECT_NEAR(unit->healthBar->GetValue(), 0.75f, 1e-5f) << kind;
    }
}
