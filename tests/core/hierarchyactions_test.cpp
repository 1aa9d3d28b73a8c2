/*
 * Checks the order and extent of HierarchyActions::applyToDescendants, which visits a tree depth
 * first and passes each object to the callback before its children. The tests record the names as
 * they are visited and compare the whole list, so a wrong order fails as surely as a missing
 * object. They also cover a tree that changes during the walk, a very deep one, and nodes that are
 * not scene objects.
 */
#include "core/hierarchyactions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene_object.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

// R with children A (which has child A1) and B.
struct Tree {
  SceneObjectPtr r = SceneObject::create("R");
  Tree() {
    auto a = SceneObject::create("A");
    a->addChild(SceneObject::create("A1"));
    r->addChild(a);
    r->addChild(SceneObject::create("B"));
  }
};

std::vector<std::string> walk(const SceneObjectPtr& root, const WalkOptions& options) {
  std::vector<std::string> seen;
  HierarchyActions::applyToDescendants(root, options,
                                       [&](const SceneObjectPtr& o) { seen.push_back(o->name()); });
  return seen;
}

TEST(HierarchyActions, WalkOptions) {
  using Names = std::vector<std::string>;
  struct Case {
    WalkOptions options;
    Names seen;
  };
  // A negative depth means no limit, whether -1 or -7. Otherwise depth counts levels below the
  // root: 1 stops at A and B, 2 reaches A1, and 0 visits no descendants. includeRoot adds R
  // without using up a level, so {0, true} still gives R.
  const Case cases[] = {
      {{-1, true}, {"R", "A", "A1", "B"}},
      {{-1, false}, {"A", "A1", "B"}},
      {{-7, false}, {"A", "A1", "B"}},
      {{1, false}, {"A", "B"}},
      {{1, true}, {"R", "A", "B"}},
      {{2, false}, {"A", "A1", "B"}},
      {{0, false}, {}},
      {{0, true}, {"R"}},
  };
  Tree t;
  for (const auto& c : cases) {
    EXPECT_EQ(walk(t.r, c.options), c.seen) << c.options.depth << " " << c.options.includeRoot;
  }
}

TEST(HierarchyActions, ModuleWalkWithoutOptions) {
  testing::WorldFixture f;
  Tree t;
  std::vector<std::string> seen;
  // Without options the walk acts like {-1, false}: unlimited, and the root itself is left out.
  f.world.require<HierarchyActions>().applyToDescendants(
      t.r, [&](const SceneObjectPtr& o) { seen.push_back(o->name()); });
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "A1", "B"}));
}

TEST(HierarchyActions, ChildCountIsReadRightAfterTheObjectIsPassed) {
  Tree t;
  std::vector<std::string> seen;
  HierarchyActions::applyToDescendants(t.r, [&](const SceneObjectPtr& o) {
    seen.push_back(o->name());
    t.r->addChild(SceneObject::create("late"));                    // the root's count was read already
    if (o->name() == "A") o->addChild(SceneObject::create("A2"));  // A's count is read next
  });
  // R's count of 2 was fixed before the first callback, so no "late" child is visited, while A2
  // is, being added before A's count is read.
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "A1", "A2", "B"}));
  // R had two children and each of the four callbacks added one: 2 + 4 = 6.
  EXPECT_EQ(t.r->childCount(), 6u);
}

TEST(HierarchyActions, DeepTreeAndOtherNodeTypes) {
  // Any handle whose node offers childCount() and child(i) can be walked.
  struct Node {
    std::vector<Node*> kids;
    std::size_t childCount() const { return kids.size(); }
    Node* child(std::size_t i) const { return i < kids.size() ? kids[i] : nullptr; }
  };
  // The vector gets its full size at once, so the addresses stored in kids stay valid. At 200,000
  // levels, a walk that recursed once per level could exhaust the call stack.
  std::vector<Node> chain(200'000);
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i].kids.push_back(&chain[i + 1]);
  std::size_t visited = 0;
  HierarchyActions::applyToDescendants(&chain[0], WalkOptions{-1, true}, [&](Node* const&) { ++visited; });
  EXPECT_EQ(visited, chain.size());
}

}  // namespace
}  // namespace oblar
