// The autoplay bot. Sections: running levels (waiting for scenes, one level after another), menu
// upgrades, playing a level (the level loop, one decision), moves (drag, merge, arrange), judging cells
// (road coverage, which tower deserves the better cell).
#include "app/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "app/DragBetweenCells.h"
#include "combat/EnemyUnit.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelData.h"
#include "data/LevelStoreManager.h"
#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "data/TowersManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "ui/MainMenuController.h"

namespace cellkeep::app {

using namespace platform;
using level::LevelController;
using LevelState = LevelController::LevelState;
using data::SaveDataManager;

namespace {
// Game seconds to wait for a scene that a transition has asked for.
constexpr double MAX_LOAD_SECONDS = 30.0;
// How far past a tower's range an enemy on a road cell is still hit (about an enemy's radius).
constexpr float RANGE_SLACK = 0.3f;

// Lists the towers in grid order and leaves out those without data, so callers may use TowerData()
// unchecked. The pointers are plain ones: collect them again after running frames, which may
// remove towers.
std::vector<combat::Tower*> PlacedTowers(const LevelController& level) {
    std::vector<combat::Tower*> towers;
    for (const auto& ref : level.Grids()) {
        if (combat::GridElement* g = ref.Get(); g && g->CurrentTower() && g->CurrentTower()->TowerData()) {
            towers.push_back(g->CurrentTower());
        }
    }
    return towers;
}
} // namespace

// --- Running levels ---

AutoplayBot::AutoplayBot(Engine& e, const AutoplayStrategy& s, double seconds, std::function<void()> f,
                         std::function<void(const Json&)> o)
    : engine(e), strategy(s), frameSeconds(seconds), frame(std::move(f)), output(std::move(o)) {}

// Runs frames until the scene holds a T. The limit is in game time, so a slow machine does not
// shorten it, but frame() must advance the engine's clock or the wait would not end.
template <class T> T& AutoplayBot::WaitFor(const char* what) {
    const double end = engine.GetClock().Time() + MAX_LOAD_SECONDS;
    while (engine.GetClock().Time() < end) {
        if (T* found = engine.GetScene().FindFirst<T>()) {
            // One more frame, so that the new scene's start hooks have run.
            frame();
            // Looked up again because that frame may have replaced the scene; if the object is
            // gone, the wait goes on.
            if ((found = engine.GetScene().FindFirst<T>())) {
                return *found;
            }
        }
        frame();
    }
    throw Stuck(std::string("autoplay: no ") + what + " after " + std::to_string(int(MAX_LOAD_SECONDS)) +
                " s of game time (scene " + engine.SceneName() + ")");
}

void AutoplayBot::Run(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        ui::MainMenuController& menu = WaitFor<ui::MainMenuController>("main menu");
        BuyUpgrades(menu);
        menu.Play();
        LevelController& level = WaitFor<LevelController>("level scene");
        Json line = PlayLevel(level);
        output(line);
        level.OpenMenu();
        if (fastSteps > 1) {
            // Leaving resumes the level at its speed; the bot looks for the menu after every step.
            engine.GetClock().SetTimeScale(1.0);
        }
    }
}

// --- Menu upgrades ---

