#include <gtest/gtest.h>

#include <vector>

#include "platform/widgets/Canvas.h"
#include "platform/widgets/RectTransform.h"
#include "platform/world/Camera.h"
#include "ui/LevelSceneFixture.h"

using namespace cellkeep;
using combat::Tower;
using platform::SceneObject;

namespace {

class TutorialControllerTest : public test::LevelSceneFixture {
protected:
    void LoadTutorial(test::LevelSceneOptions o = {}) {
        o.LevelNumber = 1;
        o.LevelLoop = 1;
        o.BaseMoney = 1000;
        Load(o);
    }
    Tower* Buy() {
        const auto before = engine->GetScene().FindAll<Tower>();
        level->BuyNewTower();
        const auto after = engine->GetScene().FindAll<Tower>();
        EXPECT_EQ(after.size(), before.size() + 1);
        return after.empty() ? nullptr : after.back();
    }
    // Where the moving hand is placed for a world point: its viewport point spread over the canvas,
    // measured from the canvas centre, plus the offset.
    glm::vec2 HandPoint(const glm::vec3& world) const {
        auto* camera = platform::Camera::MainOf(engine->GetScene());
        auto* canvas = Find("").GetComponent<platform::Canvas>();
        const glm::vec3 v = camera->WorldToViewportPoint(world);
        const glm::vec2 size = canvas->Size();
        return glm::vec2(v.x * size.x - size.x / 2, v.y * size.y - size.y / 2) + tutorial->handMoveOffset;
    }
    glm::vec2 HandAt() const {
        return Find("Tutorial/HandMerge").GetComponent<platform::RectTransform>()->GetAnchoredPosition();
    }
    struct Hands {
        bool Buy, Merge, Start, Exit;
    };
    void ExpectHands(Hands h, const char* step) const {
        EXPECT_EQ(Shown("Tutorial/HandBuy"), h.Buy) << step;
        EXPECT_EQ(Shown("Tutorial/HandMerge"), h.Merge) << step;
        EXPECT_EQ(Shown("Tutorial/HandStart"), h.Start) << step;
        EXPECT_EQ(Shown("Tutorial/HandExit"), h.Exit) << step;
    }
    void Move(const std::vector<Tower*>& towers) { level->OnMoveTowers.Raise(towers); }
    // Starts the level and runs to the end of the frame that enters Play; handAtPlay is where the
    // moving hand stood when the tutorial had handled the change.
    void ToPlay() {
        enteredPlay = false;
        level->Fsm().OnChange.Subscribe([this](LevelState s) {
            if (s == LevelState::Play) {
                handAtPlay = HandAt();
                enteredPlay = true;
            }
        });
        level->StartLevel();
        for (int i = 0; i < 400 && !enteredPlay; ++i) {
            engine->Frame(DT);
        }
        ASSERT_TRUE(level->Fsm().Is(LevelState::Play));
    }
    glm::vec2 handAtPlay{0.0f};
    bool enteredPlay = false;
};

TEST_F(TutorialControllerTest, EachStepIsEnteredAndLeftOnItsEvent) {
    LoadTutorial();
    ASSERT_TRUE(tutorial->IsRunning());
    ExpectHands({true, false, false, false}, "buy");
    Tower* first = Buy();
    ExpectHands({true, false, false, false}, "buy, one tower");
    Tower* second = Buy();
    ExpectHands({false, true, false, false}, "merge");
    EXPECT_EQ(HandAt(), HandPoint(first->GetTransform().GetPosition()));
    EXPECT_FALSE(Shown("Game/StartWaveButton"));

    level->OnMergeTowers.Raise(second);
    ExpectHands({false, false, true, false}, "start");
    EXPECT_TRUE(Shown("Game/StartWaveButton"));

    level->StartLevel();
    ExpectHands({false, false, false, false}, "countdown");

    ToPlay();
    ExpectHands({false, true, false, false}, "move");
    EXPECT_EQ(handAtPlay, HandPoint(second->GetTransform().GetPosition()));
    ASSERT_NE(tutorial->MoveTargetCell(), nullptr);
    // The hand goes to the target cell and back, one second each way.
    const glm::vec2 target = HandPoint(tutorial->MoveTargetCell()->GetTransform().GetPosition());
    Frames(59);
    EXPECT_NEAR(HandAt().x, target.x, 1.0f);
    EXPECT_NEAR(HandAt().y, target.y, 1.0f);

    Move({first});
    ExpectHands({false, false, false, false}, "done");
    Move({second});
    level->Fsm().ChangeState(LevelState::Win);
    ExpectHands({false, false, false, true}, "won");
}

TEST_F(TutorialControllerTest, OnlyTheFirstTwoPurchasesAreListed) {
    LoadTutorial();
    Tower* first = Buy();
    Tower* second = Buy();
    Tower* third = Buy();
    const glm::vec2 path = HandAt();
    // Moving an unlisted tower leaves the path; swapping a listed one with it redraws from the listed pair.
    third->GetTransform().SetPosition(glm::vec3(4.5f, 0.0f, -3.0f));
    Move({third});
    EXPECT_EQ(HandAt(), path);
    first->GetTransform().SetPosition(glm::vec3(3.0f, 0.0f, -6.0f));
    Move({third, first});
    EXPECT_EQ(HandAt(), HandPoint(first->GetTransform().GetPosition()));
    EXPECT_NE(HandAt(), path);
    // Merging a listed tower with an unlisted one still ends the merge step.
    level->OnMergeTowers.Raise(third);
    ExpectHands({false, false, true, false}, "start");
    (void)second;
}

TEST_F(TutorialControllerTest, MoveStepPointsAtThe23rdBuildableCell) {
    struct Case {
        int GridX, GridY;
        glm::vec3 Target; // board order walks x, then y; column x = 0 is road
    };
    const Case cases[] = {
        {5, 6, {6.0f, 0.0f, -6.0f}}, // 24 buildable: x = 4, y = 4
        {3, 4, {3.0f, 0.0f, -4.5f}}, // 8 buildable: the last, x = 2, y = 3
    };
    for (const Case& c : cases) {
        test::LevelSceneOptions o;
        o.GridX = c.GridX;
        o.GridY = c.GridY;
        LoadTutorial(o);
        Buy();
        Tower* second = Buy();
        level->OnMergeTowers.Raise(second);
        ToPlay();
        ASSERT_NE(tutorial->MoveTargetCell(), nullptr);
        const glm::vec3 at = tutorial->MoveTargetCell()->GetTransform().GetPosition();
        EXPECT_NEAR(at.x, c.Target.x, 1e-4f) << c.GridX << "x" << c.GridY;
        EXPECT_NEAR(at.z, c.Target.z, 1e-4f) << c.GridX << "x" << c.GridY;
        engine.reset();
    }
}

TEST_F(TutorialControllerTest, PlayBeforeAnyMergeGoesStraightToTheMoveStep) {
    LoadTutorial();
    Tower* first = Buy();
    Buy();
    ToPlay();
    ExpectHands({false, true, false, false}, "move");
    EXPECT_EQ(handAtPlay, HandPoint(first->GetTransform().GetPosition()));
    // The merge step is over: a merge now neither shows the start hand nor the start-wave button.
    level->OnMergeTowers.Raise(first);
    ExpectHands({false, true, false, false}, "merge during play");
    EXPECT_FALSE(Shown("Game/StartWaveButton"));
    Move({first});
    ExpectHands({false, false, false, false}, "done");
}

TEST_F(TutorialControllerTest, MergedTowerMergedAwayIsNotRead) {
    LoadTutorial();
    Tower* first = Buy();
    Tower* second = Buy();
    level->OnMergeTowers.Raise(second);
    for (Tower* t : {first, second}) {
        engine->GetScene().Remove(t->Object());
    }
    Frames(1);
    ToPlay();
    // No tower is left to move: the move step is skipped.
    ExpectHands({false, false, false, false}, "nothing to move");
    Move({});
    level->Fsm().ChangeState(LevelState::Lose);
    ExpectHands({false, false, false, false}, "lost");
}

TEST_F(TutorialControllerTest, LaterPassShowsNoHandEvenAfterTheWin) {
    Load({.LevelNumber = 1, .LevelLoop = 2, .BaseMoney = 1000});
    EXPECT_FALSE(tutorial->IsRunning());
    Tower* first = Buy();
    Tower* second = Buy();
    level->OnMergeTowers.Raise(second);
    Move({first});
    ToPlay();
    ExpectHands({false, false, false, false}, "later pass");
    // A later pass goes on to the next level: no exit hint.
    level->Fsm().ChangeState(LevelState::Win);
    ExpectHands({false, false, false, false}, "won");
}

TEST_F(TutorialControllerTest, DestroyedTutorialHearsNoMoreEvents) {
    LoadTutorial();
    const size_t buyListeners = level->OnBuyTower.Count();
    const size_t stateListeners = level->Fsm().OnChange.Count();
    const size_t mergeListeners = level->OnMergeTowers.Count();
    engine->GetScene().Remove(Find("Tutorial"));
    Frames(1);
    EXPECT_EQ(level->OnBuyTower.Count(), buyListeners - 1);
    EXPECT_EQ(level->OnMergeTowers.Count(), mergeListeners - 1) << "the interface's own stays";
    EXPECT_EQ(level->OnMoveTowers.Count(), 0u);
    EXPECT_EQ(level->Fsm().OnChange.Count(), stateListeners - 1);
    Buy();
    Buy();
    level->OnMergeTowers.Raise(nullptr);
    level->StartLevel();
    test::RunFor(*engine, 4.0 + 2 * DT);
    EXPECT_TRUE(level->Fsm().Is(LevelState::Play));
}

} // namespace
