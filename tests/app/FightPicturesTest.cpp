// What the player sees of the fight, from the game's own pixels: the game's renderer draws a small board
// in a hidden window (offscreen video driver; skipped where no GLES context can be had), with the
// shipped towers and enemies that stand still and have no body of their own (so only the effect
// changes the picture). The slow tower's beam lies along the ray it cast, the tesla arc runs through the
// struck enemies in the order they were struck, and tier 1, 2 and 3 of every tower type differ in
// silhouette.
// Sections: the window and the board, picture helpers, the effects, the towers' silhouettes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <stb/stb_image_write.h>

#include "app/Renderer.h"
#include "combat/CombatEffects.h"
#include "combat/EnemyUnit.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "platform/core/Engine.h"
#include "platform/world/Camera.h"
#include "platform/world/NavSurface.h"
#include "support/TestAssets.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace cellkeep;

namespace {

// --- The window and the board ---

constexpr glm::ivec2 SIZE{320, 320};
const glm::quat IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);
const glm::vec3 TOWER_AT(0.0f, 0.7f, 0.0f);
// The goal lies far ahead (+Z): the enemy nearest it has the least path left.
const glm::vec3 GOAL(0.0f, 0.0f, 14.0f);

class Window {
public:
    explicit Window(app::Renderer::Antialias antialias = app::Renderer::Antialias::Auto) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        window = SDL_CreateWindow("test", 0, 0, SIZE.x, SIZE.y, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (context && SDL_GL_MakeCurrent(window, context) == 0) {
            renderer = std::make_unique<app::Renderer>();
            renderer->SetAntialias(antialias);
            ok = renderer->Init().empty();
        }
    }
    ~Window() {
        renderer.reset();
        if (context) {
            SDL_GL_DeleteContext(context);
        }
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Ok() const { return ok; }
    std::vector<uint8_t> Draw(platform::Engine& engine) {
        renderer->Draw(engine, SIZE);
        return app::Renderer::ReadPixels(SIZE);
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    // The GL driver keeps some of what it allocates (strings, tables of the libraries it loads) until the
    // process ends; that is not the game's to free. As in the window's other tests, leaks are not checked
    // while the window lives; memory errors still are.
    __lsan::ScopedDisabler driverAllocations;
#endif
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<app::Renderer> renderer;
    bool ok = false;
};

// The shipped game under a board of the test's: a camera looking down the +Z axis at a dark ground
// (from where the game's camera looks at the board, or nearer), one cell to place towers on, and
// enemies without a body that stand where they are put.
class Board {
public:
    explicit Board(bool near = false) {
        assets.Write("data/still.json", R"({"type": "UnitStats", "Speed": 0, "Hp": 100000})");
        assets.Write("templates/still.json", R"({"name": "Enemy", "components": [
            {"type": "EnemyUnit", "agent": {"object": ""}, "distanceToAddDamage": 0.01,
             "stats": {"asset": "data/still"}},
            {"type": "NavAgent", "Speed": 0, "UpdateRotation": false},
            {"type": "CapsuleCollider", "Layer": "Unit", "Radius": 0.35, "Height": 1.2, "Center": [0, 0.6, 0]}]})");
        assets.Write("scenes/board.json", R"({"objects": [
            {"name": "Camera", "position": )" +
                                              std::string(near ? "[0, 3.2, -2.6], \"rotation\": [42, 0, 0]"
                                                               : "[0, 9, -3.5], \"rotation\": [62, 0, 0]") +
                                              R"(,
             "components": [{"type": "Camera", "FieldOfView": 60}]},
            {"name": "Surface", "components": [{"type": "NavSurface"}]},
            {"name": "Ground", "components": [{"type": "NavWalkable", "Size": [30, 0.2, 30]},
              {"type": "MeshRenderer", "Mesh": "Plane", "Scale": [40, 1, 40], "Color": "#262b36",
               "CastShadow": false}]},
            {"name": "Cell", "components": [{"type": "GridElement"}]}]})");
        platform::EngineOptions options;
        options.AssetRoots = {CELLKEEP_SOURCE_ASSETS, assets.Folder().string()};
        options.ScreenSize = SIZE;
        engine = test::MakeGameEngine(options);
        EXPECT_FALSE(engine->LoadScene("board").has_value()) << engine->LastLoadError();
        EXPECT_TRUE(platform::NavSurface::Of(engine->GetScene())->Build());
    }
    platform::Engine& Engine() { return *engine; }
    platform::SceneObject& Tower(const std::string& name, glm::vec3 at = TOWER_AT) {
        platform::SceneObject& o =
            engine->GetScene().Create(engine->Assets().LoadTemplate(name), at, IDENTITY);
        auto* cell = engine->GetScene().Find("Cell")->GetComponent<combat::GridElement>();
        o.GetComponent<combat::Tower>()->SetPlaced(*cell, at + glm::vec3(0, 0, 10));
        return o;
    }
    combat::EnemyUnit& Enemy(glm::vec3 at) {
        auto* e = engine->GetScene()
                      .Create(engine->Assets().LoadTemplate("still"), at, IDENTITY)
                      .GetComponent<combat::EnemyUnit>();
        e->SetTarget(GOAL);
        return *e;
    }
    // The frame's picture point of a world point, in pixels from the lower left (ReadPixels' rows).
    glm::vec2 Pixel(const glm::vec3& world) {
        const platform::Camera* camera = platform::Camera::MainOf(engine->GetScene());
        const glm::vec4 clip = camera->ProjectionMatrix() * camera->ViewMatrix() * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return (ndc * 0.5f + 0.5f) * glm::vec2(SIZE);
    }

