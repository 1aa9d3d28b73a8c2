/*
 * Checks the path finder on small character grids: find takes start, end, map and a cell test, and
 * gives an optional list of nodes from the end back to the start. Fixed cases pin tie-breaking,
 * scores, the 500-node limit and when the cache is written or read. The last test compares random
 * grids with listSearch, a slow but simple search, so both must agree on cells, costs and ties.
 */
#include "play/pf_astar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace oblar {
namespace {

// Rows of an ASCII grid: row r is z = r + 1, column c is x = c + 1; "#" fails the test.
PathGrid<char> grid(const std::vector<std::string>& rows) {
  PathGrid<char> g;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // The outer key is x and the inner one z, the reverse of the rows' indexing. Walls are stored
    // as cells too; only positions outside the rows are absent.
    for (std::size_t c = 0; c < rows[r].size(); ++c) g[int(c) + 1][int(r) + 1] = rows[r][c];
  }
  return g;
}

// The path finder passes null for a position the grid lacks, so the pointer is tested before it is
// read.
bool open(const char* cell) { return cell && *cell != '#'; }

struct Cell {
  int x, z, g;
  // Compares g as well, so a path over the right cells with wrong step counts still fails.
  bool operator==(const Cell&) const = default;
};

std::vector<Cell> cells(const Path& path) {
  std::vector<Cell> out;
  // An absent path becomes an empty list, the same as an empty one, so callers that care must test
  // the path itself too.
  if (path) {
    for (const auto& n : *path) out.push_back({n.x, n.z, n.g});
  }
  return out;
}

TEST(PfAstar, ModuleAndPathfinderDefaults) {
  EXPECT_EQ(PfAstar::kCount, 500);
  EXPECT_EQ(PfAstar::kStep, 1);
  const auto p = PfAstar::newPathfinder();
  EXPECT_EQ(p.step, 1);
  EXPECT_FALSE(p.useDiagonals);
  EXPECT_FALSE(p.useCache);
  EXPECT_FALSE(p.cached);
  EXPECT_EQ(p.kCount, 500);
  // Passing false still creates a cache; it only stops calls from reading it by default.
  const auto q = PfAstar::newPathfinder(2, true, false);
  EXPECT_EQ(q.step, 2);
  EXPECT_TRUE(q.useDiagonals);
  EXPECT_TRUE(q.cached);
}

TEST(PfAstar, PathsOnSmallGrids) {
  const auto open3 = grid({"...", "...", "..."});
  struct Case {
    const char* what;
    PathGrid<char> map;
    int sx, sz, ex, ez;
    bool diagonals;
    std::vector<Cell> path;
  };
  // In the tie case (1,2) and (2,1) both have f = 1 + 5 = 6. The neighbour at z + 1 is opened
  // before the one at x + 1, so the path runs through (1,2).
  const Case cases[] = {
      {"start equals end, even on a failing cell", grid({"#"}), 1, 1, 1, 1, false, {{1, 1, 0}}},
      {"the 3 x 3 row", open3, 1, 1, 3, 1, false, {{3, 1, 2}, {2, 1, 1}, {1, 1, 0}}},
      {"a tie goes to the node that joined the open list first", open3, 1, 1, 3, 3, false,
       {{3, 3, 4}, {2, 3, 3}, {2, 2, 2}, {1, 2, 1}, {1, 1, 0}}},
      {"a diagonal step costs one", open3, 1, 1, 3, 3, true, {{3, 3, 2}, {2, 2, 1}, {1, 1, 0}}},
      {"around a wall", grid({".#.", ".#.", "..."}), 1, 1, 3, 1, false,
       {{3, 1, 6}, {3, 2, 5}, {3, 3, 4}, {2, 3, 3}, {1, 3, 2}, {1, 2, 1}, {1, 1, 0}}},
      {"a blocked end", grid({"..#"}), 1, 1, 3, 1, false, {}},
      {"an end outside the grid", open3, 1, 1, 5, 1, false, {}},
      {"walled in", grid({".#.", "##.", "..."}), 1, 1, 3, 3, true, {}},
  };
  for (const auto& c : cases) {
    auto pf = PfAstar::newPathfinder();
    const Path path = pf.find(c.sx, c.sz, c.ex, c.ez, c.map, open, c.diagonals);
    EXPECT_EQ(cells(path), c.path) << c.what;
    EXPECT_EQ(bool(path), !c.path.empty()) << c.what;
  }
}

