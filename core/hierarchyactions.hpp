// Walking a tree of objects (scene objects, UI nodes) and calling a function on each.
#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace oblar {

class World;

struct WalkOptions {
  // Levels below the starting object to visit: -1 (or any negative) for the whole tree, 0 for
  // the starting object alone, 1 for it and its children, ...
  int depth = -1;
  // Whether the starting object itself is passed to the function.
  bool includeRoot = false;
};

// A handle (shared_ptr, raw pointer) to a node offering childCount() and child(i); child(i)
// gives a null handle when i is out of range.
template <class P>
concept TreeHandle = requires(const P& p, std::size_t i) {
  { p->childCount() } -> std::convertible_to<std::size_t>;
  { p->child(i) } -> std::convertible_to<P>;
  {static_cast<bool>(p)};
};

class HierarchyActions {
 public:
  static constexpr std::string_view kName = "hierarchyactions";

  explicit HierarchyActions(World&) {}

  // Depth first and pre-order: a node is passed before its children, and a child's subtree
  // before the next child. A node's child count is read right after the node is passed, so
  // children added to it later are not visited. Walks with its own stack, not recursion.
  template <TreeHandle P, std::invocable<const P&> F>
  static void applyToDescendants(const P& object, const WalkOptions& options, F&& callback);

  template <TreeHandle P, std::invocable<const P&> F>
  static void applyToDescendants(const P& object, F&& callback) {
    applyToDescendants(object, WalkOptions{}, std::forward<F>(callback));
  }
};

template <TreeHandle P, std::invocable<const P&> F>
void HierarchyActions::applyToDescendants(const P& object, const WalkOptions& options, F&& callback) {
  struct Frame {
    P node;
    int depth;  // levels left below node; negative for no limit
    std::size_t count;
    std::size_t next = 0;
  };
  if (!object) return;
  if (options.includeRoot) callback(object);
  if (options.depth == 0) return;
  std::vector<Frame> stack;
  stack.push_back({object, options.depth, object->childCount()});
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.next >= top.count) {
      stack.pop_back();
      continue;
    }
    P child = top.node->child(top.next++);
    const int childDepth = top.depth < 0 ? top.depth : top.depth - 1;
    if (!child) continue;
    callback(child);
    if (childDepth != 0) stack.push_back({child, childDepth, child->childCount()});
  }
}

}  // namespace oblar
