// `play path [--diagonals]`: finds a path across a small maze and prints the grid with the
// path drawn on it ("S" start, "E" end, "*" the cells between), then the path's cells.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "app/play_sandbox.hpp"
#include "play/pf_astar.hpp"

namespace oblar::sandbox {

namespace {

// Row r is z = r + 1, column c is x = c + 1; "#" is a wall.
const std::vector<std::string> kMaze = {
    "S.....#.........",
    ".####.#.#######.",
    ".#....#.#.....#.",
    ".#.####.#.###.#.",
    ".#......#...#.#.",
    ".########.#.#.#.",
    "..........#.#..E",
};

}  // namespace

int runPath(const Args& args) {
  bool diagonals = false;
  for (const auto& a : args) {
    if (a != "--diagonals") {
      fmt::print(stderr, "usage: play path [--diagonals]\n");
      return 2;
    }
    diagonals = true;
  }
  PathGrid<char> grid;
  for (std::size_t r = 0; r < kMaze.size(); ++r) {
    for (std::size_t c = 0; c < kMaze[r].size(); ++c) grid[int(c) + 1][int(r) + 1] = kMaze[r][c];
  }
  const int endX = int(kMaze.back().size());
  const int endZ = int(kMaze.size());
  auto finder = PfAstar::newPathfinder(std::nullopt, diagonals);
  const Path path = finder.find(1, 1, endX, endZ, grid, [](const char* cell) { return cell && *cell != '#'; });

  auto drawn = kMaze;
  if (path) {
    for (const auto& node : *path) {
      char& c = drawn[node.z - 1][node.x - 1];
      if (c == '.') c = '*';
    }
  }
  fmt::print("x to the right, z down; {}\n", diagonals ? "with diagonals" : "without diagonals");
  for (const auto& row : drawn) fmt::print("{}\n", row);
  if (!path) {
    fmt::print("no path\n");
    return 0;
  }
  fmt::print("path of {} cells, end first:\n", path->size());
  for (const auto& node : *path) fmt::print("({}, {}) g {}\n", node.x, node.z, node.g);
  return 0;
}

}  // namespace oblar::sandbox
