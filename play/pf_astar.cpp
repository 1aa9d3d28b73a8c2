#include "play/pf_astar.hpp"

#include <fmt/format.h>

#include <queue>
#include <unordered_set>

namespace oblar {

namespace {

struct Offset {
  int dx;
  int dz;
};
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

std::uint64_t cellKey(int x, int z) {
  return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(z);
}

// The open list as a heap of node indices: lowest f first, then the node that joined first
// (nodes are numbered as they join).
struct OpenOrder {
  const std::vector<SearchNode>* nodes;
  bool operator()(int a, int b) const {
    const auto& na = (*nodes)[a];
    const auto& nb = (*nodes)[b];
    if (na.f != nb.f) return na.f > nb.f;
    return a > b;
  }
};

Path buildPath(const std::vector<SearchNode>& nodes, int last) {
  std::vector<int> chain;
  for (int i = last; i >= 0; i = nodes[i].parent) chain.push_back(i);
  std::vector<PathNodePtr> path(chain.size());
  PathNodePtr parent;
  for (std::size_t k = chain.size(); k-- > 0;) {
    const auto& n = nodes[chain[k]];
    parent = std::make_shared<const PathNode>(PathNode{n.x, n.z, parent, n.g, n.h, n.f});
    path[k] = parent;
  }
  return std::make_shared<const std::vector<PathNodePtr>>(std::move(path));
}

Path search(int sx, int sz, int ex, int ez, const CellTest& allowed, bool diagonals) {
  std::vector<SearchNode> nodes;
  nodes.reserve(64);
  std::unordered_set<std::uint64_t> seen;  // open or closed
  auto score = [&](int x, int z, int parent) {
    const double dx = double(x) - ex;
    const double dz = double(z) - ez;
    const int g = parent < 0 ? 0 : nodes[parent].g + 1;
    const double h = dx * dx + dz * dz;
    nodes.push_back({x, z, parent, g, h, g + h});
    seen.insert(cellKey(x, z));
    return int(nodes.size()) - 1;
  };
  std::priority_queue<int, std::vector<int>, OpenOrder> open(OpenOrder{&nodes});
  open.push(score(sx, sz, -1));
  for (int count = 0; !open.empty() && count < Pathfinder::kCount; ++count) {
    const int current = open.top();
    open.pop();
    const int x = nodes[current].x;
    const int z = nodes[current].z;
    if (x == ex && z == ez) return buildPath(nodes, current);
    auto visit = [&](const Offset& o) {
      const int nx = x + o.dx;
      const int nz = z + o.dz;
      if (!allowed(nx, nz) || seen.contains(cellKey(nx, nz))) return;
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
  if (useCache) p.cached.emplace();
  return p;
}

}  // namespace oblar