TEST(PfAstar, NodesLinkToTheirParentsWithTheirScores) {
  auto pf = PfAstar::newPathfinder();
  const Path path = pf.find(1, 1, 3, 1, grid({"...", "...", "..."}), open);
  ASSERT_TRUE(path);
  ASSERT_EQ(path->size(), 3u);
  const auto& p = *path;
  // Parents are pointers to other nodes of the same list, so they hold only as long as that list
  // does.
  EXPECT_EQ(p[0].parent, &p[1]);
  EXPECT_EQ(p[1].parent, &p[2]);
  EXPECT_FALSE(p[2].parent);
  // h is the squared distance to the end.
  EXPECT_EQ(p[0].h, 0);
  // The middle node is one step from the start and one cell from the end: f = 1 + 1 = 2. The start
  // has g 0 and h 2 * 2 = 4.
  EXPECT_EQ(p[1].h, 1);
  EXPECT_EQ(p[1].f, 2);
  EXPECT_EQ(p[2].h, 4);
  EXPECT_EQ(p[2].f, 4);
}

TEST(PfAstar, TheSearchTakesAtMost500Nodes) {
  // In a corridor each node taken opens only the next: the end 500 cells along is the 500th
  // node taken, one more is past the limit.
  const auto corridor = grid({std::string(501, '.')});
  auto pf = PfAstar::newPathfinder();
  EXPECT_EQ(pf.find(1, 1, 500, 1, corridor, open)->size(), 500u);
  EXPECT_FALSE(pf.find(1, 1, 501, 1, corridor, open));

  // On a large open grid a walled-in end is given up after 500 nodes of four tests each.
  std::vector<std::string> rows(60, std::string(60, '.'));
  // The end (50,50) is rows[49][49], because grid coordinates start at 1; these are its four side
  // neighbours.
  rows[49][48] = rows[49][50] = rows[48][49] = rows[50][49] = '#';
  for (const bool diagonals : {false, true}) {
    // With diagonal steps the end could still be entered by its corners, so they are closed as
    // well.
    if (diagonals) rows[48][48] = rows[48][50] = rows[50][48] = rows[50][50] = '#';
    const auto map = grid(rows);
    int tests = 0;
    const Path path = pf.find(1, 1, 50, 50, map, [&](const char* c) {
      ++tests;
      return open(c);
    }, diagonals);
    EXPECT_FALSE(path);
    // Each node taken tests all its neighbours, including those off the grid or already listed,
    // while the start itself is not tested: 500 * 4 = 2000, or 500 * 8 = 4000 with diagonals.
    EXPECT_EQ(tests, 500 * (diagonals ? 8 : 4));
  }
}

TEST(PfAstar, ACachedPathIsTheSameValueUntilTheCacheIsCleared) {
  auto map = grid({"...", "...", "..."});
  auto pf = PfAstar::newPathfinder(1, false, true);
  const Path first = pf.find(1, 1, 3, 1, map, open);
  // Blocks x 2, z 1, the middle of the stored path, so a fresh search could not return the same
  // route.
  map[2][1] = '#';
  EXPECT_EQ(pf.find(1, 1, 3, 1, map, open), first);  // whatever the grid holds now
  EXPECT_TRUE(pf.cached->contains("1,1-3,1"));
  pf.clearCache();
  EXPECT_TRUE(pf.cached->empty());
  const Path again = pf.find(1, 1, 3, 1, map, open);
  ASSERT_TRUE(again);
  EXPECT_NE(again, first);
  EXPECT_EQ(again->size(), 5u);  // around the new wall
  // Other ends have keys of their own; no path stores nothing.
  EXPECT_FALSE(pf.find(1, 1, 2, 1, map, open));
  // The end (2,1) is the new wall, so the search failed and must leave no entry.
  EXPECT_FALSE(pf.cached->contains("1,1-2,1"));
  EXPECT_TRUE(pf.find(3, 3, 1, 1, map, open));
  EXPECT_TRUE(pf.cached->contains("3,3-1,1"));
}

