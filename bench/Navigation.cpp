// Navigation: building a board's surface, path queries, and walking many agents per frame.
#include <cstdlib>
#include <iterator>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/vec2.hpp>

#include "platform/world/NavAgentPath.h"
#include "platform/world/RecastNavigationSurface.h"

using namespace cellkeep::platform;

namespace {

// The benchmarks share one fixed board: turning points become road cells, cells become boxes, and
// the boxes become a navigation surface. The surface build is timed on fresh surfaces, while path,
// destination, nearest-point and agent costs are measured on one surface made on first use and
// kept for the whole run. Board and surface are constant after that, so the benchmarks can run in
// any order or alone.
constexpr float Cell = 1.5f;
constexpr float Frame = 1.0f / 60.0f;

// Board rows grow toward negative z: cell (8, 4) lands at (12, 0, -6).
glm::vec3 CellCenter(glm::ivec2 cell) {
    return {Cell * cell.x, 0.0f, -Cell * cell.y};
}

// A 10 x 16 board whose road winds in four long legs from the enemy base at (0, 1) to the player's base at
// (9, 13): road cells and the two bases, as the level gives them to its surface.
struct Board {
    NavBuildInput Input;
    glm::vec3 EnemyBase;
    glm::vec3 PlayerBase;
};

// Walks from each turn to the next and lists the cells passed. The nine stretches give 47 cells;
// the last turn and the two bases bring the board to 50 boxes.
Board WindingBoard() {
    const glm::ivec2 turns[] = {{1, 1}, {8, 1},  {8, 4},  {1, 4},  {1, 7},
                                {8, 7}, {8, 10}, {1, 10}, {1, 13}, {8, 13}};
    std::vector<glm::ivec2> cells;
    for (size_t i = 0; i + 1 < std::size(turns); ++i) {
        glm::ivec2 at = turns[i];
        const glm::ivec2 to = turns[i + 1];
        // One cell per step along the axis that differs. Neighbouring turns must share a row or a
        // column: on an uneven diagonal, at would pass to without ever equalling it and the loop
        // would not end.
        const glm::ivec2 step(to.x > at.x ? 1 : to.x < at.x ? -1 : 0, to.y > at.y ? 1 : to.y < at.y ? -1 : 0);
        // The end cell is left out because the next stretch starts with it, so corners are not
        // listed twice.
        for (; at != to; at += step) {
            cells.push_back(at);
        }
    }
    cells.push_back(turns[std::size(turns) - 1]);
    const glm::ivec2 enemyBase(0, 1), playerBase(9, 13);
    cells.push_back(enemyBase);
    cells.push_back(playerBase);

    Board board;
    for (const glm::ivec2& cell : cells) {
        board.Input.Boxes.push_back({CellCenter(cell), {Cell, 0.2f, Cell}});
    }
    board.EnemyBase = CellCenter(enemyBase);
    board.PlayerBase = CellCenter(playerBase);
    return board;
}

const Board& SharedBoard() {
    static const Board board = WindingBoard();
    return board;
}

const RecastNavigationSurface& SharedSurface() {
    // Held by a pointer that is never deleted, so the surface stays valid until the process ends.
    // A failed build aborts, as the queries would have nothing to measure.
    static const RecastNavigationSurface* surface = [] {
        auto* built = new RecastNavigationSurface();
        if (!built->Build(SharedBoard().Input)) {
            std::abort();
        }
        return built;
    }();
    return *surface;
}

void BM_BuildBoard(benchmark::State& state) {
    const Board& board = SharedBoard();
    for (auto _ : state) {
        // A new surface each time, so its construction and destruction are part of the measured
        // cost.
        RecastNavigationSurface surface;
        NavBuildResult result = surface.Build(board.Input);
        benchmark::DoNotOptimize(result.Succeeded);
    }
    // The timed surfaces are gone by now; one more build outside the timing supplies the polygon
    // count.
    RecastNavigationSurface surface;
    surface.Build(board.Input);
    state.counters["boxes"] = static_cast<double>(board.Input.Boxes.size());
    state.counters["polygons"] = surface.PolygonCount();
}
BENCHMARK(BM_BuildBoard)->Unit(benchmark::kMillisecond);

void BM_FindPathAcrossBoard(benchmark::State& state) {
    const RecastNavigationSurface& surface = SharedSurface();
    NavPath path;
    for (auto _ : state) {
        benchmark::DoNotOptimize(surface.FindPath(SharedBoard().EnemyBase, SharedBoard().PlayerBase, path));
    }
    state.counters["corners"] = static_cast<double>(path.Corners.size());
}
BENCHMARK(BM_FindPathAcrossBoard)->Unit(benchmark::kMicrosecond);

void BM_SetDestination(benchmark::State& state) {
    NavAgentPath agent(SharedBoard().EnemyBase, 2.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(agent.SetDestination(SharedSurface(), SharedBoard().PlayerBase));
    }
}
BENCHMARK(BM_SetDestination)->Unit(benchmark::kMicrosecond);

void BM_NearestPoint(benchmark::State& state) {
    // This is (3, 0.5, -3.5), off the road between the rows at z = -1.5 and z = -6, so the query
    // has to search for its answer.
    const glm::vec3 wanted = SharedBoard().EnemyBase + glm::vec3(3.0f, 0.5f, -2.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SharedSurface().NearestPoint(wanted, 10.0f));
    }
}
BENCHMARK(BM_NearestPoint)->Unit(benchmark::kMicrosecond);

// One frame of state.range(0) agents spread along the whole road, each advanced and tested for arrival as
// an enemy does; an agent that arrives starts over from a copy of its starting state.
void BM_AgentsFrame(benchmark::State& state) {
    const size_t count = static_cast<size_t>(state.range(0));
    NavAgentPath start(SharedBoard().EnemyBase, 2.0f);
    if (!start.SetDestination(SharedSurface(), SharedBoard().PlayerBase)) {
        state.SkipWithError("no path across the board");
        return;
    }
    const float length = start.RemainingDistance();
    std::vector<NavAgentPath> agents(count, start);
    for (size_t i = 0; i < count; ++i) {
        // Length over speed 2 is the time for the whole road, and agent i gets the share i / count
        // of it: of 100 agents, number 50 starts halfway. The share stays below 1, so none starts
        // at the end.
        agents[i].Advance(length / 2.0f * static_cast<float>(i) / static_cast<float>(count));
    }
    for (auto _ : state) {
        for (NavAgentPath& agent : agents) {
            agent.Advance(Frame);
            if (agent.RemainingDistance() < 0.1f) {
                // Copying the prepared start keeps the number of walking agents constant without a
                // path query inside the timed loop.
                agent = start;
            }
        }
        benchmark::ClobberMemory();
    }
    // Count times iterations over time, inverted, is the time per agent and frame: 1000 agents in
    // a 50 us frame show as 50 ns.
    state.counters["per_agent"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AgentsFrame)->Arg(100)->Arg(300)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
