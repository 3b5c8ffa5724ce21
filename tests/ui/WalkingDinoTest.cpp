/*
 * Runs the menu scene frame by frame at a fixed step and watches when its walking creatures pick
 * new destinations. The picks are seen only through a counter and the agent's destination, so a
 * pick is timed by the first frame after which the counter has changed. One test checks the pauses
 * near the walkable surface, the other a creature placed too far from it to find a destination.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/motion/Animator.h"
#include "platform/world/NavAgent.h"
#include "ui/MenuSceneFixture.h"
#include "ui/WalkingDino.h"

using namespace cellkeep;

namespace {

class WalkingDinoTest : public test::MenuSceneFixture {};

TEST_F(WalkingDinoTest, PicksANewDestinationEveryOneToThreeSeconds) {
    Load();
    auto dinos = engine->GetScene().FindAll<ui::WalkingDino>();
    ASSERT_EQ(dinos.size(), 3u);
    std::set<float> offsets;
    for (auto* d : dinos) {
        const float offset = d->animator->GetFloat("offset");
        EXPECT_GE(offset, 0.0f);
        EXPECT_LE(offset, 1.0f);
        offsets.insert(offset);
        EXPECT_EQ(d->DestinationsPicked(), 1) << "the first pick is at start";
    }
    EXPECT_EQ(offsets.size(), 3u) << "each creature draws its own offset";

    ui::WalkingDino& dino = *dinos[0];
    // The first pick came at start, before the one frame that Load runs, so its time is one step
    // back from the clock.
    std::vector<double> picks{engine->GetClock().Time() - DT};
    std::vector<glm::vec3> destinations{dino.agent->Destination()};
    int last = dino.DestinationsPicked();
    while (engine->GetClock().Time() < 30.0) {
        engine->Frame(DT);
        if (dino.DestinationsPicked() != last) {
            last = dino.DestinationsPicked();
            picks.push_back(engine->GetClock().Time());
            destinations.push_back(dino.agent->Destination());
        }
    }
    // Even at the longest pause of 3 s plus a frame, nine pauses take about 27.2 s, so 30 s hold
    // at least ten picks with the first.
    ASSERT_GE(picks.size(), 10u);
    // Both start outside the 1 to 3 s range, so the first gap replaces them.
    double shortest = 10, longest = 0;
    for (size_t i = 1; i < picks.size(); ++i) {
        const double gap = picks[i] - picks[i - 1];
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
        EXPECT_GE(gap, 1.0 - 1e-6) << "pick " << i;
        // A pause can end between two frames and is noticed on the later one, hence the extra
        // step.
        EXPECT_LE(gap, 3.0 + DT + 1e-6) << "pick " << i;
        EXPECT_NE(destinations[i], destinations[i - 1]);
        // Within the search radius of a point at most 10 units away.
        EXPECT_LE(glm::length(destinations[i] - destinations[i - 1]), 60.0f);
    }
    EXPECT_LT(shortest, 1.6) << "the pauses spread over the range";
    EXPECT_GT(longest, 2.4);
}

TEST_F(WalkingDinoTest, CreatureFarFromTheSurfaceWaitsAndTriesAgain) {
    Load({}, "{}", R"({"name": "Stray", "position": [300, 0, 300], "components": [
        {"type": "NavAgent"}, {"type": "WalkingDino", "agent": {"object": "Stray"}}]})");
    auto* stray = engine->GetScene().Find("Stray")->GetComponent<ui::WalkingDino>();
    test::RunFor(*engine, 10.0);
    EXPECT_EQ(stray->DestinationsPicked(), 0);
    EXPECT_FALSE(stray->agent->HasPath());
    const glm::vec3 at = stray->GetTransform().GetPosition();
    EXPECT_FLOAT_EQ(at.x, 300.0f);
    // Carried near the meadow, it picks destinations again.
    stray->GetTransform().SetPosition(glm::vec3(0.0f, 0.0f, 0.0f));
    // Longer than the longest pause plus a frame, so a retry must fall within it.
    test::RunFor(*engine, 3.1);
    EXPECT_GE(stray->DestinationsPicked(), 1);
}

} // namespace
