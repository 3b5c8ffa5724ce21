#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/LaunchOptions.h"

namespace cellkeep::platform {
class Engine;
class Scene;
class Template;
} // namespace cellkeep::platform
namespace cellkeep::data {
class LevelsManager;
}

namespace cellkeep::app {

// Loads every data asset, template and scene of the asset folders and checks what the game expects
// of its content: each problem is one line naming the file and the field.
class DataCheck {
public:
    // The scenes one run built, kept for the next run over the same engine by a tool that changes a
    // file between runs (the fuzz target): a scene whose build read none of the files changed is not
    // built again, and a build that failed reports the same problem.
    class KeptScenes {
    public:
        KeptScenes();
        ~KeptScenes();
        // Drops every build that read relativePath (with the engine's AssetDatabase::Forget).
        void Forget(const std::string& relativePath);

    private:
        friend class DataCheck;
        struct Build {
            std::unique_ptr<platform::Scene> Staging; // null when the build failed
            std::string Problem;                      // its line when it failed
            std::set<std::string> Files;              // every file the build depended on
        };
        std::map<std::string, Build> builds;
    };

    // The problems found; empty when the content is sound. The engine's database keeps the parsed
    // files while the check runs (every file is read by several rules).
    static std::vector<std::string> Run(platform::Engine& engine, KeptScenes* kept = nullptr);
    // `cellkeep --check-data`: prints the problems; exit status 0 when there are none, 2 otherwise.
    static int Main(const LaunchOptions& options);

private:
    // One level scene's controller values that the level rules measure against.
    struct LevelSceneValues {
        std::string Scene; // the variant's scene name
        int32_t BaseMoney = 0;
        int32_t FirstTowerPrice = 0;
        int32_t BaseHealth = 0;
        float GridSize = 1.5f;
    };

    // What the rules share. Each rule reads it and appends its problems with Report.
    struct Content {
        explicit Content(platform::Engine& engine) : Engine(engine) {}

        platform::Engine& Engine;
        std::set<std::string> Scenes;              // every scene name under scenes/
        KeptScenes* Builds = nullptr;              // every scene built (or failed) by this run or kept
        std::string LevelList;                     // the level list's asset name (settings.json)
        data::LevelsManager* List = nullptr;       // the level list, once it loaded
        std::vector<LevelSceneValues> LevelScenes; // every variant of every location that loaded
        std::vector<std::string> Problems;         // in the order found, each line once

        // Adds a problem unless the same line was reported before (a broken file that many others
        // refer to fails each of their loads the same way).
        void Report(const std::string& line);
        // The file a relative asset path reads from (the last asset folder that has it), or the path.
        std::string FileOf(const std::string& relativePath) const;
        // The scene as CheckEverythingLoads built it; null when it did not build (reported there).
        const platform::Scene* Built(const std::string& scene) const;
        // "file: JSON path" of the place that sets field of the scene's component of that type: the
        // last setting in the scene file, else in its base scenes; the scene file when none sets it.
        std::string SceneFieldOrigin(const std::string& scene, const std::string& component,
                                     const std::string& field) const;

    private:
        std::set<std::string> reported;
        std::set<std::string> built; // the names this run built or took from the kept builds
        friend class DataCheck;
    };

    // --- Rules, in the order Run applies them (DataCheck*.cpp, one file per concern) ---
    // The settings file reads as the game reads it (every template with a physics layer needs its
    // layers); false when it does not, so the rules after it have nothing to check.
    static bool CheckSettings(Content& content);
    // Every data asset, template and scene loads by its own type.
    static void CheckEverythingLoads(Content& content);
    // The level list loads and names a location with scenes for every style it reaches; false when the
    // list cannot be read, so the rules after it have nothing to check.
    static bool CheckLevelList(Content& content);
    // Every level scene can be left and has a level controller with at most five base health; records
    // the values of each variant.
    static void CheckLevelScenes(Content& content);
    // Every level has waves that spawn enemies, a road that connects the bases as one path, enough base
    // enemies; every level scene has money for the first tower; the list has the tutorial level.
    static void CheckLevels(Content& content);
    // No two levels on boards of one size share more than MAX_SHARED_ROAD of their road cells, the
    // board's mirrors and turns counted: a level is not another one's road again, mirrored.
    static void CheckRoadVariety(Content& content);
    static constexpr double MAX_SHARED_ROAD = 0.6;
    // Each tower list holds towers of its own tier and every type that merges has a next tier.
    static void CheckTowerLists(Content& content);
    // The first cells the shop fills see the enemies' walk: on every level each of the first three
    // sees some of it within the tier-1 ranges, and over the campaign the first five see 3.5 s of the
    // base enemy's walk each on average (the mean over the tier-1 towers).
    static void CheckShopCells(Content& content);

    // --- Combat reach (DataCheck_Combat.cpp) ---
    // Where towers stand and what they fight: every enemy kind the levels and level scenes spawn (by
    // template name), and the heights above the road (world units) at which towers stand, each with
    // the first level scene that stands them there.
    struct CombatStage {
        std::map<std::string, const platform::Template*> Enemies;
        std::map<float, std::string> TowerHeights;
    };
    static CombatStage ReadCombatStage(Content& content);
    // Every tower's attack reaches every enemy kind: the two rules below.
    static void CheckCombatReach(Content& content);
    // Every enemy has a collider on "Unit" that spans the slow ray (at a tower's height) with a margin.
    static void CheckEnemiesSpanTheSlowRay(Content& content, const CombatStage& stage);
    // Every tower's range reaches down to the road, and every gun tower's projectile arrives.
    static void CheckTowersReachEveryEnemy(Content& content, const CombatStage& stage);

    // Every level is one the game can hold and finish: its enemies in all and the time its waves
    // take to spawn stay within MAX_LEVEL_ENEMIES and MAX_LEVEL_SPAWN_SECONDS (each part is bounded
    // when it loads; the whole level is measured here, without overflow).
    static void CheckLevelBounds(Content& content);
    static constexpr int64_t MAX_LEVEL_ENEMIES = 100000;
    // The longest level list the check measures (each level is measured on its own).
    static constexpr size_t MAX_LEVEL_LIST = 1000;
    static constexpr double MAX_LEVEL_SPAWN_SECONDS = 4 * 3600.0;
};

} // namespace cellkeep::app
