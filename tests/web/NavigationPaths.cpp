// Prints the paths of a navigation surface built from levels' roads, as JSON, so that the native
// backend (RecastNavigationSurface) and the web one (WebNavigationSurface, run under node) can be
// compared: compare_navigation_paths.py runs both builds of this program on the same levels.
//   navigation_paths LEVEL.json...
// Each level's road cells and both bases become the board boxes the level lays out (1.5-unit cells,
// tops at y = 0.1). Exit status 2 on an unreadable level.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#ifdef __EMSCRIPTEN__
#include "platform/world/WebNavigationSurface.h"
using Surface = cellkeep::platform::WebNavigationSurface;
#else
#include "platform/world/RecastNavigationSurface.h"
using Surface = cellkeep::platform::RecastNavigationSurface;
#endif

namespace {

using cellkeep::platform::NavBuildInput;
using cellkeep::platform::NavPath;
using cellkeep::platform::NavPathStatus;
using Json = nlohmann::ordered_json;

constexpr float Cell = 1.5f;
constexpr float Top = 0.1f;

glm::vec3 Center(glm::ivec2 cell) {
    return {Cell * float(cell.x), 0.0f, -Cell * float(cell.y)};
}

Json Vec(const glm::vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

const char* StatusName(NavPathStatus status) {
    switch (status) {
    case NavPathStatus::Complete:
        return "Complete";
    case NavPathStatus::Partial:
        return "Partial";
    case NavPathStatus::Invalid:
        break;
    }
    return "Invalid";
}

Json Level(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("cannot read " + file);
    }
    const Json level = Json::parse(in);
    std::vector<glm::ivec2> road;
    for (const Json& cell : level.at("RoadGame")) {
        road.emplace_back(cell.at("X").get<int>(), cell.at("Y").get<int>());
    }
    const glm::ivec2 enemyBase(level.at("EnemyBase").at(0).get<int>(),
                               level.at("EnemyBase").at(1).get<int>());
    const glm::ivec2 playerBase(level.at("PlayerBase").at(0).get<int>(),
                                level.at("PlayerBase").at(1).get<int>());
    if (road.empty()) {
        throw std::runtime_error(file + ": RoadGame is empty");
    }
    std::vector<glm::ivec2> cells = road;
    cells.push_back(enemyBase);
    cells.push_back(playerBase);
    NavBuildInput input;
    for (glm::ivec2 cell : cells) {
        input.Boxes.push_back({Center(cell), {Cell, 2.0f * Top, Cell}});
    }
    Surface surface;
    const auto built = surface.Build(input);
    Json out = {{"level", file}, {"built", built.Succeeded}, {"error", built.Error}};
    if (!built) {
        return out;
    }
    out["polygons"] = surface.PolygonCount();

    const glm::vec3 up(0.0f, Top, 0.0f);
    const size_t last = road.size() - 1;
    // Base to base (the enemies' walk), along parts of the road, both ways, off the cell centres, and
    // an end off the surface.
    const std::vector<std::pair<glm::vec3, glm::vec3>> queries = {
        {Center(enemyBase) + up, Center(playerBase) + up},
        {Center(playerBase) + up, Center(enemyBase) + up},
        {Center(road[0]) + up, Center(road[last]) + up},
        {Center(road[last / 3]) + up + glm::vec3(0.3f, 0.0f, -0.2f), Center(road[2 * last / 3]) + up},
        {Center(road[last / 2]) + up + glm::vec3(-0.4f, 0.0f, 0.4f), Center(road[0]) + up},
        {Center(road[0]) + up, Center(road[0]) + up + glm::vec3(40.0f, 0.0f, 0.0f)},
    };
    Json paths = Json::array();
    for (const auto& [from, to] : queries) {
        NavPath path;
        surface.FindPath(from, to, path);
        Json corners = Json::array();
        for (const glm::vec3& c : path.Corners) {
            corners.push_back(Vec(c));
        }
        paths.push_back({{"from", Vec(from)},
                         {"to", Vec(to)},
                         {"status", StatusName(path.Status)},
                         {"corners", corners}});
    }
    out["paths"] = paths;
    Json nearest = Json::array();
    for (const glm::vec3& p :
         {Center(road[0]) + glm::vec3(0.2f, 0.6f, 0.1f), Center(road[last]) + glm::vec3(0.0f, 2.0f, 0.0f),
          Center(road[last / 2]) + glm::vec3(Cell, 0.0f, 0.0f)}) {
        const auto point = surface.NearestPoint(p, 1.0f);
        nearest.push_back({{"point", Vec(p)}, {"nearest", point ? Vec(*point) : Json(nullptr)}});
    }
    out["nearest"] = nearest;
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: navigation_paths LEVEL.json...\n", stderr);
        return 2;
    }
    Json levels = Json::array();
    try {
        for (int i = 1; i < argc; ++i) {
            levels.push_back(Level(argv[i]));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "navigation_paths: %s\n", e.what());
        return 2;
    }
    std::puts(levels.dump(1).c_str());
    return 0;
}
