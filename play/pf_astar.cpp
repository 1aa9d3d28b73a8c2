/*
 * Searches a grid from start to end, storing nodes in one growing vector and referring to them by
 * index from the open heap, the cell set and the parent links. Each cell joins at most once, which
 * keeps its first parent and makes the set a plain membership test. The winning chain is then
 * copied into a compact shared path, which findWith may cache.
 */
#include "play/pf_astar.hpp"

#include <fmt/format.h>

#include <queue>

namespace oblar {

namespace {

struct Offset {
  int dx;
  int dz;
};
// The order matters: among equal scores the node that joined first is taken first, so reordering
// these tables can change the path returned.
constexpr Offset kStraight[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
constexpr Offset kDiagonal[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

struct SearchNode {
  int x;
  int z;
  int parent;  // index, -1 for the start
  int g;
  double h;
  double f;
};

// The cells open or closed, by node index: open addressing, grown at half full. A cell is
// never reopened, so membership is all the search asks.
class CellSet {
 public:
  // The slot count must stay a power of two, since mask() relies on it; 256 doubled keeps that.
  explicit CellSet(const std::vector<SearchNode>& nodes) : nodes_(nodes), slots_(256, -1) {}

  bool contains(int x, int z) const {
    // Linear probing ends at the first empty slot, and there is one because add() keeps the table
    // at most half full.
    for (std::size_t i = slot(x, z);; i = (i + 1) & mask()) {
      const int n = slots_[i];
      if (n < 0) return false;
      if (nodes_[n].x == x && nodes_[n].z == z) return true;
    }
  }
  // Adds the node, whose cell is not in the set yet.
  void add(int node) {
    // With 256 slots, 128 nodes fit; the 129th gives 258 > 256 and doubles the table first.
    if (2 * (size_ + 1) > slots_.size()) grow();
    place(node);
    ++size_;
  }

 private:
  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t slot(int x, int z) const {
    // The casts to 32 bits keep a negative z from spreading its sign bits over the half that holds
    // x.
    std::uint64_t k = (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(z);
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return std::size_t(k) & mask();
  }
  void place(int node) {
    std::size_t i = slot(nodes_[node].x, nodes_[node].z);
    while (slots_[i] >= 0) i = (i + 1) & mask();
    slots_[i] = node;
  }
  void grow() {
    std::vector<int> old(slots_.size() * 2, -1);
    old.swap(slots_);
    for (int n : old) {
      if (n >= 0) place(n);
    }
  }

  const std::vector<SearchNode>& nodes_;
  std::vector<int> slots_;
  std::size_t size_ = 0;
};

// The open list as a heap of node indices: lowest f first, then the node that joined first
// (nodes are numbered as they join).
struct OpenOrder {
  const std::vector<SearchNode>* nodes;
  bool operator()(int a, int b) const {
    const auto& na = (*nodes)[a];
    const auto& nb = (*nodes)[b];
    // std::priority_queue puts the greatest element on top, so both comparisons are reversed to
    // bring up the lowest f and then the lowest index.
    if (na.f != nb.f) return na.f > nb.f;
    return a > b;
  }
};

Path buildPath(const std::vector<SearchNode>& nodes, int last) {
  std::size_t length = 0;
  // Counting first lets the vector be built at its final size: PathNode can't be copied, and the
  // parent pointers need elements that never move.
  for (int i = last; i >= 0; i = nodes[i].parent) ++length;
  auto path = std::make_shared<std::vector<PathNode>>(length);
  std::size_t k = 0;
  for (int i = last; i >= 0; i = nodes[i].parent, ++k) {
    PathNode& p = (*path)[k];
    p.x = nodes[i].x;
    p.z = nodes[i].z;
    p.parent = k + 1 < length ? &(*path)[k + 1] : nullptr;
    p.g = nodes[i].g;
    p.h = nodes[i].h;
    p.f = nodes[i].f;
  }
  return path;
}

Path search(int sx, int sz, int ex, int ez, const CellTest& allowed, bool diagonals) {
  std::vector<SearchNode> nodes;
  nodes.reserve(64);
  CellSet seen(nodes);
  auto score = [&](int x, int z, int parent) {
    const double dx = double(x) - ex;
    const double dz = double(z) - ez;
    const int g = parent < 0 ? 0 : nodes[parent].g + 1;
    const double h = dx * dx + dz * dz;
    // With the end at (3, 4), the start (0, 0) has h = 25; its neighbour (1, 0) gets g = 1, h = 4
    // + 16 = 20 and f = 21.
    nodes.push_back({x, z, parent, g, h, g + h});
    const int index = int(nodes.size()) - 1;
    seen.add(index);
    return index;
  };
  std::priority_queue<int, std::vector<int>, OpenOrder> open(OpenOrder{&nodes});
  open.push(score(sx, sz, -1));
  for (int count = 0; !open.empty() && count < Pathfinder::kCount; ++count) {
    const int current = open.top();
    open.pop();
    // Copied out, because visit() appends to nodes and may move its storage.
    const int x = nodes[current].x;
    const int z = nodes[current].z;
    if (x == ex && z == ez) return buildPath(nodes, current);
    auto visit = [&](const Offset& o) {
      const int nx = x + o.dx;
      const int nz = z + o.dz;
      // A refused cell is not remembered, so it may be tested again from another neighbour. The
      // end must pass the test too, unless it is the start.
      if (!allowed(nx, nz) || seen.contains(nx, nz)) return;
      open.push(score(nx, nz, current));
    };
    for (const auto& o : kStraight) visit(o);
    if (diagonals) {
      for (const auto& o : kDiagonal) visit(o);
    }
  }
  return nullptr;
}

}  // namespace

std::string Pathfinder::cacheKey(int startX, int startZ, int endX, int endZ) {
  return fmt::format("{},{}-{},{}", startX, startZ, endX, endZ);
}

Path Pathfinder::findWith(int startX, int startZ, int endX, int endZ, const CellTest& allowed,
                          std::optional<bool> diagonals, std::optional<bool> cache) {
  const bool withDiagonals = diagonals.value_or(useDiagonals);
  const bool readCache = cache.value_or(useCache);
  std::string key;
  if (cached) {
    key = cacheKey(startX, startZ, endX, endZ);
    if (readCache) {
      if (auto it = cached->find(key); it != cached->end()) return it->second;
    }
  }
  Path path = search(startX, startZ, endX, endZ, allowed, withDiagonals);
  // Failed searches aren't stored, so the same request searches again.
  if (path && cached) (*cached)[key] = path;
  return path;
}

void Pathfinder::clearCache() {
  if (cached) cached->clear();
}

Pathfinder PfAstar::newPathfinder(std::optional<double> step, std::optional<bool> useDiagonals,
                                  std::optional<bool> useCache) {
  Pathfinder p;
  p.step = step.value_or(kStep);
  p.useDiagonals = useDiagonals.value_or(false);
  p.useCache = useCache.value_or(false);
  // Tests whether the argument was given, not its value: false still creates a cache, which is
  // filled but not read by default.
  if (useCache) p.cached.emplace();
  return p;
}

}  // namespace oblar
