/*
 * Plays bursts on a CombatBoard scene and checks how long the spawned copy lives, stepping frames
 * by hand and finding it by the name in its JSON.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "CombatBoard.h"
#include "combat/Burst.h"
#include "platform/core/Math.h"
#include "platform/core/Template.h"

using namespace cellkeep;
using cellkeep::test::CombatBoard;

namespace {

// Takes the address of the loaded template, so the test must write the JSON file before calling
// this.
platform::TemplateRef Ref(CombatBoard& board, const std::string& name) {
    platform::TemplateRef ref;
    ref.Value = &board.engine->Assets().LoadTemplate(name);
    return ref;
}

TEST(Burst, StaysForItsEffectsMainDurationAtPositionWithTheTemplatesRotation) {
    CombatBoard board;
    board.assets.Write("templates/tilted.json", R"({"name": "Tilted", "rotation": [0, 90, 0], "components": [
        {"type": "ParticleEffect", "Emission": {"Duration": 0.5, "BurstCount": 4}}]})");
    combat::PlayBurst(board.Scene(), Ref(board, "tilted"), {1, 2, 3});
    platform::SceneObject* copy = board.Scene().Find("Tilted");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTransform().GetPosition(), glm::vec3(1, 2, 3));
    const glm::quat expected = platform::Euler(0, 90, 0);
    // A quaternion and its negation are the same rotation, so the dot product may be 1 or -1; the
    // absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(copy->GetTransform().GetRotation(), expected)), 1.0f, 1e-6f);
    // 0.5 s is 25 fixed steps: there just before, gone just after.
    board.Step(24);
    EXPECT_EQ(board.Count("Tilted"), 1u);
    board.Step(2);
    EXPECT_EQ(board.Count("Tilted"), 0u);
}

TEST(Burst, WithoutAnEffectGoesAtTheEndOfTheFrameAndAnEmptyReferenceMakesNothing) {
    CombatBoard board;
    board.assets.Write("templates/bare.json", R"({"name": "Bare"})");
    combat::PlayBurst(board.Scene(), Ref(board, "bare"), {0, 0, 0});
    // Without this check, the zero count after the step would also pass if no copy had ever been
    // made.
    EXPECT_EQ(board.Count("Bare"), 1u);
    board.Step();
    EXPECT_EQ(board.Count("Bare"), 0u);
    // An empty reference has no name to count by, so the whole scene's object total is compared.
    const size_t before = board.Scene().ObjectCount();
    combat::PlayBurst(board.Scene(), platform::TemplateRef{}, {0, 0, 0});
    EXPECT_EQ(board.Scene().ObjectCount(), before);
}

} // namespace
