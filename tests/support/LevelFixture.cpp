/*
 * Builds a small playable level out of JSON assets, starts an engine on it and steps frames until
 * the level controller reaches a wanted state. Load writes the assets, picks the scene through the
 * levels list and loads it; Level and RunUntilState use the engine it leaves behind, so it has to
 * come first. The scene names fake views as components, and what the controller asks of them ends
 * up in two file-wide lists. Those lists outlive a fixture and are emptied by the next Load.
 */
#include "support/LevelFixture.h"

#include "data/LevelsManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/widgets/Text.h"

namespace cellkeep::test {

namespace {

// File-wide because the engine creates the views from the scene's JSON, so the fixture has no view
// object of its own to ask.
std::vector<std::string> viewCalls;
std::vector<std::string> countdownTexts;

// Records what the level controller asks of the interface.
class FakeLevelView : public level::LevelView {
    CELLKEEP_REFLECTED(FakeLevelView);

public:
    // Set from the "countdown" entry of the View object in the scene, through the field registered
    // below.
    platform::Ref<platform::Text> countdown;
    platform::Text* PrePlayTimerText() override { return countdown.Get(); }
    void ShowTipBuy() override { Record("ShowTipBuy"); }
    void HideTipBuy() override { Record("HideTipBuy"); }
    void SetFinishScore(int32_t score, int32_t money) override {
        Record("SetFinishScore " + std::to_string(score) + " " + std::to_string(money));
    }
    void HideNextLevelButton() override { Record("HideNextLevelButton"); }
    void StartWaveButtonActive() override { Record("StartWaveButtonActive"); }
    void OnFrame() override {
        // Only a visible label counts, and only a text that differs from the last one: frames
        // showing 3, 3, 2 add "3" and "2".
        if (auto* label = countdown.Get(); label && label->Object().IsShownInHierarchy()) {
            if (countdownTexts.empty() || countdownTexts.back() != label->GetText()) {
                countdownTexts.push_back(label->GetText());
            }
        }
    }

private:
    // Repeats of the tip calls are collapsed: the controller asks every frame.
    void Record(const std::string& call) {
        // Only neighbouring repeats collapse: show, show, hide, show is kept as show, hide, show.
        // SetFinishScore is kept each time, so a level scored twice shows up as two entries.
        if (viewCalls.empty() || viewCalls.back() != call || call.rfind("SetFinishScore", 0) == 0) {
            viewCalls.push_back(call);
        }
    }
};

// Writes to the same list as the level view but without collapsing, so the order across views is
// kept and repeated calls stay visible.
class FakeTutorialView : public level::TutorialView {
    CELLKEEP_REFLECTED(FakeTutorialView);

public:
    void ShowTutorial() override { viewCalls.push_back("ShowTutorial"); }
    void ShowExitTutorial() override { viewCalls.push_back("ShowExitTutorial"); }
};

class FakeBossWarning : public level::BossWarningView {
    CELLKEEP_REFLECTED(FakeBossWarning);

public:
    void ShowAnimation() override { viewCalls.push_back("ShowAnimation"); }
};

// The names defined here are the ones the scene uses as component types, so renaming a class means
// changing the scene text too.
CELLKEEP_DEFINE_COMPONENT(FakeLevelView, level::LevelView) {
    type.Field("countdown", &FakeLevelView::countdown);
}
CELLKEEP_DEFINE_COMPONENT(FakeTutorialView, level::TutorialView) {}
CELLKEEP_DEFINE_COMPONENT(FakeBossWarning, level::BossWarningView) {}

} // namespace

// Load writes this many level files, numbered from 1.
LevelFixture::LevelFixture(int levels) : levels(levels) {}

// Hands out the list itself, not a copy. The next Load empties it, so a test comparing two runs
// has to copy the first one.
std::vector<std::string>& LevelFixture::ViewCalls() {
    return viewCalls;
}
std::vector<std::string>& LevelFixture::CountdownTexts() {
    return countdownTexts;
}

// The text members (EnemyFields, WavesJson, ListFields, ControllerFields, SceneObjects) are pasted
// into the JSON here, so they have to be set before the call. The optional ones get their joining
// comma here and must not bring one at either end. Throws when the level has no scene or the scene
// does not load.
platform::Engine& LevelFixture::Load(int number) {
    viewCalls.clear();
    countdownTexts.clear();
    // The colliders and layer masks written below refer to these names, so a new layer has to be
    // added here as well.
    Assets.Write("settings.json", R"({"layers": ["Default", "Unit", "Tower", "Cell", "DragSurface"]})");
    Assets.Write("data/store.json", R"({"type": "LevelStoreManager", "basePercentLuck": 0.25,
        "luckUpgradePerLevel": 0.05, "damageUpgradePerLevel": 0.1, "incomeUpgradePerLevel": 2})");
    Assets.Write("data/stats.json", R"({"type": "UnitStats", "Speed": 2, "Hp": 30})");
    Assets.Write("templates/enemy.json", R"({"name": "Enemy", "components": [
        {"type": "EnemyUnit", "agent": {"object": ""}, "distanceToAddDamage": 0.3,
         "levelStoreManager": {"asset": "data/store"}, "stats": {"asset": "data/stats"})" +
                                             (EnemyFields.empty() ? "" : ", " + EnemyFields) + R"(},
        {"type": "NavAgent"}, {"type": "CapsuleCollider", "Layer": "Unit", "Radius": 0.3, "Height": 1.2}]})");
    Assets.Write("data/boss_stats.json", R"({"type": "UnitStats", "Speed": 2, "Hp": 30, "IsBoss": true})");
    // Differs from the enemy in its name and its stats, which set IsBoss. EnemyFields is not
    // pasted in here, so it changes ordinary enemies only.
    Assets.Write("templates/boss.json", R"({"name": "Boss", "components": [
        {"type": "EnemyUnit", "agent": {"object": ""}, "distanceToAddDamage": 0.3,
         "levelStoreManager": {"asset": "data/store"}, "stats": {"asset": "data/boss_stats"}},
        {"type": "NavAgent"}, {"type": "CapsuleCollider", "Layer": "Unit", "Radius": 0.3, "Height": 1.2}]})");
    // Cells light a highlight as the game's do: white while under a dragged tower, green while a merge
    // candidate.
    const std::string cellLooks = R"({"type": "GridElement", "HoverColor": "#ffffff", "MergeColor": "#00ff00",
        "HoverFill": 0.45, "MergeFill": 0.3}, {"type": "Highlight"})";
    // Both cell templates have the same components and differ only in name, which lets a test tell
    // which one was placed.
    Assets.Write("templates/cell.json", R"({"name": "Cell", "components": [)" + cellLooks + R"(,
        {"type": "BoxCollider", "Layer": "Cell", "Size": [1.5, 0.2, 1.5]}]})");
    Assets.Write("templates/cell2.json", R"({"name": "Cell2", "components": [)" + cellLooks + R"(,
        {"type": "BoxCollider", "Layer": "Cell", "Size": [1.5, 0.2, 1.5]}]})");
    // Road and base tiles are walkable and cells are not. Their size of 1.5 equals the gridSize
    // given to the controller.
    Assets.Write("templates/road.json", R"({"name": "Road", "components": [{"type": "GridElement"},
        {"type": "NavWalkable", "Size": [1.5, 0.2, 1.5]}]})");
    Assets.Write("templates/base.json", R"({"name": "Base", "components": [{"type": "PlayerBase"},
        {"type": "NavWalkable", "Size": [1.5, 0.2, 1.5]}]})");
    for (const char* kind : {"red_1", "red_2", "red_3", "blue_1", "blue_2"}) {
        const std::string name(kind);
        // The name carries both values: "red_3" splits at the underscore into type "Red" and tier
        // 3. Any other prefix than "red" becomes "Blue".
        const std::string type = name.substr(0, name.find('_')) == "red" ? "Red" : "Blue";
        Assets.Write("data/" + name + ".json", R"({"type": "TowerData", "Type": ")" + type +
                                                   R"(", "Tier": )" + name.substr(name.find('_') + 1) + "}");
        Assets.Write("templates/" + name + ".json", R"({"name": ")" + name + R"(", "components": [
            {"type": "Tower", "towerData": {"asset": "data/)" +
                                                        name + R"("}, "towerHead": {"object": "Head"},
             "radiusZoneObject": {"object": "Zone"}, "radius": 3},
            {"type": "BoxCollider", "Layer": "Tower", "Size": [1, 1, 1]}],
            "children": [{"name": "Head"}, {"name": "Zone", "shown": false}]})");
    }
    // Each template named here has to come from the loop above. It makes no blue_3, so tier 3
    // offers red alone.
    Assets.Write("data/towers.json", R"({"type": "TowersManager", "maxTier": 3,
        "tutorialTowers": [{"template": "red_1"}, {"template": "red_1"}],
        "tier1Tower": [{"template": "red_1"}, {"template": "blue_1"}],
        "tier2Tower": [{"template": "red_2"}, {"template": "blue_2"}], "tier3Tower": [{"template": "red_3"}]})");
    std::string list;
    // All levels share one board and the same waves and differ only in Number. The road fills X 1
    // from Y 0 to 3, with the enemy base at Y -1 and the player base at Y 4, which makes one
    // straight line.
    for (int i = 1; i <= levels; ++i) {
        Assets.Write("data/level_" + std::to_string(i) + ".json", R"({"type": "LevelData", "Number": )" +
                                                                      std::to_string(i) +
                                                                      R"(, "GridX": 6, "GridY": 4,
            "EnemyBase": [1, -1], "PlayerBase": [1, 4],
            "RoadGame": [{"X": 1, "Y": 0}, {"X": 1, "Y": 1}, {"X": 1, "Y": 2}, {"X": 1, "Y": 3}],
            "Waves": )" + WavesJson + "}");
        // The comma goes before each entry but the first, so the joined text is a valid JSON array
        // for any count, including none.
        list += std::string(i > 1 ? "," : "") + R"({"asset": "data/level_)" + std::to_string(i) + R"("})";
    }
    // Each location offers the single variant "level", so whichever one a level number leads to,
    // the scene written below is used.
    Assets.Write("data/levels.json", R"({"type": "LevelsManager", "ChangeLocationLevels": 1, )" +
                                         (ListFields.empty() ? "" : ListFields + ", ") + R"("Levels": [)" +
                                         list +
                                         R"(], "Locations": [{"Style": "Beach", "Variants": ["level"]},
        {"Style": "Forest", "Variants": ["level"]}, {"Style": "Lava", "Variants": ["level"]},
        {"Style": "Twilight", "Variants": ["level"]}, {"Style": "Gray", "Variants": ["level"]}]})");
    // View carries all three fakes, and the controller's three view references point to it. Its
    // countdown label starts hidden, so no text is recorded until something shows it.
    // ControllerFields adds fields to the controller, while SceneObjects adds whole objects after
    // it.
    Assets.Write("scenes/level.json", R"({"objects": [
        {"name": "Camera", "position": [0, 12, -8], "rotation": [60, 0, 0], "components": [{"type": "Camera"}]},
        {"name": "Navigation", "components": [{"type": "NavSurface"}]},
        {"name": "Board"},
        {"name": "DragSurface", "position": [0, -0.01, 0],
         "components": [{"type": "BoxCollider", "Layer": "DragSurface", "Size": [60, 0.02, 60]}]},
        {"name": "View", "components": [{"type": "FakeLevelView", "countdown": {"object": "View/Countdown"}},
                                        {"type": "FakeTutorialView"}, {"type": "FakeBossWarning"}],
         "children": [{"name": "Countdown", "shown": false, "components": [{"type": "Text"}]}]},
        {"name": "Level", "components": [{"type": "LevelController",
            "levelsManager": {"asset": "data/levels"}, "levelStoreManager": {"asset": "data/store"},
            "levelUIController": {"object": "View"}, "tutorialController": {"object": "View"},
            "bossWarningAnimation": {"object": "View"},
            "gridContainer": {"object": "Board"}, "gridTemplate": {"template": "cell"},
            "secondGridTemplate": {"template": "cell2"}, "roadTemplate": {"template": "road"},
            "playerBaseTemplate": {"template": "base"}, "enemyBaseTemplate": {"template": "base"},
            "navigationSurface": {"object": "Navigation"}, "gridSize": 1.5,
            "baseHealth": 5, "baseMoney": 0, "addMoneyPerSecond": 5, "firstTowerPrice": 10,
            "addNextTowerPrice": 5, "finishMoneyPerStar": 10, "lastTutorialLevelNumber": 0,
            "towersManager": {"asset": "data/towers"}, "towerLayerMask": ["Tower"],
            "dragLayerMask": ["DragSurface"])" +
                                          (ControllerFields.empty() ? "" : ", " + ControllerFields) +
                                          R"(}]})" + (SceneObjects.empty() ? "" : ", " + SceneObjects) +
                                          "]}");
    engine = Assets.MakeEngine(7);
    // This is the asset the controller also names as its levelsManager. The level is chosen before
    // the scene is loaded, because the choice yields the scene to load.
    auto& list_ = engine->Assets().Load<data::LevelsManager>("data/levels");
    auto scene = list_.ChooseLevel(number);
    if (!scene) {
        throw std::runtime_error("fixture: no scene for the level");
    }
    // A returned value is an error text. Throwing it stops the test here, with the reason, and not
    // later in Level.
    if (auto error = engine->LoadScene(*scene)) {
        throw std::runtime_error("fixture: " + *error);
    }
    return *engine;
}

// Dereferences the search result unchecked, so it needs a loaded scene that holds a controller.
level::LevelController& LevelFixture::Level() {
    return *engine->GetScene().FindFirst<level::LevelController>();
}

// Compares the state by its enum name and measures seconds on the engine's clock, not in real
// time. Returns false when the time runs out first.
bool LevelFixture::RunUntilState(const std::string& state, double seconds) {
    const double end = engine->GetClock().Time() + seconds;
    while (engine->GetClock().Time() < end) {
        // Checked before stepping, so a state that already holds returns at once without running a
        // frame. No current state counts as no match.
        auto current = Level().Fsm().Current();
        if (current && platform::EnumName(*current) == state) {
            return true;
        }
        engine->Frame(1.0 / 60.0);
    }
    // The last frame may have reached the state just as the time ran out. With seconds at 0 this
    // is the only check.
    auto current = Level().Fsm().Current();
    return current && platform::EnumName(*current) == state;
}

} // namespace cellkeep::test
