/*
 * Drives a loaded level through purchases and pointer input, then checks the money, the board, the
 * cell highlights and the trace events. The shop tests call BuyNewTower directly and choose the
 * starting money so that a purchase succeeds or is refused for one known reason. The drag tests
 * share a fixture that turns board cells into screen points, feeds them to the pointer with a
 * frame after each step, and collects the move and merge events. Target points have to be worked
 * out before the press, because a held tower no longer counts as its cell's current tower. Tests
 * that run several cases in one scene clear the board between them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "combat/CombatEffects.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelStoreManager.h"
#include "data/SaveDataManager.h"
#include "data/TowerData.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/graphics/Highlight.h"
#include "platform/world/Camera.h"
#include "support/LevelFixture.h"

using namespace cellkeep;

namespace {

combat::GridElement* Cell(level::LevelController& level, int x, int y) {
    return level.CellAt({x, y});
}

// Gives an empty string both for a cell that does not exist and for one without a tower, so an
// expectation of "" proves a free cell only where the coordinates are known to be on the board.
std::string KindAt(level::LevelController& level, int x, int y) {
    combat::GridElement* g = Cell(level, x, y);
    combat::Tower* t = g ? g->CurrentTower() : nullptr;
    return t ? t->TowerData()->AssetName() : "";
}

// The prices run 10, 15, 20, 25. From 30 the first two purchases take 10 and 15 and leave 5, so
// the third call is refused and changes neither the money nor the price.
TEST(Shop, PricesGrowByTheStepAndMoneyEqualToThePriceBuys) {
    test::LevelFixture fixture;
    fixture.ControllerFields = R"("baseMoney": 30)";
    auto& engine = fixture.Load(1);
    auto& level = fixture.Level();
    auto& money = level.levelStoreManager->Money();
    level.BuyNewTower();
    level.BuyNewTower();
    level.BuyNewTower(); // 5 left, short of 20
    EXPECT_EQ(money.Value(), 5);
    EXPECT_EQ(level.CurrentTowerPrice->Value(), 20);
    // One below the price and then exactly the price: 19 must be refused with the money untouched,
    // while 20 must buy and leave 0. Together they pin the comparison to "at least the price".
    money.SetValue(19);
    level.BuyNewTower();
    EXPECT_EQ(money.Value(), 19);
    money.SetValue(20);
    level.BuyNewTower();
    EXPECT_EQ(money.Value(), 0);
    EXPECT_EQ(level.CurrentTowerPrice->Value(), 25);
    (void)engine;
}

TEST(Shop, TutorialTowersFirstOnLevelOneNearestFreeCellToTheEnemyBase) {
    test::LevelFixture fixture;
    fixture.ControllerFields = R"("baseMoney": 1000)";
    fixture.Load(1);
    auto& level = fixture.Level();
    // The enemy base stands at (1, -1): (1, 0) is road, so (0, 0) and (2, 0) tie; Grids order picks (0, 0).
    level.BuyNewTower();
    // The first purchase fills (0, 0), which breaks the tie, so the second has to land on (2, 0).
    // The drag tests below rely on these two cells and on both towers being red_1.
    EXPECT_EQ(KindAt(level, 0, 0), "data/red_1");
    level.BuyNewTower();
    EXPECT_EQ(KindAt(level, 2, 0), "data/red_1");
    EXPECT_TRUE(fixture.ViewCalls().empty()) << "level 1 shows no start-wave button";
}

// The counterpart of the level 1 case, where the same kind of purchase makes no view call. The
// ASSERT has to come before front(), which must not be called on an empty list.
TEST(Shop, LevelTwoInInitShowsTheStartWaveButton) {
    test::LevelFixture fixture(2);
    fixture.ControllerFields = R"("baseMoney": 1000)";
    fixture.Load(2);
    fixture.Level().BuyNewTower();
    ASSERT_FALSE(fixture.ViewCalls().empty());
    EXPECT_EQ(fixture.ViewCalls().front(), "StartWaveButtonActive");
}

// The store's chance of a tier-2 purchase is 0.25 + 0.05 per luck level: 0.25 at level 0, 0.65 at 8,
// and above 1 (every purchase) at 18. Each load of level 2 buys until the 20 free cells are full.
TEST(Shop, APurchaseIsTierTwoAtTheChanceTheLuckLevelGives) {
    struct Case {
        int Luck;
        double Chance;
    };
    for (const Case c : {Case{0, 0.25}, Case{8, 0.65}, Case{18, 1.0}}) {
        SCOPED_TRACE(c.Luck);
        test::LevelFixture fixture(2);
        // With a price step of 0 the cost stays flat, so the money outlasts the purchases and the
        // tier draw is the only thing that varies.
        fixture.ControllerFields = R"("baseMoney": 100000, "addNextTowerPrice": 0)";
        auto& engine = fixture.Load(2);
        // Has to be set before the loads in the loop. The scene loaded just above started with the
        // earlier level, and nothing is bought in it.
        data::SaveDataManager::SetUpgradeLuck(c.Luck);
        int tier2 = 0;
        int bought = 0;
        // 30 loads of 20 purchases give 600 draws for each luck level. Loading again is what
        // empties the board, since a full one sells nothing.
        for (int round = 0; round < 30; ++round) {
            ASSERT_FALSE(engine.LoadScene("level").has_value()); // the store reads the luck level at Init
            auto& level = fixture.Level();
            // Subscribed anew in each round because every load brings its own LevelController. The
            // counters live outside the loop, so they add up over the rounds.
            level.OnBuyTower.Subscribe([&](combat::Tower* tower) {
                ++bought;
                tier2 += tower->TowerData()->Tier == 2 ? 1 : 0;
            });
            for (int i = 0; i < 20; ++i) {
                level.BuyNewTower();
            }
        }
        // Proves that none of the calls was refused, so the share below really rests on 600 draws.
        // For luck 18 the tolerance is 0, and a single tier-1 tower fails the test.
        ASSERT_EQ(bought, 600);
        // Three standard deviations of 600 draws at 0.5 is 0.061.
        EXPECT_NEAR(double(tier2) / bought, c.Chance, c.Chance == 1.0 ? 0.0 : 0.06);
    }
}

// After 20 purchases the board is full while plenty of money remains, so a refusal can only come
// from the lack of a free cell. Two further calls must leave the event count, the money and the
// price as they were.
TEST(Shop, AFullBoardChargesNothing) {
    test::LevelFixture fixture(2);
    fixture.ControllerFields = R"("baseMoney": 100000)";
    fixture.Load(2);
    auto& level = fixture.Level();
    int events = 0;
    level.OnBuyTower.Subscribe([&](combat::Tower*) { ++events; });
    for (int i = 0; i < 20; ++i) {
        level.BuyNewTower();
    }
    ASSERT_EQ(events, 20);
    const int money = level.levelStoreManager->Money().Value();
    const int price = level.CurrentTowerPrice->Value();
    level.BuyNewTower();
    level.BuyNewTower();
    EXPECT_EQ(events, 20);
    EXPECT_EQ(level.levelStoreManager->Money().Value(), money);
    EXPECT_EQ(level.CurrentTowerPrice->Value(), price);
    // Counts the towers in the scene rather than the events, which would catch a tower that was
    // created without a cell and without a purchase event.
    EXPECT_EQ(fixture.GetEngine().GetScene().FindAll<combat::Tower>().size(), 20u);
}

// Level 1 with money to spare, so the first two purchases are red_1 at (0, 0) and (2, 0). Pointer
// steps go through the real camera, and only the names of move and merge events are kept, in the
// order they were traced.
class DragTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.ControllerFields = R"("baseMoney": 1000)";
        engine = &fixture.Load(1);
        level = &fixture.Level();
        camera = platform::Camera::MainOf(engine->GetScene());
        engine->GetTrace().Sink = [this](const platform::Json& line) {
            if (line["ev"] == "move" || line["ev"] == "merge") {
                events.push_back(line["ev"].get<std::string>());
            }
        };
    }
    // Aims at the tower itself when the cell has one, because it stands at an offset from the
    // cell's own position; a free cell is aimed at directly. The cell must exist.
    glm::vec2 Screen(int x, int y) {
        combat::GridElement* g = Cell(*level, x, y);
        combat::Tower* t = g->CurrentTower();
        return camera->WorldToScreenPoint(t ? t->GetTransform().GetPosition()
                                            : g->GetTransform().GetPosition());
    }
    // The screen point over which the tower grabbed at from's tower stands over cell to.
    glm::vec2 Over(glm::ivec2 from, glm::ivec2 to) {
        // The offset between the tower and its cell is carried over to the target cell, which
        // gives the point where the tower would stand there. The start cell must still have its
        // tower, so call this before the press.
        combat::GridElement* start = Cell(*level, from.x, from.y);
        const glm::vec3 lift =
            start->CurrentTower()->GetTransform().GetPosition() - start->GetTransform().GetPosition();
        return camera->WorldToScreenPoint(Cell(*level, to.x, to.y)->GetTransform().GetPosition() + lift);
    }
    void Drag(glm::ivec2 from, glm::ivec2 to) {
        // Worked out before the press: once the tower is picked up, its start cell has no current
        // tower to measure from. Each pointer step then gets a frame of its own, so the level sees
        // the press, the move and the release one after another.
        const glm::vec2 over = Over(from, to);
        engine->Pointer().Press(Screen(from.x, from.y));
        engine->Frame(1.0 / 60.0);
        engine->Pointer().Move(over);
        engine->Frame(1.0 / 60.0);
        engine->Pointer().Release();
        engine->Frame(1.0 / 60.0);
        test::RunFor(*engine, 0.3); // the drop tweens
    }
    test::LevelFixture fixture;
    platform::Engine* engine = nullptr;
    level::LevelController* level = nullptr;
    platform::Camera* camera = nullptr;
    std::vector<std::string> events;
};

// Both towers are the same kind and tier, so the drop makes one red_2 on the target. The final
// count of 1 shows that the two originals are gone from the scene and not just from their cells.
TEST_F(DragTest, MergesTierOneIntoTierTwoAndLeavesTheStartCellFree) {
    level->BuyNewTower(); // red_1 at (0, 0)
    level->BuyNewTower(); // red_1 at (2, 0)
    Drag({0, 0}, {2, 0});
    EXPECT_EQ(KindAt(*level, 2, 0), "data/red_2");
    EXPECT_EQ(KindAt(*level, 0, 0), "");
    EXPECT_EQ(events, (std::vector<std::string>{"merge"}));
    EXPECT_EQ(engine->GetScene().FindAll<combat::Tower>().size(), 1u);
}

TEST_F(DragTest, MovesToAFreeCellAndSwapsWithAnotherKindEachTowerOnItsCell) {
    level->BuyNewTower();
    level->BuyNewTower();
    Drag({0, 0}, {0, 2}); // free cell: a move
    EXPECT_EQ(KindAt(*level, 0, 2), "data/red_1");
    EXPECT_EQ(KindAt(*level, 0, 0), "");
    // Swap: make (2, 0) a blue tower by merging data is not possible; place a blue one by hand.
    combat::GridElement* blueCell = Cell(*level, 3, 1);
    auto& blue = engine->GetScene().Create(engine->Assets().LoadTemplate("blue_1"),
                                           level->MakeCreatePosition(*blueCell), glm::quat(1, 0, 0, 0));
    // Creating the object only puts it in the scene; PlaceTower ties it to the cell, which a drop
    // there needs in order to find a tower to swap with.
    level->PlaceTower(*blue.GetComponent<combat::Tower>(), *blueCell);
    engine->Frame(0.02);
    Drag({0, 2}, {3, 1});
    EXPECT_EQ(KindAt(*level, 3, 1), "data/red_1");
    EXPECT_EQ(KindAt(*level, 0, 2), "data/blue_1");
    // After a swap the link must hold both ways: the tower names its cell and that cell names the
    // same tower. The position is checked as well, since a correct link could still leave a tower
    // standing in the wrong place.
    for (auto* t : engine->GetScene().FindAll<combat::Tower>()) {
        ASSERT_NE(t->PlacementGrid(), nullptr);
        EXPECT_EQ(t->PlacementGrid()->CurrentTower(), t) << "cell and tower agree";
        const glm::vec3 rest = level->MakeCreatePosition(*t->PlacementGrid());
        EXPECT_NEAR(glm::distance(t->GetTransform().GetPosition(), rest), 0.0f, 1e-4f)
            << "comes to rest on its cell";
    }
    // One event for the move to the free cell and one for the swap. A swap is traced as a single
    // move, although two towers change cells.
    EXPECT_EQ(events, (std::vector<std::string>{"move", "move"}));
}

TEST_F(DragTest, DragThatReachesNoOtherPlaceableCellReturnsTheTowerToItsOwnCell) {
    level->BuyNewTower(); // (0, 0)
    // Over the road column only: the tower follows, no other cell is caught, and the release drops it
    // back on its own cell (caught in the pick-up frame) as a move.
    Drag({0, 0}, {1, 2});
    EXPECT_EQ(KindAt(*level, 0, 0), "data/red_1");
    EXPECT_EQ(events, (std::vector<std::string>{"move"}));
    // A purchase during a drag never takes the dragged tower's start cell.
    engine->Pointer().Press(Screen(0, 0));
    engine->Frame(1.0 / 60.0);
    level->BuyNewTower();
    // The start cell reads as free while its tower is held, and it would win the tie against (2,
    // 0) as it did for the first purchase. The new tower must go to (2, 0) all the same, or the
    // held one would have no cell to return to.
    EXPECT_EQ(KindAt(*level, 0, 0), "");
    EXPECT_EQ(KindAt(*level, 2, 0), "data/red_1");
    engine->Pointer().Release();
    engine->Frame(1.0 / 60.0);
}

TEST_F(DragTest, LightsTheCellUnderTheTowerAndTheCellsItCanMergeWith) {
    level->BuyNewTower(); // red_1 at (0, 0)
    level->BuyNewTower(); // red_1 at (2, 0)
    // Both points are taken before the press, while (0, 0) still has the tower that Over measures
    // from.
    const glm::vec2 overFree = Over({0, 0}, {0, 2}), overMate = Over({0, 0}, {2, 0});
    const platform::Color white{1, 1, 1, 1}, green{0, 1, 0, 1};
    // Colour and fill are compared only for a lit cell, so entries with Lit false leave them
    // empty.
    struct Look {
        glm::ivec2 Cell;
        bool Lit;
        platform::Color Color;
        float Fill;
    };
    // The ASSERT leaves only this lambda, not the test, so the later steps still run after a
    // missing highlight.
    auto expect = [&](const char* when, std::vector<Look> looks) {
        for (const Look& look : looks) {
            const auto* h =
                Cell(*level, look.Cell.x, look.Cell.y)->Object().GetComponent<platform::Highlight>();
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->Lit, look.Lit) << when << " " << look.Cell.x << "," << look.Cell.y;
            if (look.Lit) {
                EXPECT_EQ(h->Tint, look.Color) << when << " " << look.Cell.x << "," << look.Cell.y;
                EXPECT_FLOAT_EQ(h->FillAlpha, look.Fill) << when << " " << look.Cell.x << "," << look.Cell.y;
            }
        }
    };
    engine->Pointer().Press(Screen(0, 0));
    engine->Frame(1.0 / 60.0);
    // Not moved yet: the tower is over its own cell.
    expect("picked up", {{{0, 0}, true, white, 0.45f}, {{2, 0}, true, green, 0.3f}, {{0, 2}, false, {}, 0}});
    engine->Pointer().Move(overFree);
    engine->Frame(1.0 / 60.0);
    expect("over a free cell",
           {{{0, 0}, false, {}, 0}, {{2, 0}, true, green, 0.3f}, {{0, 2}, true, white, 0.45f}});
    // Over the cell it can merge with: the merge colour, with the fill of the cell under the tower.
    engine->Pointer().Move(overMate);
    engine->Frame(1.0 / 60.0);
    expect("over its mate", {{{2, 0}, true, green, 0.45f}, {{0, 2}, false, {}, 0}});
    engine->Pointer().Release();
    engine->Frame(1.0 / 60.0);
    // Checked one frame after the release: the cell under the tower and the merge partner must
    // both go dark, even though the merge has just put a new tower on (2, 0).
    expect("dropped", {{{0, 0}, false, {}, 0}, {{2, 0}, false, {}, 0}, {{0, 2}, false, {}, 0}});
}

// Drops the tower just inside and just outside the reach. At 0.999 from the centre of (0, 2) it
// lands there; at 1.001 nothing new is caught and it goes back to (0, 0).
TEST_F(DragTest, MagnetReachCatchesWithinTheDistanceAndNotAHairBeyond) {
    // The shipped reach of 1.0, toward the board's edge (diagonally off it) so that no other cell is
    // nearer; the screen round trip costs a few micro-units, so "at" is 0.999.
    ASSERT_FLOAT_EQ(level->magnetToGridDistance, 1.0f);
    struct Case {
        float Offset;
        glm::ivec2 LandsOn;
    };
    const Case cases[] = {{0.999f, {0, 2}}, {1.001f, {0, 0}}};
    for (const auto& c : cases) {
        level->BuyNewTower(); // (0, 0): its own cell is caught in the pick-up frame
        // The direction is scaled to length 1 first, so the offset is the true distance in the
        // board plane: 0.999 becomes about -0.706 in x and 0.706 in z.
        const glm::vec3 edge = glm::normalize(glm::vec3(-1, 0, 1)) * c.Offset;
        const glm::vec3 centre = Cell(*level, 0, 2)->GetTransform().GetPosition();
        // Pressed over the start cell's centre, the pointer and the tower's cell share one point.
        engine->Pointer().Press(camera->WorldToScreenPoint(Cell(*level, 0, 0)->GetTransform().GetPosition()));
        engine->Frame(1.0 / 60.0);
        // Without this check the 1.001 case would also pass when the press missed the tower,
        // because the tower would simply still be on (0, 0).
        ASSERT_NE(level->DragTower(), nullptr);
        engine->Pointer().Move(camera->WorldToScreenPoint(centre + edge));
        engine->Frame(1.0 / 60.0);
        engine->Pointer().Release();
        engine->Frame(1.0 / 60.0);
        EXPECT_EQ(KindAt(*level, c.LandsOn.x, c.LandsOn.y), "data/red_1") << c.Offset;
        // Clear the board for the next case.
        for (auto* t : engine->GetScene().FindAll<combat::Tower>()) {
            // The cell is released before the object is removed; otherwise it would go on naming a
            // removed tower, and the next case needs (0, 0) free for its purchase.
            t->PlacementGrid()->SetTower(nullptr);
            engine->GetScene().Remove(t->Object());
        }
        engine->Frame(1.0 / 60.0);
    }
}

TEST_F(DragTest, MergeRulesByTierAndPressReleaseDropsBackAsAMove) {
    // Puts a tower of a chosen kind on a cell without the shop, which would decide the kind and
    // the cell itself.
    auto place = [&](const char* kind, int x, int y) {
        combat::GridElement* cell = Cell(*level, x, y);
        auto& made = engine->GetScene().Create(engine->Assets().LoadTemplate(kind),
                                               level->MakeCreatePosition(*cell), glm::quat(1, 0, 0, 0));
        level->PlaceTower(*made.GetComponent<combat::Tower>(), *cell);
    };
    // What each drag must leave behind. An empty OnStart means the start cell ends up free, which
    // happens on a merge; on a swap it takes the other tower.
    struct Case {
        const char* Dragged;
        const char* Other;
        std::string OnTarget;
        std::string OnStart;
        std::string Event;
    };
    const Case cases[] = {
        {"red_2", "red_2", "data/red_3", "", "merge"},          // tier 2 + tier 2: the tier-3 tower
        {"red_3", "red_3", "data/red_3", "data/red_3", "move"}, // the highest tier swaps
        {"red_1", "red_2", "data/red_1", "data/red_2", "move"}, // another kind swaps
    };
    for (const auto& c : cases) {
        place(c.Dragged, 0, 0);
        place(c.Other, 0, 2);
        engine->Frame(0.02);
        // Events and pops pile up over the cases. The events are cleared here, while pops are told
        // apart by time, so the merge of the first case is not counted again in the two that
        // follow.
        events.clear();
        const double dragStart = engine->GetClock().Time();
        Drag({0, 0}, {0, 2});
        EXPECT_EQ(KindAt(*level, 0, 2), c.OnTarget) << c.Dragged << " onto " << c.Other;
        EXPECT_EQ(KindAt(*level, 0, 0), c.OnStart) << c.Dragged << " onto " << c.Other;
        EXPECT_EQ(events, (std::vector<std::string>{c.Event})) << c.Dragged << " onto " << c.Other;
        // A merge pops on the target cell, as loud as the tier made (a tier-3 one the loudest); a move
        // shows none.
        const auto& pops = combat::Effects(*engine).Pops();
        const auto merges = std::count_if(pops.begin(), pops.end(), [&](const combat::CombatEffects::Pop& p) {
            return p.Kind == combat::CombatEffects::PopKind::Merge && p.Time >= dragStart;
        });
        EXPECT_EQ(merges, c.Event == "merge" ? 1 : 0) << c.Dragged << " onto " << c.Other;
        if (c.Event == "merge" && !pops.empty()) {
            // The one merging case joins two tier-2 towers into a tier-3 one, hence 3. The
            // position is compared in x and z only, which leaves the pop's height open.
            EXPECT_EQ(pops.back().Strength, 3.0f);
            const glm::vec3 cell = Cell(*level, 0, 2)->GetTransform().GetPosition();
            EXPECT_NEAR(glm::distance(glm::vec2(pops.back().Position.x, pops.back().Position.z),
                                      glm::vec2(cell.x, cell.z)),
                        0.0f, 1e-3f);
        }
        for (auto* t : engine->GetScene().FindAll<combat::Tower>()) {
            t->PlacementGrid()->SetTower(nullptr);
            engine->GetScene().Remove(t->Object());
        }
        engine->Frame(0.02);
    }
    // Press and release without moving: the tower's own cell is kept, so the release drops it back
    // there as a move.
    place("red_1", 0, 0);
    events.clear();
    engine->Pointer().Press(Screen(0, 0));
    engine->Frame(1.0 / 60.0);
    engine->Pointer().Release();
    engine->Frame(1.0 / 60.0);
    EXPECT_EQ(KindAt(*level, 0, 0), "data/red_1");
    EXPECT_EQ(events, (std::vector<std::string>{"move"}));
}

} // namespace

namespace {

// Reads the partner's highlight in the pick-up frame, before any movement, so it shows what the
// press alone lights up. For red_2 the partner at (0, 2) is lit; for red_3 it stays dark.
TEST_F(DragTest, OnlyTowersThatWouldMergeLightUpAsMatesTheTopTierSwaps) {
    auto place = [&](const char* kind, int x, int y) {
        combat::GridElement* cell = Cell(*level, x, y);
        auto& made = engine->GetScene().Create(engine->Assets().LoadTemplate(kind),
                                               level->MakeCreatePosition(*cell), glm::quat(1, 0, 0, 0));
        level->PlaceTower(*made.GetComponent<combat::Tower>(), *cell);
    };
    struct Case {
        const char* Kind;
        bool MateLit;
    };
    // Two top-tier towers only swap: the other one must not look like a merge partner.
    for (const Case& c : {Case{"red_2", true}, Case{"red_3", false}}) {
        place(c.Kind, 0, 0);
        place(c.Kind, 0, 2);
        engine->Frame(0.02);
        engine->Pointer().Press(Screen(0, 0));
        engine->Frame(1.0 / 60.0);
        const auto* mate = Cell(*level, 0, 2)->Object().GetComponent<platform::Highlight>();
        EXPECT_EQ(mate->Lit, c.MateLit) << c.Kind;
        // Ends the drag before the board is cleared, so that no tower is removed while the level
        // still holds it.
        engine->Pointer().Release();
        engine->Frame(1.0 / 60.0);
        for (auto* t : engine->GetScene().FindAll<combat::Tower>()) {
            t->PlacementGrid()->SetTower(nullptr);
            engine->GetScene().Remove(t->Object());
        }
        engine->Frame(0.02);
    }
}

class HeldAtTheEndTest : public DragTest,
                         public ::testing::WithParamInterface<level::LevelController::LevelState> {};

// Ends the level while a tower hangs over another free cell. The tower must go back to its start
// cell and not drop on the one below it.
TEST_P(HeldAtTheEndTest, TowerHeldWhenTheLevelEndsGoesBackToItsCell) {
    level->BuyNewTower(); // (0, 0)
    combat::Tower* tower = Cell(*level, 0, 0)->CurrentTower();
    ASSERT_NE(tower, nullptr);
    const glm::vec2 over = Over({0, 0}, {0, 2});
    engine->Pointer().Press(Screen(0, 0));
    engine->Frame(1.0 / 60.0);
    engine->Pointer().Move(over);
    engine->Frame(1.0 / 60.0);
    ASSERT_EQ(level->DragTower(), tower);
    // The state is changed directly, and no frame runs before the checks that follow. The return
    // therefore has to happen within the change itself: the drag is over, the position matches
    // exactly with no tween left to play, and the highlight is off.
    level->Fsm().ChangeState(GetParam());
    EXPECT_EQ(level->DragTower(), nullptr);
    EXPECT_EQ(Cell(*level, 0, 0)->CurrentTower(), tower);
    EXPECT_EQ(tower->GetTransform().GetPosition(), level->MakeCreatePosition(*Cell(*level, 0, 0)));
    EXPECT_FALSE(Cell(*level, 0, 2)->Object().GetComponent<platform::Highlight>()->Lit);
    engine->Pointer().Release();
    engine->Frame(1.0 / 60.0);
    EXPECT_EQ(Cell(*level, 0, 2)->CurrentTower(), nullptr) << "a release after the end moves nothing";
}

// Runs the test once for each way a level can end, so both states have to let go of the tower.
INSTANTIATE_TEST_SUITE_P(WinAndLose, HeldAtTheEndTest,
                         ::testing::Values(level::LevelController::LevelState::Win,
                                           level::LevelController::LevelState::Lose));

} // namespace
