// The level interface. Sections: hearts, the buy button, panels, tip and start-wave button, the win
// screen, pause and speed, labels.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/motion/ParticleEffect.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/RectTransform.h"
#include "ui/LevelSceneFixture.h"

using namespace cellkeep;
using platform::SceneObject;

namespace {

// Drives a loaded level scene through store values, the level's state machine, button clicks and
// direct calls, then reads the result back from the scene as shown objects, label texts, sprites,
// scales and positions. Load() comes first in every test of this fixture, since engine, level, ui
// and the store are used straight after it. Changed store values are checked after at least one
// frame, while state changes and clicks are mostly checked at once, so their effect has to happen
// within the call. Tests that load in a loop drop the engine at the end of each round.
class LevelUIControllerTest : public test::LevelSceneFixture {};

// --- Hearts ---

TEST_F(LevelUIControllerTest, StartShowsOneHeartPerHealthPointAndInitPanels) {
    Load();
    // These numbers are what Load() gives without arguments: five health points, 20 money and a
    // first tower price of 10. Later tests count from the same start.
    EXPECT_EQ(Hearts(), 5u);
    EXPECT_TRUE(Shown("Menu"));
    EXPECT_TRUE(Shown("Game"));
    EXPECT_FALSE(Shown("Win"));
    EXPECT_FALSE(Shown("Lose"));
    EXPECT_FALSE(Shown("PrePlayTimer"));
    EXPECT_FALSE(Shown("Game/StartWaveButton"));
    EXPECT_FALSE(Shown("Game/Tip"));
    // The countdown object is hidden at this point, yet the controller must already hand out its
    // text. Comparing pointers proves that it is the very component in the scene.
    EXPECT_EQ(ui->PrePlayTimerText(), Find("PrePlayTimer").GetComponent<platform::Text>());
    EXPECT_EQ(TextOf("Game/MoneyRow/MoneyText"), "20");
    EXPECT_EQ(TextOf("Game/BuyButton/Price/PriceText"), "10");
    for (SceneObject* heart : Find("Game/Hearts").GetTransform().Children()) {
        auto* image = heart->GetComponent<platform::Image>();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Sprite.Value, "heart");
        EXPECT_TRUE(image->PreserveAspect);
    }
}

TEST_F(LevelUIControllerTest, LostHeartLeavesTheRowAndFallsFadingAndTurning) {
    Load();
    Frames(1); // the row's layout places the hearts made at start
    SceneObject& row = Find("Game/Hearts");
    // Taken before the loss, because the first child is the heart that goes. Once it has left the
    // row, the same lookup would give the next heart.
    SceneObject* first = row.GetTransform().Children().front();
    const glm::vec3 drawnAt = first->GetTransform().GetPosition();
    Store().Health().SetValue(4);
    Frames(1);
    EXPECT_EQ(Hearts(), 4u);
    // The lost heart is now a sibling of the row, so the row's layout no longer places it and the
    // fall can move it freely.
    EXPECT_EQ(first->GetTransform().Parent(), row.GetTransform().Parent());
    test::RunFor(*engine, 1.0);
    // The canvas is 1:1 with the screen here, so canvas units are world units.
    const glm::vec3 endAt = first->GetTransform().GetPosition();
    // The fall goes 50 units straight down from where the heart was last drawn, so x must not
    // change.
    EXPECT_NEAR(endAt.y - drawnAt.y, -50.0f, 1e-3f);
    EXPECT_NEAR(endAt.x, drawnAt.x, 1e-3f);
    EXPECT_FLOAT_EQ(first->GetComponent<platform::Image>()->GetAlpha(), 0.0f);
    const glm::quat turned = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared. It is 1 when the heart has turned by exactly 90 degrees about z.
    EXPECT_NEAR(std::abs(glm::dot(first->GetTransform().GetLocalRotation(), turned)), 1.0f, 1e-4f);
    EXPECT_FALSE(first->IsRemoved()); // it stays, transparent, until the scene ends
}

