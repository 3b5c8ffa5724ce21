// The board reads at a glance, for colour-blind players too: in every location the road stands out
// from the cells, and every tower's body from every cell, by a luminance contrast ratio of at least
// 1.5 (WCAG relative luminance of the sRGB colours), both as the colours are and as a player with
// deuteranopia sees them (Machado, Oliveira and Fernandes 2009, severity 1, applied to linear RGB).
// The colours come from the scene data: each level scene's cell and road templates, the catalogue's
// towers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "data/TowersManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/graphics/MeshRenderer.h"
#include "support/TestAssets.h"

using namespace cellkeep;
using platform::Color;

namespace {

constexpr double LEAST_CONTRAST = 1.5;
// Meshes at least this emissive glow rather than take the light.
constexpr float GLOWING = 0.3f;

double Linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of a colour given in sRGB, optionally as seen with deuteranopia.
double Luminance(const Color& c, bool deuteranopia) {
    double r = Linear(c.R), g = Linear(c.G), b = Linear(c.B);
    if (deuteranopia) {
        const double m[3][3] = {
            {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
        const double sr = m[0][0] * r + m[0][1] * g + m[0][2] * b;
        const double sg = m[1][0] * r + m[1][1] * g + m[1][2] * b;
        const double sb = m[2][0] * r + m[2][1] * g + m[2][2] * b;
        r = std::clamp(sr, 0.0, 1.0), g = std::clamp(sg, 0.0, 1.0), b = std::clamp(sb, 0.0, 1.0);
    }
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

double Contrast(const Color& a, const Color& b, bool deuteranopia) {
    const double la = Luminance(a, deuteranopia), lb = Luminance(b, deuteranopia);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Hex(const Color& c) {
    char s[16];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", int(std::lround(c.R * 255)), int(std::lround(c.G * 255)),
                  int(std::lround(c.B * 255)));
    return s;
}

// The colours of the opaque meshes of an object and its children (with litOnly, of those lit by the
// sun: a part that glows, a tower's crystal or orb, reads by its own light).
void MeshColours(const platform::SceneObject& object, std::vector<Color>& out, bool litOnly = false) {
    for (const auto& component : object.Components()) {
        const auto* mesh = dynamic_cast<const platform::MeshRenderer*>(component.get());
        if (mesh && mesh->Tint.A >= 1.0f && !(litOnly && mesh->Emission >= GLOWING)) {
            out.push_back(mesh->Tint);
        }
    }
    for (const platform::SceneObject* child : object.GetTransform().Children()) {
        MeshColours(*child, out, litOnly);
    }
}

std::vector<Color> TemplateColours(const platform::TemplateRef& t) {
    std::vector<Color> colours;
    if (t) {
        MeshColours(*t->Root, colours);
    }
    return colours;
}

// A tower's body: the lit meshes of its Body and Head, not its tier marks (they sit on the body), its
// glowing parts nor its translucent range zone.
std::vector<Color> TowerBodyColours(const platform::TemplateRef& t) {
    std::vector<Color> colours;
    for (const platform::SceneObject* child : t->Root->GetTransform().Children()) {
        if (child->Name() == "Body" || child->Name() == "Head") {
            MeshColours(*child, colours, true);
        }
    }
    return colours;
}

struct Location {
    std::string Scene;
    std::vector<Color> Cells, Road;
    std::map<std::string, std::vector<Color>> Towers;
};

// Every level scene the level list can choose, with its board's colours.
std::vector<Location> ShippedLocations() {
    platform::EngineOptions options;
    options.AssetRoots = {CELLKEEP_SOURCE_ASSETS};
    auto made = test::MakeGameEngine(options);
    platform::Engine& engine = *made;
    auto& levels = engine.Assets().Load<data::LevelsManager>("data/levels");
    std::set<std::string> seen;
    std::vector<Location> out;
    const int32_t numbers = int32_t(levels.Levels.size()) * data::LevelsManager::STYLE_COUNT;
    for (int32_t n = 1; n <= numbers; ++n) {
        const auto scene = levels.ChooseLevel(n);
        if (!scene || !seen.insert(*scene).second) {
            continue;
        }
        data::SaveDataManager::SetLevel(n);
        const auto error = engine.LoadScene(*scene);
        EXPECT_FALSE(error) << *error;
        auto* level = engine.GetScene().FindFirst<level::LevelController>();
        if (!level) {
            ADD_FAILURE() << *scene << ": no level controller";
            continue;
        }
        Location l{*scene, {}, TemplateColours(level->roadTemplate), {}};
        for (const auto* cell : {&level->gridTemplate, &level->secondGridTemplate}) {
            const auto colours = TemplateColours(*cell);
            l.Cells.insert(l.Cells.end(), colours.begin(), colours.end());
        }
        const data::TowersManager& catalogue = *level->towersManager;
        for (const auto* list : {&catalogue.tier1Tower, &catalogue.tier2Tower, &catalogue.tier3Tower}) {
            for (const auto& tower : *list) {
                l.Towers[tower->Name] = TowerBodyColours(tower);
            }
        }
        out.push_back(std::move(l));
    }
    return out;
}

TEST(BoardContrast, TheRatioFollowsTheStandardAndTheSimulationDimsRedAgainstGreen) {
    // Black on white is 21:1; a colour against itself 1:1.
    EXPECT_NEAR(Contrast({0, 0, 0, 1}, {1, 1, 1, 1}, false), 21.0, 1e-9);
    EXPECT_NEAR(Contrast({0.5f, 0.2f, 0.7f, 1}, {0.5f, 0.2f, 0.7f, 1}, true), 1.0, 1e-9);
    // Greys are untouched by the simulation (its rows sum to 1).
    EXPECT_NEAR(Luminance({0.5f, 0.5f, 0.5f, 1}, true), Luminance({0.5f, 0.5f, 0.5f, 1}, false), 1e-3);
    // A red and a green of clear plain contrast come much closer for a deuteranope.
    const Color red{0.9f, 0.1f, 0.1f, 1}, green{0.1f, 0.6f, 0.1f, 1};
    EXPECT_LT(Contrast(red, green, true), Contrast(red, green, false));
}

TEST(BoardContrast, RoadAgainstCellsAndEveryTowerAgainstEveryCellInEveryLocation) {
    const std::vector<Location> locations = ShippedLocations();
    std::set<std::string> styles;
    for (const Location& l : locations) {
        styles.insert(l.Scene.substr(0, l.Scene.find('_')));
    }
    EXPECT_EQ(styles.size(), size_t(data::LevelsManager::STYLE_COUNT)) << "every location is checked";
    for (const Location& l : locations) {
        SCOPED_TRACE(l.Scene);
        ASSERT_FALSE(l.Cells.empty());
        ASSERT_FALSE(l.Road.empty());
        ASSERT_FALSE(l.Towers.empty());
        for (bool deuteranopia : {false, true}) {
            const char* seen = deuteranopia ? " (deuteranopia)" : "";
            for (const Color& cell : l.Cells) {
                for (const Color& road : l.Road) {
                    EXPECT_GE(Contrast(road, cell, deuteranopia), LEAST_CONTRAST)
                        << "road " << Hex(road) << " on cell " << Hex(cell) << seen;
                }
                for (const auto& [tower, body] : l.Towers) {
                    for (const Color& part : body) {
                        EXPECT_GE(Contrast(part, cell, deuteranopia), LEAST_CONTRAST)
                            << tower << " " << Hex(part) << " on cell " << Hex(cell) << seen;
                    }
                }
            }
        }
    }
}

} // namespace