void AutoplayBot::BuyUpgrades(ui::MainMenuController& menu) {
    using Upgrade = AutoplayStrategy::Upgrade;
    // The levels and caps as the menu counts them: an upgrade at its cap is never picked.
    auto cap = [&](Upgrade u) {
        const data::LevelStoreManager* tuning = menu.levelStoreManager;
        if (!tuning) {
            return SaveDataManager::MAX_UPGRADE_LEVEL;
        }
        switch (u) {
        case Upgrade::Damage:
            return tuning->damageUpgradeMaxLevel;
        case Upgrade::Luck:
            return tuning->luckUpgradeMaxLevel;
        case Upgrade::Income:
            return tuning->incomeUpgradeMaxLevel;
        }
        return 0;
    };
    auto level = [&](Upgrade u) {
        int32_t stored = 0;
        switch (u) {
        case Upgrade::Damage:
            stored = SaveDataManager::UpgradeDamage();
            break;
        case Upgrade::Luck:
            stored = SaveDataManager::UpgradeLuck();
            break;
        case Upgrade::Income:
            stored = SaveDataManager::UpgradeIncome();
            break;
        }
        return data::LevelStoreManager::CappedLevel(stored, cap(u));
    };
    auto price = [&](Upgrade u) {
        switch (u) {
        case Upgrade::Damage:
            return ui::MainMenuController::Price(menu.baseDamagePrice, menu.damagePricePerLevel, level(u));
        case Upgrade::Luck:
            return ui::MainMenuController::Price(menu.baseLuckPrice, menu.luckPricePerLevel, level(u));
        case Upgrade::Income:
            return ui::MainMenuController::Price(menu.baseIncomePrice, menu.incomePricePerLevel, level(u));
        }
        return 0;
    };
    auto buy = [&](Upgrade u) {
        switch (u) {
        case Upgrade::Damage:
            menu.UpgradeDamage();
            break;
        case Upgrade::Luck:
            menu.UpgradeLuck();
            break;
        case Upgrade::Income:
            menu.UpgradeIncome();
            break;
        }
    };
    for (;;) {
        Upgrade next = Upgrade::Damage;
        if (strategy.WeightedUpgrades) {
            next = Upgrade::Damage;
            float best = 0;
            for (Upgrade u : {Upgrade::Damage, Upgrade::Luck, Upgrade::Income}) {
                const float weight = strategy.UpgradeWeights[size_t(u)];
                const float score = weight > 0 ? float(price(u)) / weight : INFINITY;
                if (u == Upgrade::Damage || score < best) {
                    best = score;
                    next = u;
                }
            }
        } else {
            if (strategy.UpgradeOrder.empty()) {
                return;
            }
            // In turn: the upgrade with the fewest levels, the first in the order among equals. Read
            // from the store, so a run that starts part way through the campaign goes on as a whole
            // campaign's run would.
            bool found = false;
            for (Upgrade u : strategy.UpgradeOrder) {
                if (level(u) < cap(u) && (!found || level(u) < level(next))) {
                    next = u;
                    found = true;
                }
            }
            if (!found) {
                return; // every upgrade of the order at its cap
            }
        }
        const int32_t money = SaveDataManager::Money();
        if (money < price(next)) {
            return;
        }
        buy(next);
        if (SaveDataManager::Money() == money) {
            return; // the menu refused: never loop on it
        }
    }
}

// --- Playing a level ---

Json AutoplayBot::PlayLevel(LevelController& level) {
    Ref<LevelController> self(&level);
    bought = 0;
    merges = 0;
    nextArrange = 0;
    const SubscriptionId onBuy = level.OnBuyTower.Subscribe([this](combat::Tower*) { ++bought; });
    const SubscriptionId onMerge = level.OnMergeTowers.Subscribe([this](combat::Tower*) { ++merges; });
    const int32_t number = level.CurrentLevelData()->Number;
    const combat::EnemyUnit::PoisonTally poisonBefore = combat::EnemyUnit::Poisoned();
    if (strategy.Fast && !level.IsFast()) {
        level.ToggleSpeed();
    }
    // At 1x the bot looks at the game after every step; at a whole fast speed a frame runs several. So
    // that it plays the very game it plays at 1x, a frame then ends where the bot would look next: at
    // its next decision (StepsToNextLook), after a drag's steps (one a frame, Drag), and after the step
    // in which the level's state changes (the clock's scale set to 1 inside that step ends the frame),
    // and, once the level is left, after every step until the next scene is there (Run).
    fastSteps = strategy.Fast ? GameClock::WholeSteps(level.Speed()) : 0;
    SubscriptionId onState = 0;
    if (fastSteps > 1) {
        onState = level.Fsm().OnChange.Subscribe([this](LevelState) {
            engine.GetClock().SetTimeScale(1.0);
            stateChanged = true;
        });
    }
    const double start = engine.GetClock().Time();
    double playStart = -1;
    double nextThink = start;
    for (;;) {
        const auto state = level.Fsm().Current();
        if (state == LevelState::Win || state == LevelState::Lose) {
            break;
        }
        stateChanged = false;
        const double now = engine.GetClock().Time();
        if (state == LevelState::Play && playStart < 0) {
            playStart = now;
        }
        if (now - start > MAX_LEVEL_SECONDS) {
            throw Stuck("autoplay: level " + std::to_string(number) + " has no result after " +
                        std::to_string(int(MAX_LEVEL_SECONDS)) + " s of game time");
        }
        if (now >= nextThink) {
            nextThink = now + THINK_SECONDS;
            Think(level);
        }
        if (fastSteps > 1) {
            // A state changed by the decision (inside a drag's steps, or by its start) is looked at after
            // the next step, as at 1x.
            engine.GetClock().SetTimeScale(stateChanged ? 1 : StepsToNextLook(nextThink));
        }
        frame();
        if (!self) {
            throw Stuck("autoplay: level " + std::to_string(number) + " left its scene without a result");
        }
    }
    const bool won = level.Fsm().Is(LevelState::Win);
    if (fastSteps > 1) {
        level.Fsm().OnChange.Unsubscribe(onState);
    }
    level.OnBuyTower.Unsubscribe(onBuy);
    level.OnMergeTowers.Unsubscribe(onMerge);
    Json line = Json::object();
    line["level"] = number;
    line["strategy"] = strategy.Name;
    line["won"] = won;
    line["health"] = std::max(0, level.levelStoreManager->Health().Value());
    line["time"] = std::round((engine.GetClock().Time() - (playStart < 0 ? start : playStart)) * 10) / 10;
    // How far the level got: the wave reached (from 1) of all its waves.
    line["wave"] = level.CurrentWaveIndex() + 1;
    line["waves"] = level.CurrentLevelData()->Waves.size();
    line["towers_bought"] = bought;
    line["merges"] = merges;
    if (!won) {
        // Passed over, so that the next level is played too.
        level.levelsManager->SetNextLevel();
    }
    line["money"] = SaveDataManager::Money();
    line["upgrades"] = Json{{"damage", SaveDataManager::UpgradeDamage()},
                            {"luck", SaveDataManager::UpgradeLuck()},
                            {"income", SaveDataManager::UpgradeIncome()}};
    // Only a level with poison says what it delivered, so the lines of a level without stay as they were.
    const combat::EnemyUnit::PoisonTally& poison = combat::EnemyUnit::Poisoned();
    if (poison.Poisonings > poisonBefore.Poisonings) {
        line["poison"] =
            Json{{"poisonings", poison.Poisonings - poisonBefore.Poisonings},
                 {"nominal_ticks", std::round((poison.NominalTicks - poisonBefore.NominalTicks) * 10) / 10},
                 {"ticks", poison.Ticks - poisonBefore.Ticks}};
    }
    return line;
}