TEST_F(LevelUIControllerTest, RowEndsWithExactlyAsManyHeartsAsHealth) {
    Load();
    struct Case {
        int Health;
        size_t Hearts;
    };
    // Two points in one frame, no change, a negative value (ignored), one point.
    const Case cases[] = {{3, 3}, {3, 3}, {-1, 3}, {2, 2}, {0, 0}};
    for (const Case& c : cases) {
        // The cases build on each other in one level. After the -1 the row still holds three
        // hearts, and the next value, 2, must take one away although it is greater than -1, so
        // what counts is the number of hearts standing. The last case then takes two at once.
        Store().Health().SetValue(c.Health);
        Frames(1);
        EXPECT_EQ(Hearts(), c.Hearts) << "health " << c.Health;
    }
}

TEST_F(LevelUIControllerTest, LostHeartsLeaveEmptySlotsWhereTheyStood) {
    Load();
    Frames(1);
    // The two points go in separate frames, so the second heart leaves a row that has already lost
    // one. The longer run after that gives all movement time to end before positions are compared.
    Store().Health().SetValue(4);
    Frames(1);
    Store().Health().SetValue(3);
    Frames(1);
    test::RunFor(*engine, 1.2);
    const auto& slots = Find("Game/HeartSlots").GetTransform().Children();
    const auto& hearts = Find("Game/Hearts").GetTransform().Children();
    // These sizes stop the test when they are wrong, because the last loop reads slots[i + 2] and
    // would run past the end with fewer slots.
    ASSERT_EQ(slots.size(), 5u);
    ASSERT_EQ(hearts.size(), 3u);
    for (SceneObject* slot : slots) {
        EXPECT_EQ(slot->GetComponent<platform::Image>()->Sprite.Value, "heart_outline");
    }
    // The hearts left stand on the last three slots; the first two slots are empty outlines.
    for (size_t i = 0; i < hearts.size(); ++i) {
        // With five slots and three hearts the offset is 2: hearts 0, 1 and 2 are compared with
        // slots 2, 3 and 4.
        const glm::vec3 heart = hearts[i]->GetTransform().GetPosition();
        const glm::vec3 slot = slots[i + 2]->GetTransform().GetPosition();
        EXPECT_NEAR(heart.x, slot.x, 1e-3f) << i;
        EXPECT_NEAR(heart.y, slot.y, 1e-3f) << i;
    }
}

// --- The buy button ---

TEST_F(LevelUIControllerTest, FullBoardTurnsBuyUnusableAndSaysSo) {
    // 5 x 6 cells with one road column: 24 cells for towers.
    Load({.BaseMoney = 100000});
    auto* buy = Find("Game/BuyButton").GetComponent<platform::Button>();
    // The large sum keeps money from being the limit, so only free cells decide. After 23
    // purchases one of the 24 cells is left, the last state in which the button must still work.
    for (int i = 0; i < 23; ++i) {
        level->BuyNewTower();
    }
    Frames(1);
    EXPECT_TRUE(buy->IsInteractable());
    EXPECT_FALSE(Shown("Game/BuyButton/BoardFull"));
    EXPECT_TRUE(Shown("Game/BuyButton/Price"));
    level->BuyNewTower();
    EXPECT_EQ(engine->GetScene().FindAll<combat::Tower>().size(), 24u);
    Frames(1);
    EXPECT_FALSE(buy->IsInteractable());
    EXPECT_TRUE(Shown("Game/BuyButton/BoardFull"));
    EXPECT_EQ(TextOf("Game/BuyButton/BoardFull"), "Board full");
    EXPECT_FALSE(Shown("Game/BuyButton/Price"));
    // More money does not make a purchase possible.
    Store().Money().SetValue(Store().Money().Value() + 1000);
    // A money change is what normally makes the button compare money with price again, so a full
    // board has to hold out against exactly this update.
    Frames(1);
    EXPECT_FALSE(buy->IsInteractable());
    // A merge frees a cell: the price comes back at once.
    combat::Tower* any = engine->GetScene().FindAll<combat::Tower>().front();
    // Stands in for a merge: the cell is emptied first, then the event is raised by hand. No frame
    // runs before the checks, so the button has to come back during the Raise call, when the board
    // already has its free cell.
    any->PlacementGrid()->SetTower(nullptr);
    level->OnMergeTowers.Raise(nullptr);
    EXPECT_TRUE(buy->IsInteractable());
    EXPECT_FALSE(Shown("Game/BuyButton/BoardFull"));
    EXPECT_TRUE(Shown("Game/BuyButton/Price"));
}

