// A grid path finder: a best-first search in the manner of A* between two cells of a grid
// addressed by x and z, with optional diagonal moves, an optional cache of the paths found and
// a limit of 500 nodes taken from the open list.
//
// Scores: g counts the steps from the start (a diagonal step counts 1), h is the squared
// straight-line distance to the end, f = g + h; the open node with the lowest f is taken
// next, the one that joined the open list first among equals. A cell already open or closed
// keeps its first parent. Because h is squared, the search leans hard towards the end, and the
// path need not be the shortest.
//
// Cost: each node taken costs O(log open) and each neighbour a test call and one look-up in a
// flat hash table; a search makes at most 1 + 8 * 500 nodes, and a path found is one allocation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace oblar {

class World;

// A node of a found path. Nodes live inside their path and are never copied out of it, so a
// node's parent is valid as long as the node is.
struct PathNode {
  int x = 0;
  int z = 0;
  // The node this one was reached from (the next one of the path); null for the start.
  const PathNode* parent = nullptr;
  int g = 0;
  double h = 0;
  double f = 0;

  PathNode() = default;
  PathNode(const PathNode&) = delete;
  PathNode& operator=(const PathNode&) = delete;
};

// The nodes from the end cell back to the start cell. Paths are shared and never change, so a
// cached path handed out twice is the same value; null is no path.
using Path = std::shared_ptr<const std::vector<PathNode>>;

// Says whether the cell (x, z) may be walked on.
using CellTest = std::function<bool(int x, int z)>;

// A grid as columns by x, each holding its cells by z.
template <class Cell>
using PathGrid = std::map<int, std::map<int, Cell>>;

class Pathfinder {
 public:
  static constexpr int kCount = 500;

  // Stored for callers; the search always moves one cell at a time.
  double step = 1;
  bool useDiagonals = false;
  bool useCache = false;
  // Paths by "startX,startZ-endX,endZ"; present only when a cache setting was given at creation.
  std::optional<std::unordered_map<std::string, Path>> cached;

  // The path, or null when the end cannot be reached or 500 nodes were taken. The call's
  // settings, when given, override the pathfinder's. With useCache true a path cached under
  // the same start and end is returned as it is, whatever the grid holds now; every path found
  // goes into the cache when there is one. The start cell is never tested.
  Path findWith(int startX, int startZ, int endX, int endZ, const CellTest& allowed,
                std::optional<bool> useDiagonals = {}, std::optional<bool> useCache = {});

  // The same over a map of columns (std::map or std::unordered_map by x, then by z): `test` is
  // called with a pointer to the cell's value, null for a cell outside the grid.
  template <class Grid, class Test>
    requires requires(const Grid& g, Test& t) {
      { t(&g.find(0)->second.find(0)->second) };
    }
  Path find(int startX, int startZ, int endX, int endZ, const Grid& map, Test&& test,
            std::optional<bool> diagonals = {}, std::optional<bool> cache = {}) {
    using Cell = std::remove_cvref_t<decltype(map.find(0)->second.find(0)->second)>;
    const CellTest allowed = [&map, &test](int x, int z) -> bool {
      const Cell* cell = nullptr;
      if (auto column = map.find(x); column != map.end()) {
        if (auto it = column->second.find(z); it != column->second.end()) cell = &it->second;
      }
      return static_cast<bool>(test(cell));
    };
    return findWith(startX, startZ, endX, endZ, allowed, diagonals, cache);
  }

  // Empties the cache when there is one.
  void clearCache();

  static std::string cacheKey(int startX, int startZ, int endX, int endZ);
};

class PfAstar {
 public:
  static constexpr std::string_view kName = "pf_astar";
  static constexpr int kCount = Pathfinder::kCount;
  static constexpr double kStep = 1;

  explicit PfAstar(World&) {}

  // Every argument is optional; a cache exists only when `useCache` is given, true or false.
  static Pathfinder newPathfinder(std::optional<double> step = {}, std::optional<bool> useDiagonals = {},
                                  std::optional<bool> useCache = {});
};

}  // namespace oblar
