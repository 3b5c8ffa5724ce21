#include "app/DataCheck.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "app/HeadlessRunner.h"
#include "combat/EnemyUnit.h"
#include "data/LevelData.h"
#include "data/LevelLoader.h"
#include "data/LevelsManager.h"
#include "data/TowersManager.h"
#include "data/UnitStats.h"
#include "level/LevelController.h"
#include "platform/Engine.h"
#include "platform/RecastNavigationSurface.h"

namespace cellkeep::app {

using namespace platform;

namespace {

// Every .json below folder, as names relative to it without the extension.
std::set<std::string> JsonNames(const std::vector<std::string>& roots, const std::string& folder) {
    std::set<std::string> names;
    for (const auto& root : roots) {
        const std::filesystem::path base = std::filesystem::path(root) / folder;
        std::error_code ec;
        if (!std::filesystem::is_directory(base, ec)) {
            continue;
        }
        for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file() && it->path().extension() == ".json") {
                names.insert(
                    std::filesystem::relative(it->path(), base).replace_extension().generic_string());
            }
        }
    }
    return names;
}

// Enemies must find a complete path along the road from the enemy base to the player's base.
bool RoadConnectsTheBases(const data::LevelData& level, float gridSize) {
    NavBuildInput input;
    auto box = [&](int x, int y) {
        input.Boxes.push_back(NavBox{{gridSize * x, -0.1f, -gridSize * y}, {gridSize, 0.2f, gridSize}});
    };
    for (const auto& r : level.RoadGame) {
        if (r.X >= 0 && r.X < level.GridX && r.Y >= 0 && r.Y < level.GridY) {
            box(r.X, r.Y);
        }
    }
    box(level.PlayerBase.x, level.PlayerBase.y);
    box(level.EnemyBase.x, level.EnemyBase.y);
    RecastNavigationSurface surface;
    if (!surface.Build(input)) {
        return false;
    }
    NavPath path;
    const glm::vec3 from(gridSize * level.EnemyBase.x, 0, -gridSize * level.EnemyBase.y);
    const glm::vec3 to(gridSize * level.PlayerBase.x, 0, -gridSize * level.PlayerBase.y);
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
    std::set<std::pair<int, int>> walkable = road;
    walkable.insert({level.PlayerBase.x, level.PlayerBase.y});
    walkable.insert({level.EnemyBase.x, level.EnemyBase.y});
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

std::vector<std::string> DataCheck::Run(Engine& engine) {
    std::vector<std::string> problems;
    auto report = [&](const std::string& line) { problems.push_back(line); };
    AssetDatabase& assets = engine.Assets();
    const auto roots = assets.Roots();

    // Everything loads: data assets by their own type, templates, scenes.
    for (const auto& name : JsonNames(roots, "data")) {
        try {
            assets.LoadAsset("data/" + name, Asset::StaticType());
        } catch (const DataError& e) {
            report(e.what());
        }
    }
    for (const auto& name : JsonNames(roots, "templates")) {
        try {
            assets.LoadTemplate(name);
        } catch (const DataError& e) {
            report(e.what());
        }
    }
    std::set<std::string> scenes = JsonNames(roots, "scenes");
    for (const auto& name : scenes) {
        Scene staging(&engine, false);
        try {
            assets.BuildScene(name, staging);
        } catch (const DataError& e) {
            report(e.what());
        }
    }

    // The level list and what each level needs.
    data::LevelsManager* list = nullptr;
    try {
        list = &assets.Load<data::LevelsManager>("data/levels");
    } catch (const DataError& e) {
        report(e.what());
        return problems;
    }
    const std::string listFile = "data/levels.json";
    if (list->Levels.empty()) {
        report(listFile + ": Levels: the level list is empty");
    }
    if (list->ChangeLocationLevels < 1) {
        report(listFile + ": ChangeLocationLevels: expected 1 or more");
        return problems;
    }
    const int reachableStyles = std::min<int>(
        data::LevelsManager::STYLE_COUNT,
        (int(list->Levels.size()) + list->ChangeLocationLevels - 1) / list->ChangeLocationLevels + 1);
    for (int style = 0; style < data::LevelsManager::STYLE_COUNT && style < std::max(reachableStyles, 1);
         ++style) {
        bool found = false;
        for (const auto& location : list->Locations) {
            found |= int(location.Style) == style && !location.Variants.empty();
        }
        if (!found) {
            report(listFile + ": Locations: no location with variants for style " +
                   EnumName(data::LocationType(style)));
        }
    }
    for (size_t i = 0; i < list->Locations.size(); ++i) {
        for (const auto& variant : list->Locations[i].Variants) {
            if (!scenes.count(variant)) {
                report(listFile + ": Locations[" + std::to_string(i) + "].Variants: no scene '" + variant +
                       "'");
            }
        }
    }
    // A level scene's controller values, for the money and star checks.
    int32_t baseMoney = 0, firstPrice = 0, baseHealth = 0;
    float gridSize = 1.5f;
    for (const auto& location : list->Locations) {
        for (const auto& variant : location.Variants) {
            Scene staging(&engine, false);
            try {
                assets.BuildScene(variant, staging);
            } catch (const DataError&) {
                continue; // reported above
            }
            if (!staging.FindFirst<data::LevelLoader>()) {
                report("scenes/" + variant + ".json: no LevelLoader: the scene cannot be left");
            }
            if (auto* level = staging.FindFirst<level::LevelController>()) {
                baseMoney = level->baseMoney;
                firstPrice = level->firstTowerPrice;
                baseHealth = level->baseHealth;
                gridSize = level->gridSize;
            } else {
                report("scenes/" + variant + ".json: no LevelController");
            }
        }
    }
    if (baseHealth > 5) {
        report("scenes: LevelController.baseHealth " + std::to_string(baseHealth) +
               " is more than the win screen's five stars");
    }
    bool tutorial = false;
    for (size_t i = 0; i < list->Levels.size(); ++i) {
        const data::LevelData* level = list->Levels[i];
        if (!level) {
            report(listFile + ": Levels[" + std::to_string(i) + "]: no level");
            continue;
        }
        tutorial |= level->Number == 1;
        const std::string file = level->AssetName() + ".json";
        if (level->Waves.empty()) {
            report(file + ": Waves: a level needs at least one wave");
        }
        for (size_t w = 0; w < level->Waves.size(); ++w) {
            int units = 0;
            for (const auto& part : level->Waves[w].WaveParts) {
                units += part.UnitCount;
                if (part.UnitCount > 0 && !part.UnitTemplate) {
                    report(file + ": Waves[" + std::to_string(w) + "]: a part without an enemy template");
                } else if (part.UnitTemplate) {
                    if (const std::string why = NotAnEnemy(part.UnitTemplate); !why.empty()) {
                        report(file + ": Waves[" + std::to_string(w) + "]: UnitTemplate " + why);
                    }
                }
            }
            if (units == 0) {
                report(file + ": Waves[" + std::to_string(w) + "]: spawns no enemy, so the level never ends");
            }
        }
        if (!RoadConnectsTheBases(*level, gridSize)) {
            report(file + ": RoadGame: enemies cannot walk from EnemyBase to PlayerBase");
        } else if (const auto off = RoadCellOffThePath(*level)) {
            report(file + ": RoadGame: cell (" + std::to_string(off->first.x) + ", " +
                   std::to_string(off->first.y) + ") has " + std::to_string(off->second) +
                   " road or base neighbours, not 2: the road must be one path one cell wide");
        }
        if (level->TotalUnits() >= 4 * level->TotalBaseUnits()) {
            report(file + ": baseUnitTemplate: base enemies " + std::to_string(level->TotalBaseUnits()) +
                   " of " + std::to_string(level->TotalUnits()) + ", not more than a quarter");
        }
        if (level->Number > 1 && baseMoney < firstPrice) {
            report(file + ": base money " + std::to_string(baseMoney) + " cannot buy the first tower (" +
                   std::to_string(firstPrice) + "): its start-wave button would never appear");
        }
    }
    if (!list->Levels.empty() && !tutorial) {
        report(listFile + ": Levels: no level with Number 1, the tutorial level");
    }
    // Each list holds towers of its own tier (the shop and the merge take the list for the tier), and
    // every type that can merge has a tower of the next tier.
    try {
        auto& towers = assets.Load<data::TowersManager>("data/towers");
        const std::vector<TemplateRef>* lists[] = {&towers.tier1Tower, &towers.tier2Tower,
                                                   &towers.tier3Tower};
        for (int tier = 1; tier <= 3; ++tier) {
            const auto& list = *lists[tier - 1];
            for (size_t i = 0; i < list.size(); ++i) {
                data::TowerData* kind = list[i] ? data::TowersManager::DataOf(*list[i].Value) : nullptr;
                const std::string where =
                    "data/towers.json: tier" + std::to_string(tier) + "Tower[" + std::to_string(i) + "]: ";
                if (!kind) {
                    report(where + "not a tower template with a TowerData");
                    continue;
                }
                if (kind->Tier != tier) {
                    report(where + "a tier " + std::to_string(kind->Tier) + " tower in the tier " +
                           std::to_string(tier) + " list");
                }
                if (tier < 3 && kind->Tier < towers.MaxTier() &&
                    !(tier == 1 ? towers.GetTier2(kind->Type) : towers.GetTier3(kind->Type))) {
                    report("data/towers.json: tier" + std::to_string(tier + 1) + "Tower: no " +
                           EnumName(kind->Type) + " tower to merge tier " + std::to_string(tier) + " into");
                }
            }
        }
        if (towers.MaxTier() < 1 || towers.MaxTier() > 3) {
            report("data/towers.json: maxTier: expected 1 to 3 (there are three tier lists), found " +
                   std::to_string(towers.MaxTier()));
        }
        if (towers.tier1Tower.empty() || towers.tier2Tower.empty()) {
            report("data/towers.json: tier1Tower and tier2Tower must not be empty");
        }
    } catch (const DataError& e) {
        report(e.what());
    }
    return problems;
}

int DataCheck::Main(const LaunchOptions& options) {
    std::unique_ptr<Engine> engine;
    try {
        engine = HeadlessRunner::MakeEngine(options, false);
    } catch (const DataError& e) {
        std::fprintf(stderr, "cellkeep: %s\n", e.what());
        return 2;
    }
    const auto problems = Run(*engine);
    for (const auto& p : problems) {
        std::printf("%s\n", p.c_str());
    }
    std::printf("%zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
    return problems.empty() ? 0 : 2;
}

} // namespace cellkeep::app