TEST_F(LevelUIControllerTest, BuyStandsBesideStartWhileItShowsAndInTheMiddleOtherwise) {
    Load({.BaseMoney = 1000});
    // Reads the position afresh at each call, since the button moves during the test. Every
    // reading follows a run of 0.4 s, which gives the move time to finish.
    auto x = [&] {
        return Find("Game/BuyButton").GetComponent<platform::RectTransform>()->GetAnchoredPosition().x;
    };
    test::RunFor(*engine, 0.4);
    EXPECT_FLOAT_EQ(x(), 0.0f) << "no start button yet";
    level->BuyNewTower(); // level 2 in Init: the start button shows
    test::RunFor(*engine, 0.4);
    ASSERT_TRUE(Shown("Game/StartWaveButton"));
    const float beside = x();
    // Asks only for a clear shift to the left, not for an exact place, so the layout can be
    // adjusted without touching this test.
    EXPECT_LT(beside, -50.0f);
    ASSERT_EQ(Events(*engine).Click(Find("Game/StartWaveButton")),
              platform::EventSystem::ClickResult::Clicked);
    Find("Game/StartWaveButton").SetShown(false); // the scene's binding hides it
    test::RunFor(*engine, 0.4);
    EXPECT_FLOAT_EQ(x(), 0.0f) << "centred once Start has gone";
}

TEST_F(LevelUIControllerTest, BuyButtonFollowsMoneyAndNotPrice) {
    Load();
    auto* buy = Find("Game/BuyButton").GetComponent<platform::Button>();
    EXPECT_TRUE(buy->IsInteractable()); // 20 against 10
    struct Case {
        int Money;
        int Price;
        bool Usable;
        const char* Why;
    };
    const Case cases[] = {
        {10, 10, true, "money equal to the price"},
        {9, 10, false, "one unit short"},
        {9, 5, false, "a cheaper price alone does not touch the flag"},
        {12, 5, true, "the next money delivery compares with the new price"},
        {12, 40, true, "a dearer price alone does not touch the flag either"},
    };
    // Each row changes just one of the two values, so the outcome can be put down to it. In the
    // third row the price drops from 10 to 5 while money stays at 9: the button stays unusable
    // although 9 would now be enough. Setting 9 again must therefore not count as a new delivery.
    // Both labels follow their values in every row.
    for (const Case& c : cases) {
        Store().Money().SetValue(c.Money);
        level->CurrentTowerPrice->SetValue(c.Price);
        Frames(1);
        EXPECT_EQ(buy->IsInteractable(), c.Usable) << c.Why;
        EXPECT_EQ(TextOf("Game/MoneyRow/MoneyText"), std::to_string(c.Money));
        EXPECT_EQ(TextOf("Game/BuyButton/Price/PriceText"), std::to_string(c.Price));
    }
}

