// What the shop's towers see of the road: the shop puts every new tower on the free cell nearest the
// enemy base, so a level whose road turns away from those cells leaves a player who only buys with
// towers that never fire.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "app/DataCheck.h"
#include "combat/EnemyUnit.h"
#include "combat/Tower.h"
#include "data/LevelData.h"
#include "data/LevelsManager.h"
#include "data/TowersManager.h"
#include "data/UnitStats.h"
#include "platform/core/Engine.h"

namespace cellkeep::app {

using namespace platform;

namespace {

// Each of the first this many cells the shop fills must see some of the walk (with one tier-1 tower
// or another).
constexpr size_t CELLS_THAT_MUST_SEE = 3;
// Over the campaign, the first this many cells see at least MIN_MEAN_SECONDS of the walk each.
constexpr size_t CELLS_MEASURED = 5;
constexpr double MIN_MEAN_SECONDS = 3.5;

// Length of the walk (a polyline in board units) within radius (world units) of a board point, with
// cells gridSize apart. Measured on the board plane.
double WalkWithin(const std::vector<glm::dvec2>& walk, glm::dvec2 centre, double radius, double gridSize) {
    double total = 0;
    for (size_t i = 1; i < walk.size(); ++i) {
        const glm::dvec2 a = (walk[i - 1] - centre) * gridSize;
        const glm::dvec2 d = (walk[i] - walk[i - 1]) * gridSize;
        const double qa = glm::dot(d, d);
        const double qb = 2 * glm::dot(a, d);
        const double qc = glm::dot(a, a) - radius * radius;
        const double disc = qb * qb - 4 * qa * qc;
        if (qa == 0 || disc <= 0) {
            continue;
        }
        const double root = std::sqrt(disc);
        const double t0 = std::max(0.0, (-qb - root) / (2 * qa));
        const double t1 = std::min(1.0, (-qb + root) / (2 * qa));
        total += t1 > t0 ? (t1 - t0) * std::sqrt(qa) : 0.0;
    }
    return total;
}

// The free cells in the order the shop fills them: nearest the enemy base first, equal distances in
// the board's order (column by column, as the level builds its cells).
std::vector<glm::ivec2> ShopOrder(const data::LevelData& level) {
    std::set<std::pair<int, int>> road;
    for (const auto& r : level.RoadGame) {
        road.insert({r.X, r.Y});
    }
    std::vector<glm::ivec2> cells;
    for (int x = 0; x < level.GridX; ++x) {
        for (int y = 0; y < level.GridY; ++y) {
            if (!road.count({x, y})) {
                cells.push_back({x, y});
            }
        }
    }
    // Squared distances in cells are exact, so equal distances really tie.
    auto distance = [&](glm::ivec2 c) {
        const glm::ivec2 d = c - level.EnemyBase;
        return d.x * d.x + d.y * d.y;
    };
    std::stable_sort(cells.begin(), cells.end(),
                     [&](glm::ivec2 a, glm::ivec2 b) { return distance(a) < distance(b); });
    return cells;
}

// The range of each tower the shop's ordinary purchase may give (the tier-1 list).
std::vector<float> Tier1Ranges(const data::TowersManager& towers) {
    std::vector<float> ranges;
    for (const auto& ref : towers.tier1Tower) {
        if (!ref) {
            continue;
        }
        for (const auto& c : ref->Root->Components()) {
            if (auto* tower = dynamic_cast<const combat::Tower*>(c.get())) {
                ranges.push_back(tower->Radius());
                break;
            }
        }
    }
    return ranges;
}

float SpeedOf(const TemplateRef& unit) {
    if (!unit) {
        return 0;
    }
    for (const auto& c : unit->Root->Components()) {
        if (auto* enemy = dynamic_cast<const combat::EnemyUnit*>(c.get())) {
            return enemy->stats ? enemy->stats->Speed : 0.0f;
        }
    }
    return 0;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", s);
    return text;
}

} // namespace

void DataCheck::CheckShopCells(Content& content) {
    const data::TowersManager* towers = nullptr;
    try {
        towers = &content.Engine.Assets().Load<data::TowersManager>("data/towers");
    } catch (const DataError&) {
        return; // reported by the loading rule
    }
    const std::vector<float> ranges = Tier1Ranges(*towers);
    if (ranges.empty()) {
        return; // the tower list rule names the empty list
    }
    const auto [shortest, longest] = std::minmax_element(ranges.begin(), ranges.end());
    // Cells as far apart as the level scenes set them (each distinct size once, the worst counts).
    std::set<float> gridSizes;
    for (const auto& scene : content.LevelScenes) {
        gridSizes.insert(scene.GridSize);
    }
    if (gridSizes.empty()) {
        return; // no level scene loaded: reported by the scene rules
    }
    double worstMean = -1;
    for (const float gridSize : gridSizes) {
        double seenTotal = 0;
        size_t measured = 0;
        for (const data::LevelData* level : content.List->Levels) {
            if (!level) {
                continue; // named by the level rule
            }
            const std::string file = content.FileOf(level->AssetName() + ".json");
            const float speed = SpeedOf(level->baseUnitTemplate);
            if (!(speed > 0)) {
                content.Report(file + ": baseUnitTemplate: no enemy with a positive Speed, so what the "
                                      "shop's cells see of the walk cannot be measured");
                continue;
            }
            // The enemies walk from the enemy base along the road cells to the player's base.
            std::vector<glm::dvec2> walk{glm::dvec2(level->EnemyBase)};
            for (const auto& r : level->RoadGame) {
                if (r.X >= 0 && r.X < level->GridX && r.Y >= 0 && r.Y < level->GridY) {
                    walk.push_back({r.X, r.Y});
                }
            }
            walk.push_back(glm::dvec2(level->PlayerBase));
            const std::vector<glm::ivec2> order = ShopOrder(*level);
            for (size_t i = 0; i < order.size() && i < CELLS_MEASURED; ++i) {
                const glm::dvec2 cell(order[i]);
                double seen = 0;
                for (float r : ranges) {
                    seen += WalkWithin(walk, cell, r, gridSize) / speed;
                }
                seenTotal += seen / double(ranges.size());
                ++measured;
                if (i < CELLS_THAT_MUST_SEE && seen <= 0) {
                    content.Report(file + ": RoadGame: the shop's cell " + std::to_string(i + 1) + " (" +
                                   std::to_string(order[i].x) + ", " + std::to_string(order[i].y) +
                                   ") sees none of the enemies' walk within the tier-1 ranges (" +
                                   Seconds(*shortest) + " to " + Seconds(*longest) +
                                   "): a tower bought there never fires");
                }
            }
        }
        if (measured > 0 && (worstMean < 0 || seenTotal / double(measured) < worstMean)) {
            worstMean = seenTotal / double(measured);
        }
    }
    if (worstMean >= 0 && worstMean < MIN_MEAN_SECONDS) {
        content.Report(content.FileOf(content.LevelList + ".json") + ": Levels: the first " +
                       std::to_string(CELLS_MEASURED) + " cells the shop fills see " + Seconds(worstMean) +
                       " s of the base enemy's walk each on average over the campaign, less than " +
                       Seconds(MIN_MEAN_SECONDS));
    }
}

} // namespace cellkeep::app