private:
    test::TestAssets assets;
    std::unique_ptr<platform::Engine> engine;
};

// --- Picture helpers ---

// With CELLKEEP_TEST_PICTURES set to a folder, a picture is written there as name.png, to look at.
void Keep(const std::string& name, const std::vector<uint8_t>& rgba) {
    if (const char* folder = std::getenv("CELLKEEP_TEST_PICTURES")) {
        const std::string path = std::string(folder) + "/" + name + ".png";
        stbi_flip_vertically_on_write(1);
        stbi_write_png(path.c_str(), SIZE.x, SIZE.y, 4, rgba.data(), SIZE.x * 4);
    }
}

// Pixels that differ between two pictures, by more than a faint blend.
std::vector<bool> Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<bool> changed(size_t(SIZE.x) * size_t(SIZE.y));
    for (size_t i = 0; i < changed.size(); ++i) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) {
            d += std::abs(int(a[i * 4 + c]) - int(b[i * 4 + c]));
        }
        changed[i] = d > 48;
    }
    return changed;
}

bool AnyWithin(const std::vector<bool>& mask, glm::vec2 p, float radius) {
    for (int y = int(p.y - radius); y <= int(p.y + radius); ++y) {
        for (int x = int(p.x - radius); x <= int(p.x + radius); ++x) {
            if (x >= 0 && y >= 0 && x < SIZE.x && y < SIZE.y && glm::distance(glm::vec2(x, y), p) <= radius &&
                mask[size_t(y) * size_t(SIZE.x) + size_t(x)]) {
                return true;
            }
        }
    }
    return false;
}

float DistanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    return glm::distance(p, a + t * ab);
}

// The changed pixels farther than reach from every segment of the path (pixels), leaving out those
// within spare of the points in spare (the tower's own head, which turns and glows as it strikes).
int StrayPixels(const std::vector<bool>& mask, const std::vector<glm::vec2>& path, float reach,
                const std::vector<glm::vec2>& spare, float spareRadius) {
    int stray = 0;
    for (int y = 0; y < SIZE.y; ++y) {
        for (int x = 0; x < SIZE.x; ++x) {
            if (!mask[size_t(y) * size_t(SIZE.x) + size_t(x)]) {
                continue;
            }
            const glm::vec2 p(x, y);
            float nearest = 1e9f;
            for (size_t s = 0; s + 1 < path.size(); ++s) {
                nearest = std::min(nearest, DistanceToSegment(p, path[s], path[s + 1]));
            }
            const bool spared = std::any_of(spare.begin(), spare.end(),
                                            [&](glm::vec2 q) { return glm::distance(p, q) <= spareRadius; });
            stray += nearest > reach && !spared;
        }
    }
    return stray;
}

// Points along the tower standing at TOWER_AT, from its foot to above its head, in pixels.
std::vector<glm::vec2> TowerPixels(Board& board) {
    std::vector<glm::vec2> points;
    for (float y = 0.0f; y <= 1.6f; y += 0.4f) {
        points.push_back(board.Pixel(TOWER_AT + glm::vec3(0.0f, y, 0.0f)));
    }
    return points;
}