TEST_F(LevelUIControllerTest, BuyButtonClickBuysThroughTheSceneBinding) {
    Load();
    ASSERT_EQ(Events(*engine).Click(Find("Game/BuyButton")), platform::EventSystem::ClickResult::Clicked);
    Frames(1);
    // The 20 at the start less the first price of 10.
    EXPECT_EQ(Store().Money().Value(), 10);
    // The new price has to be in place when the money left is compared with it. Against the old
    // price the remaining 10 would be just enough, and a price change alone would not switch the
    // button off afterwards.
    EXPECT_EQ(TextOf("Game/BuyButton/Price/PriceText"), "15");
    // 10 against the new price 15.
    EXPECT_FALSE(Find("Game/BuyButton").GetComponent<platform::Button>()->IsInteractable());
    EXPECT_EQ(engine->GetScene().FindAll<combat::Tower>().size(), 1u);
    // Above level 1 a purchase in Init shows the start-wave button; its click starts the countdown.
    EXPECT_TRUE(Shown("Game/StartWaveButton"));
    ASSERT_EQ(Events(*engine).Click(Find("Game/StartWaveButton")),
              platform::EventSystem::ClickResult::Clicked);
    EXPECT_TRUE(level->Fsm().Is(LevelState::PrePlay));
}

// --- Panels ---

TEST_F(LevelUIControllerTest, PanelsFollowTheState) {
    Load();
    struct Case {
        LevelState State;
        bool Menu, Game, Win, Lose;
    };
    const Case cases[] = {
        {LevelState::PrePlay, false, true, false, false}, {LevelState::Play, false, true, false, false},
        {LevelState::Win, false, false, true, false},     {LevelState::Lose, false, false, false, true},
        {LevelState::Init, true, true, false, false},
    };
    // The states are forced in this order on one level, without playing through them. Going back
    // to Init at the end shows that the menu and game panels return after the lose screen.
    for (const Case& c : cases) {
        level->Fsm().ChangeState(c.State);
        const std::string state = platform::EnumName(c.State);
        EXPECT_EQ(Shown("Menu"), c.Menu) << state;
        EXPECT_EQ(Shown("Game"), c.Game) << state;
        EXPECT_EQ(Shown("Win"), c.Win) << state;
        EXPECT_EQ(Shown("Lose"), c.Lose) << state;
    }
}

// --- Tip and start-wave button ---

TEST_F(LevelUIControllerTest, TipPulsesOnceHoweverOftenItIsShown) {
    Load();
    SceneObject& tip = Find("Game/Tip");
    // Other tweens may be running already, so the test compares against this count instead of
    // expecting an absolute number.
    const size_t before = Tweens(*engine).RunningCount();
    for (int i = 0; i < 10; ++i) {
        ui->ShowTipBuy();
        Frames(1);
    }
    EXPECT_TRUE(tip.IsShown());
    EXPECT_EQ(Tweens(*engine).RunningCount(), before + 1);
    // The loop has already run ten frames, so this brings the time since the first call to a
    // quarter of a second. That is halfway through the half-second pulse, and the scale lies
    // strictly between 1 and 0.8.
    test::RunFor(*engine, 0.25 - 10 * DT);
    ui->HideTipBuy();
    // Hiding a tip that is already hidden must change nothing.
    ui->HideTipBuy();
    EXPECT_FALSE(tip.IsShown());
    const float stoppedAt = tip.GetTransform().GetLocalScale().x;
    EXPECT_GT(stoppedAt, 0.8f);
    EXPECT_LT(stoppedAt, 1.0f);
    // Shows that hiding ended the tween: the scale stays where it stopped and is not put back to
    // 1.
    Frames(10);
    EXPECT_FLOAT_EQ(tip.GetTransform().GetLocalScale().x, stoppedAt);
    EXPECT_EQ(Tweens(*engine).RunningCount(), before);
    // The next pulse runs from where the last one stopped down to 0.8, and restarts there.
    ui->ShowTipBuy();
    test::RunFor(*engine, 0.5 - DT);
    EXPECT_NEAR(tip.GetTransform().GetLocalScale().x, 0.8f, 1e-3f);
    // The frame that completes the half second jumps back to the starting scale instead of
    // swinging up to it. As that start is where the last pulse stopped, a tip hidden in mid-pulse
    // moves over a smaller range the next time.
    Frames(1);
    EXPECT_FLOAT_EQ(tip.GetTransform().GetLocalScale().x, stoppedAt);
}

