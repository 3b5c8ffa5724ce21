#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelStoreManager.h"
#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/world/Camera.h"
#include "support/TestAssets.h"

using namespace cellkeep;

namespace {

// A shipped level scene with the shipped data (the reach, the drag surface, the towers), played past
// the tutorial, with money for a few towers.
class ShippedLevel {
public:
    ShippedLevel() {
        platform::EngineOptions options;
        options.AssetRoots = {CELLKEEP_SOURCE_ASSETS};
        engine = test::MakeGameEngine(options);
        data::SaveDataManager::SetLevel(3);
        auto& levels = engine->Assets().Load<data::LevelsManager>("data/levels");
        auto chosen = levels.ChooseLevel(3);
        EXPECT_TRUE(chosen.has_value());
        EXPECT_FALSE(engine->LoadScene(*chosen).has_value());
        engine->Frame(DT);
        level = engine->GetScene().FindAll<level::LevelController>().front();
        camera = platform::Camera::MainOf(engine->GetScene());
        engine->GetTrace().Sink = [this](const platform::Json& line) {
            if (line["ev"] == "move" || line["ev"] == "merge") {
                events.push_back(line);
            }
        };
    }

    void Buy(int count) {
        for (int i = 0; i < count; ++i) {
            level->levelStoreManager->Money().SetValue(100000);
            level->BuyNewTower();
        }
        Run(0.5);
    }

    void Run(double seconds) {
        for (double t = 0; t < seconds; t += DT) {
            engine->Frame(DT);
        }
    }

    // Every tower: its cell [x, y], its kind and where it stands.
    struct Placed {
        std::string Kind;
        glm::vec3 Position;
    };
    std::map<std::pair<int, int>, Placed> Board() {
        std::map<std::pair<int, int>, Placed> board;
        for (combat::Tower* t : engine->GetScene().FindAll<combat::Tower>()) {
            const platform::Json cell = level->CellOf(*t->PlacementGrid());
            board[{cell[0].get<int>(), cell[1].get<int>()}] = {t->TowerData()->AssetName(),
                                                               t->GetTransform().GetPosition()};
        }
        return board;
    }

    static constexpr double DT = 1.0 / 60.0;
    std::unique_ptr<platform::Engine> engine;
    level::LevelController* level = nullptr;
    platform::Camera* camera = nullptr;
    std::vector<platform::Json> events;
};

TEST(TapInPlace, APressAndReleaseAnywhereOverATowerLeavesTheBoardAsItWas) {
    ShippedLevel play;
    ASSERT_NE(play.camera, nullptr);
    // Neighbours of one kind or another, so a tap that moved the tower would swap or merge it.
    play.Buy(4);
    const auto before = play.Board();
    ASSERT_EQ(before.size(), 4u);
    combat::Tower* tower = play.engine->GetScene().FindAll<combat::Tower>().front();
    const platform::Json ownCell = play.level->CellOf(*tower->PlacementGrid());
    const glm::vec3 root = tower->GetTransform().GetPosition();
    // Tap points over the tower's body: a grid over its box, from its foot to its top.
    int picked = 0;
    int onItsOwn = 0;
    for (float dx : {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f}) {
        for (float dy : {-0.6f, -0.3f, 0.0f, 0.3f, 0.6f}) {
            for (float dz : {-0.5f, 0.0f, 0.5f}) {
                const glm::vec2 at = play.camera->WorldToScreenPoint(root + glm::vec3(dx, dy, dz));
                play.events.clear();
                play.engine->Pointer().Press(at);
                play.engine->Frame(ShippedLevel::DT);
                combat::Tower* held = play.level->DragTower();
                const bool pickedUp = held != nullptr;
                // The tap may pick a neighbour whose body covers the point.
                const platform::Json heldCell =
                    held ? play.level->CellOf(*held->PlacementGrid()) : platform::Json();
                play.engine->Pointer().Release();
                play.engine->Frame(ShippedLevel::DT);
                play.Run(0.3); // the drop tween
                const auto after = play.Board();
                ASSERT_EQ(after.size(), before.size()) << "tap at " << dx << ", " << dy << ", " << dz;
                for (const auto& [cell, placed] : before) {
                    ASSERT_TRUE(after.count(cell)) << "tap at " << dx << ", " << dy << ", " << dz;
                    EXPECT_EQ(after.at(cell).Kind, placed.Kind)
                        << "tap at " << dx << ", " << dy << ", " << dz;
                    EXPECT_LT(glm::distance(after.at(cell).Position, placed.Position), 1e-4f)
                        << "tap at " << dx << ", " << dy << ", " << dz;
                }
                if (pickedUp) {
                    ++picked;
                    // A tap in place is a move onto the tower's own cell, carrying the one tower.
                    ASSERT_EQ(play.events.size(), 1u) << "tap at " << dx << ", " << dy << ", " << dz;
                    EXPECT_EQ(play.events[0]["ev"], "move");
                    EXPECT_EQ(play.events[0]["towers"], platform::Json::array({heldCell}));
                    onItsOwn += heldCell == ownCell;
                }
            }
        }
    }
    EXPECT_GT(onItsOwn, 30) << "most tap points fall on the tower";
}

TEST(TapInPlace, ADragStillMovesTheTowerUnderTheFingerToTheCellUnderIt) {
    ShippedLevel play;
    play.Buy(1);
    combat::Tower* tower = play.engine->GetScene().FindAll<combat::Tower>().front();
    combat::GridElement* from = tower->PlacementGrid();
    // A free placeable cell two cells away.
    combat::GridElement* to = nullptr;
    for (combat::GridElement* g : play.engine->GetScene().FindAll<combat::GridElement>()) {
        const float d = glm::distance(g->GetTransform().GetPosition(), from->GetTransform().GetPosition());
        if (g->IsCanPlaceTower && !g->CurrentTower() && d > 2.9f && d < 3.1f) {
            to = g;
            break;
        }
    }
    ASSERT_NE(to, nullptr);
    // Grab the tower a little off its centre; move the finger by what takes the tower over the target.
    const glm::vec3 grab = tower->GetTransform().GetPosition() + glm::vec3(0.3f, 0.2f, -0.2f);
    const glm::vec3 shift = to->GetTransform().GetPosition() - from->GetTransform().GetPosition();
    play.engine->Pointer().Press(play.camera->WorldToScreenPoint(grab));
    play.engine->Frame(ShippedLevel::DT);
    for (float f : {0.25f, 0.5f, 0.75f, 1.0f}) {
        play.engine->Pointer().Move(play.camera->WorldToScreenPoint(grab + shift * f));
        play.engine->Frame(ShippedLevel::DT);
    }
    play.engine->Pointer().Release();
    play.engine->Frame(ShippedLevel::DT);
    play.Run(0.3);
    EXPECT_EQ(tower->PlacementGrid(), to);
    EXPECT_EQ(from->CurrentTower(), nullptr);
    ASSERT_EQ(play.events.size(), 1u);
    EXPECT_EQ(play.events[0]["towers"], platform::Json::array({play.level->CellOf(*to)}));
}

} // namespace
