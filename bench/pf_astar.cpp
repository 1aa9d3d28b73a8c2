// The grid path finder beside a plain reference A* (binary heap, a grid of closed cells, an
// admissible heuristic) on the same grids: an open 32 x 32, a maze, and an end walled in on a
// 64 x 64 grid, which makes the path finder give up after 500 nodes; with and without
// diagonals. Counters: cell tests per search and the length of the path found (0 for none).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "play/pf_astar.hpp"

namespace {

using namespace oblar;

// Cells x in 1..w, z in 1..h; anything else is outside and fails.
struct Grid {
  int w = 0;
  int h = 0;
  std::vector<char> walls;
  int sx = 1, sz = 1, ex = 1, ez = 1;

  bool open(int x, int z) const { return x >= 1 && z >= 1 && x <= w && z <= h && !walls[index(x, z)]; }
  std::size_t index(int x, int z) const { return std::size_t(z - 1) * w + (x - 1); }
};

Grid openGrid() {
  Grid g{32, 32, std::vector<char>(32 * 32, 0)};
  g.ex = g.ez = 32;
  return g;
}

// A maze carved by a depth-first walk from a fixed seed: passages on odd cells.
Grid maze() {
  constexpr int kSide = 31;
  Grid g{kSide, kSide, std::vector<char>(kSide * kSide, 1)};
  std::mt19937 rng(11);
  std::vector<std::pair<int, int>> stack{{1, 1}};
  g.walls[g.index(1, 1)] = 0;
  while (!stack.empty()) {
    auto [x, z] = stack.back();
    std::vector<std::pair<int, int>> next;
    for (auto [dx, dz] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}}) {
      const int nx = x + dx, nz = z + dz;
      if (nx >= 1 && nz >= 1 && nx <= kSide && nz <= kSide && g.walls[g.index(nx, nz)]) next.push_back({nx, nz});
    }
    if (next.empty()) {
      stack.pop_back();
      continue;
    }
    auto [nx, nz] = next[rng() % next.size()];
    g.walls[g.index((x + nx) / 2, (z + nz) / 2)] = 0;
    g.walls[g.index(nx, nz)] = 0;
    stack.push_back({nx, nz});
  }
  g.ex = g.ez = kSide;
  return g;
}

Grid walledEnd() {
  Grid g{64, 64, std::vector<char>(64 * 64, 0)};
  g.ex = g.ez = 50;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dz = -1; dz <= 1; ++dz) {
      if (dx || dz) g.walls[g.index(50 + dx, 50 + dz)] = 1;
    }
  }
  return g;
}

Grid gridOf(int kind) { return kind == 0 ? openGrid() : kind == 1 ? maze() : walledEnd(); }

// Textbook A*: lazy deletion from a binary heap, g and closed cells in flat arrays. Steps cost
// 1 either way, so Manhattan (Chebyshev with diagonals) distance never overestimates.
int referenceAstar(const Grid& g, bool diagonals, long& tests) {
  const std::size_t n = g.walls.size();
  std::vector<int> best(n, INT32_MAX);
  std::vector<char> closed(n, 0);
  std::vector<int> parent(n, -1);
  auto heuristic = [&](int x, int z) {
    const int dx = std::abs(x - g.ex), dz = std::abs(z - g.ez);
    return diagonals ? std::max(dx, dz) : dx + dz;
  };
  struct Entry {
    int f, g, x, z;
    bool operator>(const Entry& o) const { return f != o.f ? f > o.f : g < o.g; }
  };
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  best[g.index(g.sx, g.sz)] = 0;
  open.push({heuristic(g.sx, g.sz), 0, g.sx, g.sz});
  static constexpr int kMoves[8][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  while (!open.empty()) {
    const Entry e = open.top();
    open.pop();
    const std::size_t i = g.index(e.x, e.z);
    if (closed[i]) continue;
    closed[i] = 1;
    if (e.x == g.ex && e.z == g.ez) {
      int length = 0;
      for (int k = int(i); k >= 0; k = parent[k]) ++length;
      return length;
    }
    for (int m = 0; m < (diagonals ? 8 : 4); ++m) {
      const int x = e.x + kMoves[m][0], z = e.z + kMoves[m][1];
      ++tests;
      if (!g.open(x, z)) continue;
      const std::size_t j = g.index(x, z);
      if (closed[j] || e.g + 1 >= best[j]) continue;
      best[j] = e.g + 1;
      parent[j] = int(i);
      open.push({e.g + 1 + heuristic(x, z), e.g + 1, x, z});
    }
  }
  return 0;
}

void BM_Find(benchmark::State& state) {
  const Grid g = gridOf(int(state.range(0)));
  const bool diagonals = state.range(1) != 0;
  long tests = 0;
  std::size_t length = 0;
  const CellTest allowed = [&g, &tests](int x, int z) {
    ++tests;
    return g.open(x, z);
  };
  auto finder = PfAstar::newPathfinder(std::nullopt, diagonals);
  for (auto _ : state) {
    const Path path = finder.findWith(g.sx, g.sz, g.ex, g.ez, allowed);
    length = path ? path->size() : 0;
    benchmark::DoNotOptimize(path);
  }
  state.counters["tests"] = double(tests) / double(state.iterations());
  state.counters["length"] = double(length);
}

void BM_Reference(benchmark::State& state) {
  const Grid g = gridOf(int(state.range(0)));
  const bool diagonals = state.range(1) != 0;
  long tests = 0;
  int length = 0;
  for (auto _ : state) {
    length = referenceAstar(g, diagonals, tests);
    benchmark::DoNotOptimize(length);
  }
  state.counters["tests"] = double(tests) / double(state.iterations());
  state.counters["length"] = length;
}

// Grid: 0 open 32 x 32, 1 maze, 2 walled-in end; diagonals 0 or 1.
BENCHMARK(BM_Find)->ArgNames({"grid", "diag"})->ArgsProduct({{0, 1, 2}, {0, 1}});
BENCHMARK(BM_Reference)->ArgNames({"grid", "diag"})->ArgsProduct({{0, 1, 2}, {0, 1}});

}  // namespace