TEST_F(LevelUIControllerTest, StartWaveButtonPulsesOnce) {
    Load();
    const size_t before = Tweens(*engine).RunningCount();
    ui->StartWaveButtonActive();
    // A second call on a button that already pulses must not add another tween to the same scale.
    ui->StartWaveButtonActive();
    EXPECT_TRUE(Shown("Game/StartWaveButton"));
    EXPECT_EQ(Tweens(*engine).RunningCount(), before + 1);
    SceneObject& button = Find("Game/StartWaveButton");
    test::RunFor(*engine, 0.5);
    // Unlike the tip, this pulse goes both ways: up to 1.05 in the first half second and back to 1
    // in the second.
    EXPECT_NEAR(button.GetTransform().GetLocalScale().x, 1.05f, 1e-4f);
    test::RunFor(*engine, 0.5);
    EXPECT_NEAR(button.GetTransform().GetLocalScale().x, 1.0f, 1e-4f);
}

// --- The win screen ---

TEST_F(LevelUIControllerTest, WinGrowsStarsHalfASecondApartAndCountsTheReward) {
    Load();
    // Three hearts left make three stars; the other two must never start.
    Store().Health().SetValue(3);
    Frames(1);
    std::vector<SceneObject*> stars;
    std::vector<platform::ParticleEffect*> bursts;
    for (int i = 0; i < 5; ++i) {
        stars.push_back(&Find("Win/Stars/Star" + std::to_string(i)));
        bursts.push_back(stars.back()->GetComponentInChildren<platform::ParticleEffect>());
    }
    // Taken just before the state change, so that the probe times below count from the moment of
    // winning.
    const double t0 = engine->GetClock().Time();
    level->Fsm().ChangeState(LevelState::Win);
    for (SceneObject* s : stars) {
        EXPECT_EQ(s->GetTransform().GetLocalScale().x, 0.0f);
    }
    // The first entry is read before any frame has run, and the loop below adds one per frame.
    // Index i therefore holds the text after frame i, starting with "+0" at index 0.
    std::vector<std::string> rewards{TextOf("Win/RewardRow/Reward")};
    auto scaleOf = [&](int i) { return stars[size_t(i)]->GetTransform().GetLocalScale().x; };
    // Star i starts at 0.5 + 0.5 i s.
    struct Probe {
        double At;
        int Growing; // stars 0 .. Growing - 1 have started, the others have not
    };
    // Each start is probed two frames before and two frames after, at 0.5, 1.0 and 1.5 s. By 3.0 s
    // stars 3 and 4 would have been due at 2.0 and 2.5 s, so the last probe proves that unearned
    // stars do not grow late.
    const Probe probes[] = {{0.5 - 2 * DT, 0}, {0.5 + 2 * DT, 1}, {1.0 - 2 * DT, 1}, {1.0 + 2 * DT, 2},
                            {1.5 - 2 * DT, 2}, {1.5 + 2 * DT, 3}, {3.0, 3}};
    for (const Probe& p : probes) {
        // The clock runs on from probe to probe, so the probes must be listed in rising order of
        // time.
        while (engine->GetClock().Time() < t0 + p.At) {
            engine->Frame(DT);
            rewards.push_back(TextOf("Win/RewardRow/Reward"));
        }
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(scaleOf(i) > 0.0f, i < p.Growing) << "star " << i << " at " << p.At;
            if (i >= p.Growing) {
                EXPECT_FALSE(bursts[size_t(i)]->IsPlaying()) << "burst " << i << " at " << p.At;
            }
        }
        // Only the star that started last is asked for its burst, since earlier ones may have
        // finished. The 3.0 s probe is left out for the same reason: by then the last burst is 1.5
        // s old.
        if (p.Growing > 0 && p.At < 2.0) {
            EXPECT_TRUE(bursts[size_t(p.Growing - 1)]->IsPlaying()) << "burst " << p.Growing - 1;
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(scaleOf(i), 1.0f, 1e-4f);
    }
    // One more per frame from +0 to +30, then it stays.
    ASSERT_GE(rewards.size(), 32u);
    for (int i = 0; i <= 30; ++i) {
        EXPECT_EQ(rewards[size_t(i)], "+" + std::to_string(i)) << "frame " << i;
    }
    EXPECT_EQ(rewards.back(), "+30");
    // The amount saved has to agree with the amount the label ends on.
    EXPECT_EQ(data::SaveDataManager::Money(), 30);
    EXPECT_TRUE(Shown("Win/NextLevelButton"));
}