// Runs fixed steps, drawing each, until the effect records hold something (ready), and returns the
// pictures of that frame and of the one before.
template <class F>
bool DrawUntil(Window& window, Board& board, F ready, std::vector<uint8_t>& before,
               std::vector<uint8_t>& after) {
    before = window.Draw(board.Engine());
    for (int i = 0; i < 200; ++i) {
        board.Engine().Frame(platform::GameClock::FIXED_STEP);
        after = window.Draw(board.Engine());
        if (ready()) {
            return true;
        }
        before = after;
    }
    return false;
}

// --- The world's edges ---

// Pixels whose colour differs from a neighbour's (right or above) by more than a faint blend.
std::vector<bool> Edges(const std::vector<uint8_t>& rgba) {
    std::vector<bool> edges(size_t(SIZE.x) * size_t(SIZE.y));
    const auto step = [&](size_t a, size_t b) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) {
            d += std::abs(int(rgba[a * 4 + c]) - int(rgba[b * 4 + c]));
        }
        return d > 48;
    };
    for (size_t y = 0; y + 1 < size_t(SIZE.y); ++y) {
        for (size_t x = 0; x + 1 < size_t(SIZE.x); ++x) {
            const size_t i = y * size_t(SIZE.x) + x;
            if (step(i, i + 1) || step(i, i + size_t(SIZE.x))) {
                edges[i] = edges[i + 1] = edges[i + size_t(SIZE.x)] = true;
            }
        }
    }
    return edges;
}

TEST(FightPictures, SmoothingChangesTheWorldOnlyAlongItsEdges) {
    std::vector<uint8_t> sharp;
    for (const auto mode : {app::Renderer::Antialias::Off, app::Renderer::Antialias::Multisample,
                            app::Renderer::Antialias::Filter}) {
        Window window(mode);
        if (!window.Ok()) {
            GTEST_SKIP() << "no GLES 3 context here";
        }
        Board board(true);
        board.Tower("towers/white_3");
        board.Enemy({0.6f, 0.0f, 2.0f});
        board.Engine().Frame(platform::GameClock::FIXED_STEP);
        const std::vector<uint8_t> picture = window.Draw(board.Engine());
        Keep("edges_" + std::to_string(int(mode)), picture);
        if (mode == app::Renderer::Antialias::Off) {
            sharp = picture;
            continue;
        }
        // Every pixel that changed lies on or beside an edge of the sharp picture, and a good share of
        // the edge pixels changed (blended between the two sides).
        const std::vector<bool> edges = Edges(sharp), changed = Changed(sharp, picture);
        int edgeCount = 0, blended = 0, away = 0;
        for (int y = 0; y < SIZE.y; ++y) {
            for (int x = 0; x < SIZE.x; ++x) {
                const size_t i = size_t(y) * size_t(SIZE.x) + size_t(x);
                edgeCount += edges[i];
                int d = 0;
                for (size_t c = 0; c < 3; ++c) {
                    d += std::abs(int(sharp[i * 4 + c]) - int(picture[i * 4 + c]));
                }
                blended += edges[i] && d > 6;
                away += changed[i] && !AnyWithin(edges, glm::vec2(x, y), 1.5f);
            }
        }
        ASSERT_GT(edgeCount, 200) << "the board shows shapes with edges";
        EXPECT_GT(blended, edgeCount / 10) << "mode " << int(mode) << ": edges left as they were";
        EXPECT_LE(away, 2) << "mode " << int(mode) << ": pixels changed away from any edge";
    }
}

// --- The effects ---