TEST(PfAstar, WhetherACacheExistsAndIsReadDependsOnCreation) {
  const auto map = grid({"...", "...", "..."});
  struct Case {
    const char* what;
    std::optional<bool> created;
    std::optional<bool> call;
    bool stores;
    bool reads;
  };
  const Case cases[] = {
      {"no cache argument", std::nullopt, std::nullopt, false, false},
      {"no cache argument, call asks for it", std::nullopt, true, false, false},
      {"made with false", false, std::nullopt, true, false},
      {"made with false, call asks for it", false, true, true, true},
      {"made with true", true, std::nullopt, true, true},
      {"made with true, call declines", true, false, true, false},
  };
  for (const auto& c : cases) {
    auto pf = PfAstar::newPathfinder(std::nullopt, std::nullopt, c.created);
    const Path first = pf.find(1, 1, 3, 1, map, open, std::nullopt, c.call);
    const Path second = pf.find(1, 1, 3, 1, map, open, std::nullopt, c.call);
    EXPECT_EQ(bool(pf.cached), c.stores) << c.what;
    if (pf.cached) {
      // With reading off, the second search runs again and overwrites the entry, so the cache
      // holds the later path.
      EXPECT_EQ(pf.cached->at("1,1-3,1"), second) << c.what;
    }
    // Two separate searches give paths that compare unequal even on an unchanged grid, so equality
    // shows that the second call got the stored path.
    EXPECT_EQ(first == second, c.reads) << c.what;
    // Also runs for the rows without a cache, where it must do nothing.
    pf.clearCache();
  }
}

// The search as a plain list walk: open and closed lists scanned for coordinates, the first
// open node of lowest f taken. The path finder must take the same nodes and give the same path.
std::vector<Cell> listSearch(int sx, int sz, int ex, int ez, const PathGrid<char>& map, bool diagonals) {
  struct N {
    // The parent is an index into nodes, -1 for the start; indices stay valid when the vector
    // grows.
    int x, z, parent, g;
    double f;
  };
  std::vector<N> nodes;
  std::vector<int> openList, closed;
  auto make = [&](int x, int z, int parent) {
    const int g = parent < 0 ? 0 : nodes[parent].g + 1;
    const double h = double(x - ex) * (x - ex) + double(z - ez) * (z - ez);
    nodes.push_back({x, z, parent, g, g + h});
    return int(nodes.size()) - 1;
  };
  auto holds = [&](const std::vector<int>& list, int x, int z) {
    return std::any_of(list.begin(), list.end(), [&](int i) { return nodes[i].x == x && nodes[i].z == z; });
  };
  auto allowed = [&](int x, int z) {
    auto col = map.find(x);
    if (col == map.end()) return false;
    auto it = col->second.find(z);
    return it != col->second.end() && it->second != '#';
  };
  openList.push_back(make(sx, sz, -1));
  for (int count = 0; !openList.empty() && count < 500; ++count) {
    auto best = openList.begin();
    for (auto it = openList.begin(); it != openList.end(); ++it) {
      // The strict comparison keeps the earlier node on equal f, which is the tie rule the path
      // finder must match.
      if (nodes[*it].f < nodes[*best].f) best = it;
    }
    // Copied before the erase, which invalidates best.
    const int cur = *best;
    openList.erase(best);
    closed.push_back(cur);
    if (nodes[cur].x == ex && nodes[cur].z == ez) {
      std::vector<Cell> path;
      for (int i = cur; i >= 0; i = nodes[i].parent) path.push_back({nodes[i].x, nodes[i].z, nodes[i].g});
      return path;
    }
    // This order decides which node joins the open list first and so how ties end; changing it
    // changes the paths.
    std::vector<std::pair<int, int>> around = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    if (diagonals) around.insert(around.end(), {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    for (auto [dx, dz] : around) {
      const int x = nodes[cur].x + dx, z = nodes[cur].z + dz;
      // A cell already open keeps its first parent and g, even if the current node would reach it
      // in fewer steps.
      if (!allowed(x, z) || holds(closed, x, z) || holds(openList, x, z)) continue;
      openList.push_back(make(x, z, cur));
    }
  }
  return {};
}

TEST(PfAstar, SameNodesAndPathsAsThePlainListSearchOnRandomGrids) {
  // The fixed seed gives the same grids on every run, so a reported round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const int w = 4 + int(rng() % 30);
    const int h = 4 + int(rng() % 30);
    const double walls = (rng() % 40) / 100.0;
    std::vector<std::string> rows(h, std::string(w, '.'));
    for (auto& row : rows) {
      for (auto& c : row) c = (rng() % 100) < walls * 100 ? '#' : '.';
    }
    const auto map = grid(rows);
    // Start and end may fall on walls or on each other. Neither search tests the start cell, so a
    // walled start is still searched from.
    const int sx = 1 + int(rng() % w), sz = 1 + int(rng() % h);
    const int ex = 1 + int(rng() % w), ez = 1 + int(rng() % h);
    const bool diagonals = round % 2 == 1;
    auto pf = PfAstar::newPathfinder();
    EXPECT_EQ(cells(pf.find(sx, sz, ex, ez, map, open, diagonals)), listSearch(sx, sz, ex, ez, map, diagonals))
        << "round " << round;
  }
}

}  // namespace
}  // namespace oblar