TEST_F(LevelUIControllerTest, RewardOfZeroShowsAtOnce) {
    Load();
    ui->SetFinishScore(0, 10);
    // No frame has run, so the call itself must write the text. A label filled in only by the
    // count-up would have nothing to count here.
    EXPECT_EQ(TextOf("Win/RewardRow/Reward"), "+0");
}

TEST_F(LevelUIControllerTest, WinningLevelOneOfTheFirstPassPointsAtMenuALaterPassKeepsNext) {
    struct Case {
        int Loop;
        bool Next, ExitHand;
    };
    // The first pass and two later ones are tried, so that the difference is tied to the first
    // pass alone and not to one particular later number.
    for (const Case& c : {Case{1, false, true}, Case{2, true, false}, Case{3, true, false}}) {
        Load({.LevelNumber = 1, .LevelLoop = c.Loop});
        level->Fsm().ChangeState(LevelState::Win);
        EXPECT_EQ(Shown("Win/NextLevelButton"), c.Next) << "pass " << c.Loop;
        EXPECT_EQ(Shown("Tutorial/HandExit"), c.ExitHand) << "pass " << c.Loop;
        // Without Next the menu button takes its place, so the panel has no hole.
        auto at = [&](const char* path) {
            return Find(path).GetComponent<platform::RectTransform>()->GetAnchoredPosition();
        };
        // The two positions are equal exactly when Next is hidden. If both buttons showed at the
        // same place, one would cover the other.
        EXPECT_EQ(at("Win/MenuButton") == at("Win/NextLevelButton"), !c.Next) << "pass " << c.Loop;
        // On a later pass none of the tutorial's hands may show. For the first pass the test makes
        // no claim about these three.
        if (c.Loop > 1) {
            EXPECT_FALSE(Shown("Tutorial/HandBuy"));
            EXPECT_FALSE(Shown("Tutorial/HandMerge"));
            EXPECT_FALSE(Shown("Tutorial/HandStart"));
        }
        EXPECT_FALSE(Shown("Win/Campaign")) << "level 1 of 2 ends no pass";
        // Ends this round's engine before the next Load() makes another. Pointers into its scene,
        // such as level, are not to be used again until then.
        engine.reset();
    }
}

TEST_F(LevelUIControllerTest, WinningTheLastLevelSaysTheCampaignIsCompleteWithThePassJustFinished) {
    for (int loop : {1, 4}) {
        Load({.LevelNumber = 2, .LevelLoop = loop});
        level->Fsm().ChangeState(LevelState::Win);
        EXPECT_TRUE(Shown("Win/Campaign"));
        EXPECT_EQ(TextOf("Win/Campaign/Label"), "Campaign complete!");
        // Winning the last level has already moved the save on, as the checks below show: after
        // pass 4 it holds loop 5 and level 1. The text must still name pass 4, so it cannot simply
        // repeat the loop now in the save.
        EXPECT_EQ(TextOf("Win/Campaign/PassText"), "Pass " + std::to_string(loop));
        EXPECT_TRUE(Shown("Win/NextLevelButton"));
        EXPECT_EQ(data::SaveDataManager::LevelLoop(), loop + 1);
        EXPECT_EQ(data::SaveDataManager::Level(), 1);
        engine.reset();
    }
}