// Makes one decision in a fixed order: buy all it can, else merge, else rearrange, else start the
// level. It returns after a successful drag, because frames have passed and the next move should
// be judged on the board as it then is.
void AutoplayBot::Think(LevelController& level) {
    if (level.DragTower()) {
        return;
    }
    data::LevelStoreManager& store = *level.levelStoreManager;
    // The price is read anew on each pass, since a purchase may change it.
    while (strategy.Buys && store.Money().Value() >= level.CurrentTowerPrice->Value()) {
        const int32_t before = bought;
        level.BuyNewTower();
        // Relies on OnBuyTower firing inside BuyNewTower; if it came later, the count would not
        // have moved yet and buying would stop after one tower.
        if (bought == before) {
            break; // no free cell
        }
    }
    if (strategy.Merges && Merge(level)) {
        return;
    }
    const double now = engine.GetClock().Time();
    if (strategy.ArrangeTowers && now >= nextArrange && Arrange(level)) {
        // The pause is set only after a move. When no better cell was found, the next decision
        // looks again.
        nextArrange = now + strategy.ArrangeEverySeconds;
        return;
    }
    // Start once the first towers stand (at once for a player who never buys).
    if (level.Fsm().Is(LevelState::Init) && (!strategy.Buys || !PlacedTowers(level).empty())) {
        level.StartLevel();
    }
}

// --- Moves ---

bool AutoplayBot::Drag(combat::GridElement& from, combat::GridElement& to) {
    if (fastSteps > 1) {
        // The press, the move and the release come one step apart, as at 1x.
        return DragBetweenCells(engine, from, to, [this] {
            engine.GetClock().SetTimeScale(1.0);
            frame();
        });
    }
    return DragBetweenCells(engine, from, to, frame);
}

int AutoplayBot::StepsToNextLook(double nextThink) const {
    // The clock after each step, added up as the engine adds it.
    double t = engine.GetClock().Time();
    int steps = 1;
    for (; steps < fastSteps; ++steps) {
        t += frameSeconds;
        if (t >= nextThink) {
            break;
        }
    }
    return steps;
}