TEST(FightPictures, TheSlowBeamLiesAlongTheRayTheTowerCast) {
    Window window;
    if (!window.Ok()) {
        GTEST_SKIP() << "no GLES 3 context here";
    }
    Board board;
    board.Tower("towers/blue_1");
    combat::EnemyUnit& target = board.Enemy({1.0f, 0.0f, 2.4f});
    combat::EnemyUnit& behind = board.Enemy({1.25f, 0.0f, 3.0f}); // on the same ray, farther out
    const auto& effects = combat::Effects(board.Engine());
    std::vector<uint8_t> before, after;
    ASSERT_TRUE(DrawUntil(
        window, board, [&] { return !effects.Beams().empty(); }, before, after));

    // The record is the ray: from the tower, level, toward the target, as far as the tower's range;
    // both enemies on it were slowed.
    const combat::CombatEffects::Beam beam = effects.Beams().back();
    const glm::vec2 direction = glm::normalize(glm::vec2(1.0f, 2.4f));
    EXPECT_NEAR(beam.From.x, 0.0f, 1e-4f);
    EXPECT_NEAR(beam.From.z, 0.0f, 1e-4f);
    EXPECT_NEAR(beam.To.y, beam.From.y, 1e-4f);
    EXPECT_NEAR(glm::distance(beam.From, beam.To), 3.4f, 1e-3f);
    EXPECT_NEAR(glm::dot(glm::normalize(glm::vec2(beam.To.x, beam.To.z)), direction), 1.0f, 1e-4f);
    const double now = board.Engine().GetClock().Time();
    EXPECT_GT(target.SlowedUntil(), now);
    EXPECT_GT(behind.SlowedUntil(), now);

    Keep("slow_beam", after);
    // The picture: the beam shows all along the ray (out of the tower's body), and nowhere else but at
    // the tower's head.
    const std::vector<bool> changed = Changed(before, after);
    const glm::vec2 from = board.Pixel(beam.From), to = board.Pixel(beam.To);
    ASSERT_GT(glm::distance(from, to), 60.0f) << "the ray should cross a good part of the picture";
    for (float t = 0.2f; t <= 0.96f; t += 0.05f) {
        EXPECT_TRUE(AnyWithin(changed, glm::mix(from, to, t), 3.0f)) << "no beam at " << t << " of the ray";
    }
    EXPECT_EQ(StrayPixels(changed, {from, to}, 12.0f, TowerPixels(board), 22.0f), 0);
}

TEST(FightPictures, TheTeslaArcHopsThroughTheStruckEnemiesInStrikeOrder) {
    Window window;
    if (!window.Ok()) {
        GTEST_SKIP() << "no GLES 3 context here";
    }
    Board board;
    board.Tower("towers/white_3");
    // The first target has the least path left (the largest z in range); from each struck enemy the
    // chain jumps ahead (+Z) to the one nearest the tower: first, then right, then back left.
    const std::vector<glm::vec3> struck = {{0.0f, 0.0f, 1.6f}, {1.5f, 0.0f, 2.0f}, {0.0f, 0.0f, 3.8f}};
    for (auto it = struck.rbegin(); it != struck.rend(); ++it) {
        board.Enemy(*it);
    }
    const auto& effects = combat::Effects(board.Engine());
    std::vector<uint8_t> before, after;
    ASSERT_TRUE(DrawUntil(
        window, board, [&] { return !effects.Chains().empty(); }, before, after));

    const combat::CombatEffects::Chain chain = effects.Chains().back();
    ASSERT_EQ(chain.Points.size(), struck.size() + 1);
    for (size_t i = 0; i < struck.size(); ++i) {
        const glm::vec3 p = chain.Points[i + 1];
        EXPECT_NEAR(glm::distance(glm::vec2(p.x, p.z), glm::vec2(struck[i].x, struck[i].z)), 0.0f, 1e-3f)
            << "strike " << i;
    }

    Keep("tesla_arc", after);
    const std::vector<bool> changed = Changed(before, after);
    std::vector<glm::vec2> path;
    for (const glm::vec3& p : chain.Points) {
        path.push_back(board.Pixel(p));
    }
    // Every hop shows along its whole length (the arc's jags stray a little from the straight line).
    for (size_t s = 0; s + 1 < path.size(); ++s) {
        for (float t = 0.1f; t <= 0.91f; t += 0.1f) {
            EXPECT_TRUE(AnyWithin(changed, glm::mix(path[s], path[s + 1], t), 8.0f))
                << "no arc at " << t << " of hop " << s;
        }
    }
    // And nothing is drawn away from the path: a hop in another order would be.
    EXPECT_EQ(StrayPixels(changed, path, 16.0f, TowerPixels(board), 22.0f), 0);
}

// --- The towers' silhouettes ---