TEST_F(LevelUIControllerTest, StarSlotsStayAndTheEarnedStarsFillThemAtEveryCount) {
    // Runs through every count from no star to all five, each in a freshly loaded scene so that no
    // star is left over from the round before.
    for (int stars = 0; stars <= 5; ++stars) {
        Load();
        // The win panel as the Win state shows it, with the score given (a won level has at least one
        // heart left; the panel itself takes any count).
        Find("Win").SetShown(true);
        ui->SetFinishScore(stars, 10);
        // With all five earned, the last star starts at 0.5 + 0.5 * 4 = 2.5 s, which leaves it a
        // full second to grow.
        test::RunFor(*engine, 3.5);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE("stars " + std::to_string(stars) + ", slot " + std::to_string(i));
            SceneObject& slot = Find("Win/Stars/Slot" + std::to_string(i));
            EXPECT_TRUE(slot.IsShownInHierarchy());
            EXPECT_EQ(slot.GetComponent<platform::Image>()->Sprite.Value, "star");
            EXPECT_FLOAT_EQ(slot.GetTransform().GetLocalScale().x, 1.0f);
            SceneObject& star = Find("Win/Stars/Star" + std::to_string(i));
            // With two stars earned, for example, stars 0 and 1 end at full size and stars 2 to 4
            // stay at zero, so that only their slots can be seen.
            EXPECT_NEAR(star.GetTransform().GetLocalScale().x, i < stars ? 1.0f : 0.0f, 1e-4f);
            // The star grows over its own slot.
            EXPECT_EQ(star.GetTransform().GetPosition(), slot.GetTransform().GetPosition());
        }
        engine.reset();
    }
}

TEST_F(LevelUIControllerTest, LevelOneOfALaterPassCanBeStarted) {
    struct Case {
        int Loop;
        bool StartShown;
    };
    // In the first pass the tutorial shows the button after its merge step, not on a purchase.
    for (const Case& c : {Case{2, true}, Case{1, false}}) {
        // Level number and pass decide together: on a later pass level 1 behaves like the higher
        // levels, where the first purchase brings up the button.
        Load({.LevelNumber = 1, .LevelLoop = c.Loop});
        EXPECT_FALSE(Shown("Game/StartWaveButton"));
        level->BuyNewTower();
        EXPECT_EQ(Shown("Game/StartWaveButton"), c.StartShown) << "pass " << c.Loop;
        engine.reset();
    }
}

} // namespace