// Drags together the first matching pair, highest tier first, and returns false if there is none.
bool AutoplayBot::Merge(LevelController& level) {
    if (!level.towersManager) {
        return false;
    }
    std::vector<combat::Tower*> towers = PlacedTowers(level);
    // Higher tiers first: one merge there is worth more than one below.
    std::stable_sort(towers.begin(), towers.end(), [](combat::Tower* a, combat::Tower* b) {
        // The stable sort keeps grid order within a tier, so the same board leads to the same
        // choice.
        return a->TowerData()->Tier > b->TowerData()->Tier;
    });
    for (size_t i = 0; i < towers.size(); ++i) {
        for (size_t j = i + 1; j < towers.size(); ++j) {
            combat::Tower* a = towers[i];
            combat::Tower* b = towers[j];
            // Compares the addresses of the data, so both towers must share one TowerData object.
            // Towers at the top tier are passed over.
            if (a->TowerData() != b->TowerData() || a->TowerData()->Tier >= level.towersManager->MaxTier()) {
                continue;
            }
            // The merged tower stands where the drop lands.
            combat::Tower* stays = a->Object().Id() < b->Object().Id() ? a : b;
            // By default the tower with the lower id stays. The check below swaps the roles if the
            // moving tower's cell covers more road: with 8 road cells against 5, the drop goes to
            // the cell with 8.
            combat::Tower* moves = stays == a ? b : a;
            if (strategy.ArrangeTowers && strategy.MergeOntoBetterCell &&
                Coverage(RoadPoints(level), *moves, *moves->PlacementGrid()) >
                    Coverage(RoadPoints(level), *stays, *stays->PlacementGrid())) {
                std::swap(stays, moves);
            }
            // Returns whatever came of this pair without trying another, so one call makes at most
            // one drag.
            return Drag(*moves->PlacementGrid(), *stays->PlacementGrid());
        }
    }
    return false;
}

// Goes through the towers from most to least valuable and moves the first that has a better cell
// to go to, so the strongest get first pick. One call makes at most one drag.
bool AutoplayBot::Arrange(LevelController& level) {
    std::vector<combat::Tower*> towers = PlacedTowers(level);
    std::stable_sort(towers.begin(), towers.end(), [&](combat::Tower* a, combat::Tower* b) {
        // Pairs compare by tier first, then by priority, so (3, 1) comes before (2, 9). The id
        // settles ties and makes the order complete.
        return Value(level, *a) > Value(level, *b) ||
               (Value(level, *a) == Value(level, *b) && a->Object().Id() < b->Object().Id());
    });
    const std::vector<glm::vec3> road = RoadPoints(level);
    for (combat::Tower* tower : towers) {
        combat::GridElement* from = tower->PlacementGrid();
        const int current = Coverage(road, *tower, *from);
        combat::GridElement* best = nullptr;
        // Starting from the present coverage means a move must gain at least one road cell;
        // allowing equal cells could keep a tower wandering for nothing.
        int bestCoverage = current;
        for (const auto& ref : level.Grids()) {
            combat::GridElement* g = ref.Get();
            if (!g || g == from || !g->IsCanPlaceTower) {
                continue;
            }
            // Only an empty cell, or one whose tower deserves less, is worth taking.
            if (combat::Tower* other = g->CurrentTower();
                other && (!strategy.ArrangeSwaps || Value(level, *other) >= Value(level, *tower))) {
                // Equal value also rules a cell out, so two equally valued towers never trade
                // places back and forth.
                continue;
            }
            if (const int c = Coverage(road, *tower, *g); c > bestCoverage) {
                best = g;
                bestCoverage = c;
            }
        }
        if (best) {
            return Drag(*from, *best);
        }
    }
    return false;
}

// --- Judging cells ---

std::vector<glm::vec3> AutoplayBot::RoadPoints(const LevelController& level) {
    // Every cell that cannot take a tower counts as road.
    std::vector<glm::vec3> road;
    for (const auto& ref : level.Grids()) {
        const combat::GridElement* g = ref.Get();
        if (g && !g->IsCanPlaceTower) {
            road.push_back(g->GetTransform().GetPosition());
        }
    }
    return road;
}

// Counts the road cells a tower would reach from the given cell, which need not be its own, so a
// move can be judged before it is made.
int AutoplayBot::Coverage(const std::vector<glm::vec3>& road, const combat::Tower& tower,
                          const combat::GridElement& cell) {
    const glm::vec3 at = cell.GetTransform().GetPosition();
    const float reach = tower.Radius() + RANGE_SLACK;
    int count = 0;
    for (const glm::vec3& point : road) {
        glm::vec3 d = point - at;
        // Height is ignored: only the distance along the ground counts.
        d.y = 0;
        // With a radius of 3 the reach is 3.3: a road cell 3 across and 1 along (3.16) counts, one
        // 3 across and 2 along (3.61) does not.
        count += glm::length(d) <= reach ? 1 : 0;
    }
    return count;
}

// The tower must have its data. Without a towers manager every type gets -1, so the tier alone
// decides.
std::pair<int32_t, int32_t> AutoplayBot::Value(const LevelController& level, const combat::Tower& tower) {
    const data::TowerData& kind = *tower.TowerData();
    return {kind.Tier, level.towersManager ? level.towersManager->CellPriority(kind.Type) : -1};
}

} // namespace cellkeep::app
