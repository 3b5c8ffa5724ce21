/*
 * Checks the level list, the scenes its levels are played in, the levels themselves and how much
 * their roads resemble each other. CheckLevelList loads the list and stores it in content.List,
 * which the other three methods dereference without a test, so it has to succeed before they run.
 * CheckLevelScenes then collects the money, price, health and grid size of each usable scene in
 * content.LevelScenes, and CheckLevels reads them to test roads and starting money. Problems go to
 * content.Report and the checks mostly carry on, so one run can list many of them.
 */
#include "app/DataCheck.h"

#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "combat/EnemyUnit.h"
#include "data/LevelData.h"
#include "data/LevelLoader.h"
#include "data/LevelsManager.h"
#include "data/UnitStats.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/world/RecastNavigationSurface.h"

namespace cellkeep::app {

using namespace platform;

namespace {

// Enemies must find a complete path along the road from the enemy base to the player's base.
bool RoadConnectsTheBases(const data::LevelData& level, float gridSize) {
    // One flat box per cell, gridSize wide and gridSize apart, so cells side by side share an edge
    // while diagonal cells touch only at a corner. Board y runs along negative world z: with
    // gridSize 2, cell (3, 1) is placed at x 6, z -2.
    NavBuildInput input;
    auto box = [&](int x, int y) {
        input.Boxes.push_back(NavBox{{gridSize * x, -0.1f, -gridSize * y}, {gridSize, 0.2f, gridSize}});
    };
    for (const auto& r : level.RoadGame) {
        if (r.X >= 0 && r.X < level.GridX && r.Y >= 0 && r.Y < level.GridY) {
            box(r.X, r.Y);
        }
    }
    // The path starts and ends on the bases, and the road need not list their cells, so they get
    // ground of their own.
    box(level.PlayerBase.x, level.PlayerBase.y);
    box(level.EnemyBase.x, level.EnemyBase.y);
    RecastNavigationSurface surface;
    // A surface that cannot be built counts as a road that does not connect.
    if (!surface.Build(input)) {
        return false;
    }
    NavPath path;
    const glm::vec3 from(gridSize * level.EnemyBase.x, 0, -gridSize * level.EnemyBase.y);
    const glm::vec3 to(gridSize * level.PlayerBase.x, 0, -gridSize * level.PlayerBase.y);
    // Any status other than Complete fails, so a path that stops short of the player's base is not
    // accepted.
    return surface.FindPath(from, to, path) == NavPathStatus::Complete;
}

// The first road cell that does not have exactly two neighbours (road cells or bases, side by side):
// a branch, a dead end or a wide patch would let enemies leave the single path. Off-board entries name
// no cell and repeated entries one cell.
std::optional<std::pair<glm::ivec2, int>> RoadCellOffThePath(const data::LevelData& level) {
    std::set<std::pair<int, int>> road;
    for (const auto& r : level.RoadGame) {
        if (r.X >= 0 && r.X < level.GridX && r.Y >= 0 && r.Y < level.GridY) {
            road.insert({r.X, r.Y});
        }
    }
    // The bases count as neighbours but are not tested themselves unless the road also lists them,
    // since a base at the end of the path has just one neighbour. With bases at (0, 0) and (3, 0)
    // and road cells (1, 0) and (2, 0), both road cells count 2 and the road passes.
    std::set<std::pair<int, int>> walkable = road;
    walkable.insert({level.PlayerBase.x, level.PlayerBase.y});
    walkable.insert({level.EnemyBase.x, level.EnemyBase.y});
    // The set is sorted by x, then y, so the cell returned is the lowest in that order and not the
    // first along the road.
    for (const auto& [x, y] : road) {
        const int neighbours = int(walkable.count({x + 1, y}) + walkable.count({x - 1, y}) +
                                   walkable.count({x, y + 1}) + walkable.count({x, y - 1}));
        if (neighbours != 2) {
            return std::make_pair(glm::ivec2(x, y), neighbours);
        }
    }
    return std::nullopt;
}

// Why a wave part's template cannot be spawned as an enemy, or empty.
std::string NotAnEnemy(const TemplateRef& unit) {
    // The template must be set; CheckLevels tests that before it calls. The first EnemyUnit found
    // decides the answer.
    for (const auto& c : unit->Root->Components()) {
        if (auto* enemy = dynamic_cast<const combat::EnemyUnit*>(c.get())) {
            if (!enemy->stats || !(enemy->stats->Hp > 0)) {
                return "'" + unit->Name + "' has no stats with a positive Hp";
            }
            return {};
        }
    }
    return "'" + unit->Name + "' has no EnemyUnit";
}

} // namespace

// Returns false when the later checks have nothing sound to work on, and content.List is then left
// as it was. Missing styles, unknown scenes and an empty list are reported but still return true.
bool DataCheck::CheckLevelList(Content& content) {
    data::LevelsManager* list = nullptr;
    try {
        list = &content.Engine.Assets().Load<data::LevelsManager>(content.LevelList);
    } catch (const DataError& e) {
        content.Report(e.what());
        return false;
    }
    const std::string listFile = content.FileOf(content.LevelList + ".json");
    if (list->Levels.size() > MAX_LEVEL_LIST) {
        content.Report(listFile + ": Levels: " + std::to_string(list->Levels.size()) +
                       " levels, more than the " + std::to_string(MAX_LEVEL_LIST) + " a level list may hold");
        return false;
    }
    if (list->Levels.empty()) {
        content.Report(listFile + ": Levels: the level list is empty");
    }
    // The value divides the level count just below, so zero must not get past this point.
    if (list->ChangeLocationLevels < 1) {
        content.Report(listFile + ": ChangeLocationLevels: expected 1 or more");
        return false;
    }
    // The level count divided by ChangeLocationLevels, rounded up, plus one, and capped at the
    // number of styles. With 10 levels and a change every 4, (10 + 3) / 4 + 1 gives 4 styles to
    // check. An empty list gives 1, so the first style is still required.
    const int reachableStyles = std::min<int>(
        data::LevelsManager::STYLE_COUNT,
        (int(list->Levels.size()) + list->ChangeLocationLevels - 1) / list->ChangeLocationLevels + 1);
    for (int style = 0; style < data::LevelsManager::STYLE_COUNT && style < std::max(reachableStyles, 1);
         ++style) {
        bool found = false;
        for (const auto& location : list->Locations) {
            // A location without variants offers no scene to play in, so it does not cover its
            // style.
            found |= int(location.Style) == style && !location.Variants.empty();
        }
        if (!found) {
            content.Report(listFile + ": Locations: no location with variants for style " +
                           EnumName(data::LocationType(style)));
        }
    }
    for (size_t i = 0; i < list->Locations.size(); ++i) {
        for (const auto& variant : list->Locations[i].Variants) {
            if (!content.Scenes.count(variant)) {
                content.Report(listFile + ": Locations[" + std::to_string(i) + "].Variants: no scene '" +
                               variant + "'");
            }
        }
    }
    // Set last, so the list becomes visible to the other checks only after the size and divisor
    // tests have passed.
    content.List = list;
    return true;
}

void DataCheck::CheckLevelScenes(Content& content) {
    // Several locations may name the same variant. Handling it once keeps its problems from being
    // reported twice and gives it one entry in content.LevelScenes.
    std::set<std::string> seen;
    for (const auto& location : content.List->Locations) {
        for (const auto& variant : location.Variants) {
            if (!seen.insert(variant).second) {
                continue;
            }
            const Scene* staging = content.Built(variant);
            if (!staging) {
                continue; // reported by CheckEverythingLoads
            }
            const std::string file = content.FileOf("scenes/" + variant + ".json");
            if (!staging->FindFirst<data::LevelLoader>()) {
                content.Report(file + ": no LevelLoader: the scene cannot be left");
            }
            // Unlike a missing LevelLoader, a missing LevelController ends the work on this scene,
            // because the values recorded below come from it.
            auto* level = staging->FindFirst<level::LevelController>();
            if (!level) {
                content.Report(file + ": no LevelController");
                continue;
            }
            content.LevelScenes.push_back(LevelSceneValues{variant, level->baseMoney, level->firstTowerPrice,
                                                           level->baseHealth, level->gridSize});
            if (level->baseHealth > 5) {
                content.Report(content.SceneFieldOrigin(variant, "LevelController", "baseHealth") + ": " +
                               std::to_string(level->baseHealth) +
                               " is more than the win screen's five stars");
            }
        }
    }
}

void DataCheck::CheckLevels(Content& content) {
    const std::string listFile = content.FileOf(content.LevelList + ".json");
    // The road must hold on every grid the level scenes lay it on.
    std::set<float> gridSizes;
    // Scenes often share a grid size, and each distinct size costs one navigation build per level,
    // so each is kept once.
    for (const auto& scene : content.LevelScenes) {
        gridSizes.insert(scene.GridSize);
    }
    // With no usable scene the default grid size stands in; an empty set would let every road pass
    // untested.
    if (gridSizes.empty()) {
        gridSizes.insert(LevelSceneValues().GridSize);
    }
    bool tutorial = false;
    bool afterTutorial = false;
    for (size_t i = 0; i < content.List->Levels.size(); ++i) {
        const data::LevelData* level = content.List->Levels[i];
        if (!level) {
            content.Report(listFile + ": Levels[" + std::to_string(i) + "]: no level");
            continue;
        }
        tutorial |= level->Number == 1;
        afterTutorial |= level->Number > 1;
        const std::string file = content.FileOf(level->AssetName() + ".json");
        if (level->Waves.empty()) {
            content.Report(file + ": Waves: a level needs at least one wave");
        }
        for (size_t w = 0; w < level->Waves.size(); ++w) {
            const std::string wave = file + ": Waves[" + std::to_string(w) + "]";
            // Summed in 64 bits so that large unit counts do not overflow.
            int64_t units = 0;
            const auto& parts = level->Waves[w].WaveParts;
            for (size_t p = 0; p < parts.size(); ++p) {
                const auto& part = parts[p];
                const std::string where = wave + ".WaveParts[" + std::to_string(p) + "].UnitTemplate";
                units += part.UnitCount;
                // A part that spawns nothing may leave its template out, but a template that is
                // set must be a valid enemy even when the count is zero.
                if (part.UnitCount > 0 && !part.UnitTemplate) {
                    content.Report(where + ": a part without an enemy template");
                } else if (part.UnitTemplate) {
                    if (const std::string why = NotAnEnemy(part.UnitTemplate); !why.empty()) {
                        content.Report(where + ": " + why);
                    }
                }
            }
            // This also catches a wave with no parts at all.
            if (units == 0) {
                content.Report(wave + ": spawns no enemy, so the level never ends");
            }
        }
        bool connected = true;
        for (const float gridSize : gridSizes) {
            // After the first grid size that fails, the && skips the remaining navigation builds.
            connected = connected && RoadConnectsTheBases(*level, gridSize);
        }
        if (!connected) {
            // The neighbour rule is tried only on a connected road, so a broken road gets one
            // report instead of two. It is still needed there, because a road with a branch can be
            // connected.
            content.Report(file + ": RoadGame: enemies cannot walk from EnemyBase to PlayerBase");
        } else if (const auto off = RoadCellOffThePath(*level)) {
            content.Report(file + ": RoadGame: cell (" + std::to_string(off->first.x) + ", " +
                           std::to_string(off->first.y) + ") has " + std::to_string(off->second) +
                           " road or base neighbours, not 2: the road must be one path one cell wide");
        }
        // Base enemies must be strictly more than a quarter. Of 40 enemies, 10 base ones are
        // reported (40 >= 40) and 11 pass (40 < 44). The casts come before the multiplication so
        // that it cannot overflow a 32-bit int.
        if (int64_t(level->TotalUnits()) >= 4 * int64_t(level->TotalBaseUnits())) {
            content.Report(file + ": baseUnitTemplate: base enemies " +
                           std::to_string(level->TotalBaseUnits()) + " of " +
                           std::to_string(level->TotalUnits()) + ", not more than a quarter");
        }
    }
    // Past the tutorial a level starts with the scene's base money and no tower: every scene a level
    // may be played in must afford the first one.
    for (const auto& scene : content.LevelScenes) {
        // Applied only if some level has a Number above 1, since a list with just the tutorial
        // never starts a level this way.
        if (afterTutorial && scene.BaseMoney < scene.FirstTowerPrice) {
            content.Report(content.SceneFieldOrigin(scene.Scene, "LevelController", "baseMoney") + ": " +
                           std::to_string(scene.BaseMoney) + " cannot buy the first tower (" +
                           std::to_string(scene.FirstTowerPrice) +
                           "): its start-wave button would never appear");
        }
    }
    // An empty list has already been reported by CheckLevelList, so it is not named again here.
    if (!content.List->Levels.empty() && !tutorial) {
        content.Report(listFile + ": Levels: no level with Number 1, the tutorial level");
    }
}

namespace {

using Cells = std::set<std::pair<int32_t, int32_t>>;

// The road's cells on the board, each once (cells off the board name no cell).
Cells RoadCells(const data::LevelData& level) {
    Cells cells;
    for (const auto& c : level.RoadGame) {
        if (c.X >= 0 && c.X < level.GridX && c.Y >= 0 && c.Y < level.GridY) {
            cells.insert({c.X, c.Y});
        }
    }
    return cells;
}

// The cells under each symmetry of a GridX x GridY board, with the symmetry's name: as they are, the
// two mirrors, the half turn, and on a square board the quarter turns and the diagonal mirrors.
std::vector<std::pair<std::string, Cells>> BoardImages(const Cells& cells, int32_t gx, int32_t gy) {
    using Map = std::pair<int32_t, int32_t> (*)(int32_t, int32_t, int32_t, int32_t);
    struct Symmetry {
        const char* Name;
        Map Apply;
        // These symmetries swap the axes, so on a board that is not square they would move cells
        // off it.
        bool SquareOnly;
    };
    // The unchanged board comes first: CheckRoadVariety keeps the earliest of equal shares, so its
    // report names a turn or mirror only when that matches better.
    static const Symmetry symmetries[] = {
        {"as it is",
         [](int32_t x, int32_t y, int32_t, int32_t) {
             return std::pair{x, y};
         },
         false},
        {"mirrored left to right",
         [](int32_t x, int32_t y, int32_t w, int32_t) {
             // Columns count from 0, hence the - 1: on a board 5 wide, column 1 becomes column 3.
             return std::pair{w - 1 - x, y};
         },
         false},
        {"mirrored top to bottom",
         [](int32_t x, int32_t y, int32_t, int32_t h) {
             return std::pair{x, h - 1 - y};
         },
         false},
        {"turned half round",
         [](int32_t x, int32_t y, int32_t w, int32_t h) {
             return std::pair{w - 1 - x, h - 1 - y};
         },
         false},
        {"turned a quarter",
         [](int32_t x, int32_t y, int32_t, int32_t h) {
             // On a 5 x 5 board (1, 0) moves to (4, 1). The three-quarter turn below is its
             // inverse and takes (4, 1) back to (1, 0).
             return std::pair{h - 1 - y, x};
         },
         true},
        {"turned three quarters",
         [](int32_t x, int32_t y, int32_t w, int32_t) {
             return std::pair{y, w - 1 - x};
         },
         true},
        {"mirrored on a diagonal",
         [](int32_t x, int32_t y, int32_t, int32_t) {
             return std::pair{y, x};
         },
         true},
        {"mirrored on the other diagonal",
         [](int32_t x, int32_t y, int32_t w, int32_t h) {
             return std::pair{h - 1 - y, w - 1 - x};
         },
         true},
    };
    std::vector<std::pair<std::string, Cells>> images;
    for (const Symmetry& s : symmetries) {
        if (s.SquareOnly && gx != gy) {
            continue;
        }
        Cells image;
        for (const auto& [x, y] : cells) {
            // Each symmetry maps different cells to different cells, so an image holds as many
            // cells as the original.
            image.insert(s.Apply(x, y, gx, gy));
        }
        images.emplace_back(s.Name, std::move(image));
    }
    return images;
}

} // namespace

// Compares each level with those before it in the list, so a pair is examined once and the later
// level is the one reported.
void DataCheck::CheckRoadVariety(Content& content) {
    const auto& levels = content.List->Levels;
    for (size_t i = 0; i < levels.size(); ++i) {
        const data::LevelData* later = levels[i];
        if (!later) {
            continue;
        }
        const Cells cells = RoadCells(*later);
        for (size_t j = 0; j < i; ++j) {
            const data::LevelData* earlier = levels[j];
            // The same level listed twice is not compared with itself, and boards of different
            // sizes are not compared at all.
            if (!earlier || earlier == later || earlier->GridX != later->GridX ||
                earlier->GridY != later->GridY) {
                continue;
            }
            // The share of the two roads' cells that lie on both: 2 |A & B| / (|A| + |B|).
            double most = 0;
            std::string how;
            // Turning only the earlier road is enough, because the inverse of every symmetry in
            // the table is in the table too.
            for (const auto& [name, image] : BoardImages(RoadCells(*earlier), later->GridX, later->GridY)) {
                size_t both = 0;
                for (const auto& cell : image) {
                    both += cells.count(cell);
                }
                // The sum of both sizes, not the size of their union: roads of 20 and 30 cells
                // with 10 in common share 2 * 10 / 50 = 0.4, and identical roads share 1. Two
                // empty roads give 0 instead of a division by zero.
                const size_t all = cells.size() + image.size();
                const double share = all ? 2.0 * double(both) / double(all) : 0.0;
                if (share > most) {
                    most = share;
                    how = name;
                }
            }
            // The small tolerance keeps a share exactly at the limit from being reported because
            // of floating-point rounding.
            if (most > MAX_SHARED_ROAD + 1e-9) {
                content.Report(content.FileOf(later->AssetName() + ".json") + ": RoadGame: shares " +
                               std::to_string(int(std::lround(most * 100))) +
                               " % of its road cells with level " + std::to_string(earlier->Number) + "'s (" +
                               how + "); at most " + std::to_string(int(std::lround(MAX_SHARED_ROAD * 100))) +
                               " %");
            }
        }
    }
}

} // namespace cellkeep::app