namespace {

// --- Pause and speed ---

TEST_F(LevelUIControllerTest, PauseButtonOpensThePauseScreenAndResumeClosesIt) {
    Load();
    EXPECT_FALSE(Shown("Pause"));
    auto click = [&](const std::string& path) { return Events(*engine).Click(Find(path)); };
    using Result = platform::EventSystem::ClickResult;
    ASSERT_EQ(click("Game/PauseButton"), Result::Clicked);
    EXPECT_TRUE(level->IsPaused());
    EXPECT_TRUE(Shown("Pause"));
    EXPECT_EQ(TextOf("Pause/Window/Title"), "Paused");
    EXPECT_EQ(TextOf("Pause/Window/ResumeButton/Label"), "Resume");
    EXPECT_EQ(TextOf("Pause/Window/RestartButton/Label"), "Restart");
    EXPECT_EQ(TextOf("Pause/Window/SaveReplayButton/Label"), "Save replay");
    EXPECT_EQ(TextOf("Pause/Window/MenuButton/Label"), "Main menu");
    // "Save replay" asks the front end, once a click, and changes nothing in the game; with nobody
    // listening (headless) it does nothing at all.
    ASSERT_EQ(click("Pause/Window/SaveReplayButton"), Result::Clicked);
    // Counting starts after a click that nobody heard. Exactly one request must arrive from the
    // second click, so the earlier one was not kept back for a later subscriber.
    int requests = 0;
    engine->OnRecordingSaveRequested.Subscribe([&] { ++requests; });
    ASSERT_EQ(click("Pause/Window/SaveReplayButton"), Result::Clicked);
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(level->IsPaused());
    // Asking for a replay leaves the pause screen open and the level paused; only Resume ends the
    // pause here.
    EXPECT_TRUE(Shown("Pause"));
    // The screen covers the game: the buy button under it takes no click.
    EXPECT_EQ(click("Game/BuyButton"), Result::Blocked);
    ASSERT_EQ(click("Pause/Window/ResumeButton"), Result::Clicked);
    EXPECT_FALSE(level->IsPaused());
    EXPECT_FALSE(Shown("Pause"));
    // The key path (the front end calls the level) shows the same screen.
    level->TogglePause();
    EXPECT_TRUE(Shown("Pause"));
}

TEST_F(LevelUIControllerTest, SpeedButtonLabelFollowsTheLevelsSpeedHoweverItChanges) {
    Load();
    EXPECT_EQ(TextOf("Game/SpeedButton/Label"), "1\u00d7");
    ASSERT_EQ(Events(*engine).Click(Find("Game/SpeedButton")), platform::EventSystem::ClickResult::Clicked);
    EXPECT_EQ(TextOf("Game/SpeedButton/Label"), "2\u00d7");
    // The clock is checked along with the label, so the button has to change the real speed and
    // not just its text.
    EXPECT_EQ(engine->GetClock().TimeScale(), 2.0);
    // This call goes past the button, so the label has to follow the level's own speed. A label
    // that counted its clicks would still say 2.
    level->ToggleSpeed(); // as the Tab key does
    EXPECT_EQ(TextOf("Game/SpeedButton/Label"), "1\u00d7");
}

// --- Labels ---

TEST_F(LevelUIControllerTest, LevelLabelNamesTheLevelBeingPlayed) {
    Load({.LevelNumber = 2});
    EXPECT_EQ(TextOf("Game/Info/LevelText"), "Level 2");
}

// These label functions are called without an object, so the test needs neither the fixture nor a
// loaded scene.
TEST(LevelUIControllerLabels, WaveCountsTheWaveInProgressFromOneAndSpeedIsWholeOrOneDecimal) {
    struct Case {
        int Index, Count;
        const char* Wave;
    };
    // The index counts from zero and the label from one, held between 1 and the number of waves:
    // index 3 of 3 stays at "3/3" and -1 gives "1/3". With no waves at all the upper limit wins
    // over the lower one, which gives "0/0".
    for (const Case& c : {Case{0, 3, "Wave 1/3"}, Case{2, 3, "Wave 3/3"}, Case{3, 3, "Wave 3/3"},
                          Case{-1, 3, "Wave 1/3"}, Case{0, 0, "Wave 0/0"}}) {
        EXPECT_EQ(ui::LevelUIController::WaveLabel(c.Index, c.Count), c.Wave) << c.Index << "/" << c.Count;
    }
    EXPECT_EQ(ui::LevelUIController::SpeedLabel(1.0f), "1\u00d7");
    EXPECT_EQ(ui::LevelUIController::SpeedLabel(2.0f), "2\u00d7");
    // A decimal appears only when the speed is not whole, so 1.0 and 2.0 are written without one.
    EXPECT_EQ(ui::LevelUIController::SpeedLabel(1.5f), "1.5\u00d7");
    EXPECT_EQ(ui::LevelUIController::LevelLabel(7), "Level 7");
}

} // namespace