// Where the tower covers the empty board in its picture.
std::vector<bool> Silhouette(Window& window, const std::string& name, const std::vector<uint8_t>& empty) {
    Board board;
    platform::SceneObject& tower = board.Tower(name);
    board.Engine().Frame(platform::GameClock::FIXED_STEP);
    std::vector<uint8_t> picture = window.Draw(board.Engine());
    const std::string shortName = name.substr(name.find('/') + 1);
    Keep(shortName, picture);
    if (std::getenv("CELLKEEP_TEST_PICTURES")) {
        Board near(true);
        near.Tower(name);
        near.Engine().Frame(platform::GameClock::FIXED_STEP);
        Keep(shortName + "_near", window.Draw(near.Engine()));
    }
    board.Engine().GetScene().Remove(tower);
    return Changed(empty, picture);
}

TEST(FightPictures, EveryTowerTypeGrowsAndChangesItsSilhouetteWithEachTier) {
    Window window;
    if (!window.Ok()) {
        GTEST_SKIP() << "no GLES 3 context here";
    }
    Board emptyBoard;
    emptyBoard.Engine().Frame(platform::GameClock::FIXED_STEP);
    const std::vector<uint8_t> empty = window.Draw(emptyBoard.Engine());
    for (const char* type : {"red", "green", "dark", "blue", "white"}) {
        std::vector<std::vector<bool>> tiers;
        std::vector<int> areas;
        for (int tier = 1; tier <= 3; ++tier) {
            tiers.push_back(
                Silhouette(window, "towers/" + std::string(type) + "_" + std::to_string(tier), empty));
            areas.push_back(int(std::count(tiers.back().begin(), tiers.back().end(), true)));
        }
        for (size_t a = 0; a < tiers.size(); ++a) {
            for (size_t b = a + 1; b < tiers.size(); ++b) {
                int either = 0, one = 0;
                for (size_t i = 0; i < tiers[a].size(); ++i) {
                    either += tiers[a][i] || tiers[b][i];
                    one += tiers[a][i] != tiers[b][i];
                }
                // At arm's length: a fifth of the two outlines' pixels belong to one of them only.
                EXPECT_GT(double(one) / double(std::max(either, 1)), 0.2)
                    << type << " tiers " << a + 1 << " and " << b + 1 << " look alike";
            }
        }
        // Each tier stands larger on the screen than the one below.
        EXPECT_GT(areas[1], areas[0] * 11 / 10) << type;
        EXPECT_GT(areas[2], areas[1] * 11 / 10) << type;
    }
}

TEST(FightPictures, EveryEnemyKindHasABodyOfItsOwnAndTheBossTowersOverThem) {
    Window window;
    if (!window.Ok()) {
        GTEST_SKIP() << "no GLES 3 context here";
    }
    Board emptyBoard(true);
    emptyBoard.Engine().Frame(platform::GameClock::FIXED_STEP);
    const std::vector<uint8_t> empty = window.Draw(emptyBoard.Engine());
    const std::vector<std::string> kinds = {"basic", "fast", "tough", "armored", "swarm", "boss"};
    std::vector<std::vector<bool>> shapes;
    std::vector<int> areas;
    for (const std::string& kind : kinds) {
        Board board(true);
        const platform::Template& enemy = board.Engine().Assets().LoadTemplate("enemies/" + kind);
        // Turned toward the camera, as enemies walking to the player's base are.
        board.Engine().GetScene().Create(enemy, {0.0f, 0.0f, 1.0f}, glm::quat(0.0f, 0.0f, 1.0f, 0.0f));
        board.Engine().Frame(platform::GameClock::FIXED_STEP);
        const std::vector<uint8_t> picture = window.Draw(board.Engine());
        Keep("enemy_" + kind, picture);
        shapes.push_back(Changed(empty, picture));
        areas.push_back(int(std::count(shapes.back().begin(), shapes.back().end(), true)));
    }
    for (size_t a = 0; a < kinds.size(); ++a) {
        for (size_t b = a + 1; b < kinds.size(); ++b) {
            int either = 0, one = 0;
            for (size_t i = 0; i < shapes[a].size(); ++i) {
                either += shapes[a][i] || shapes[b][i];
                one += shapes[a][i] != shapes[b][i];
            }
            EXPECT_GT(double(one) / double(std::max(either, 1)), 0.25) << kinds[a] << " and " << kinds[b];
        }
    }
    const int largest = *std::max_element(areas.begin(), areas.end() - 1);
    EXPECT_GT(areas.back(), 2 * largest) << "the boss should stand out by size";
}

} // namespace
