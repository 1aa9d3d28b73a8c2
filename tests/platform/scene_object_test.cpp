/*
 * Exercises the scene object as a transform, a tree node and a set of named fields. The transform
 * checks write local or world values, then compare the derived ones with hand-worked vectors or
 * with a product of local transforms, so parent links, caches and world setters are tested
 * together. Angles are compared exactly where they should come back as written, and by their
 * effect on vectors where a quaternion may pick other angles for the same turn. Further tests
 * follow scene membership through moves, count change callbacks and check which state a copy
 * carries over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "platform/quaternion.hpp"
#include "platform/scene_object.hpp"
#include "platform/script.hpp"
#include "tests/support/near.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

using testing::near;
constexpr double kPi = std::numbers::pi;
constexpr double kHalf = std::numbers::pi / 2;

// The convention: R = Ry(yaw) * Rx(pitch) * Rz(roll), left-handed, Y up, +Z forward, +X right.
TEST(Rotation, TableOfDirections) {
  struct Row {
    EulerRotation r;
    Vec3 forward, right, up;
  };
  // Angles are listed as pitch, yaw, roll and applied roll first, then pitch, then yaw. For pitch
  // and yaw of 90 degrees, pitch takes up from (0, 1, 0) to (0, 0, 1) and yaw then takes that to
  // (1, 0, 0); forward is already (0, -1, 0) after the pitch, and yaw leaves it there.
  const Row rows[] = {
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, kHalf, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},        // yaw turns forward to the right
      {{kHalf, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},        // positive pitch looks down
      {{0, 0, kHalf}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},        // positive roll lifts the right
      {{kHalf, kHalf, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}},   // pitch, then yaw
      {{0, kHalf, kHalf}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},     // roll, then yaw
      {{kHalf, 0, kHalf}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},   // roll, then pitch
  };
  for (const auto& row : rows) {
    auto o = SceneObject::create();
    o->setRotation(row.r);
    EXPECT_TRUE(near(o->forward(), row.forward)) << row.r.x << " " << row.r.y << " " << row.r.z;
    EXPECT_TRUE(near(o->right(), row.right)) << row.r.x << " " << row.r.y << " " << row.r.z;
    EXPECT_TRUE(near(o->up(), row.up)) << row.r.x << " " << row.r.y << " " << row.r.z;
    EXPECT_TRUE(near(rotate(row.r, Vec3::forward()), row.forward));
  }
}

TEST(Rotation, WrittenAnglesReadBackAndQuaternionAnglesAreEquivalent) {
  auto o = SceneObject::create();
  o->setLocalRotation(EulerRotation(2.5, -3.0, 4.0));  // outside the canonical ranges
  // Exact equality shows that the written angles themselves are kept: a pitch of 2.5 lies beyond a
  // quarter turn, so angles rebuilt from a quaternion would differ.
  EXPECT_EQ(o->localRotation(), EulerRotation(2.5, -3.0, 4.0));
  EXPECT_EQ(o->rotation(), EulerRotation(2.5, -3.0, 4.0));

  const EulerRotation canonical = Quaternion::fromEuler({2.5, -3.0, 4.0}).toEuler();
  EXPECT_LE(std::fabs(canonical.x), kHalf);
  // Two rotations that agree on two vectors not in line with each other are the same rotation, so
  // these samples suffice without comparing angles.
  for (const Vec3& v : {Vec3(1, 2, 3), Vec3(-1, 0, 0.5)}) {
    EXPECT_TRUE(near(rotate(canonical, v), rotate({2.5, -3.0, 4.0}, v)));
  }
  const EulerRotation e{0.3, 1.2, 0.1};
  const EulerRotation back = Quaternion::fromEuler(e).toEuler();
  EXPECT_TRUE(near(back.asVec3(), e.asVec3()));
  // Straight down: roll folds into yaw.
  const EulerRotation down = Quaternion::fromEuler({kHalf, 0.4, 0.3}).toEuler();
  // At this pitch forward points down whatever yaw and roll are, so right is the axis that shows
  // whether their combined turn survived.
  EXPECT_TRUE(near(rotate(down, Vec3::right()), rotate({kHalf, 0.4, 0.3}, Vec3::right())));
}

TEST(Rotation, CompositionAppliesTheRightFactorFirst) {
  const EulerRotation pitch{0.5, 0, 0}, yaw{0, 1.0, 0};
  const Vec3 v{0, 0, 1};
  // With yaw first the result has y = -cos(1) * sin(0.5), about -0.26; with pitch first it has y =
  // -sin(0.5), about -0.48, so the two orders cannot be confused.
  EXPECT_TRUE(near(rotate(pitch * yaw, v), rotate(pitch, rotate(yaw, v))));
  EXPECT_FALSE(near(rotate(pitch * yaw, v), rotate(yaw * pitch, v)));
}

TEST(Transform, ParentWithRotationAndScale) {
  auto parent = SceneObject::create("p");
  parent->setLocalPosition({10, 0, 0});
  parent->setLocalRotation(EulerRotation(0, kHalf, 0));
  parent->setLocalScale({2, 2, 2});
  auto child = SceneObject::create("c");
  parent->addChild(child);
  child->setLocalPosition({1, 0, 0});

  // Scale, turn, then shift: (1, 0, 0) doubles to (2, 0, 0), the quarter yaw turns it to (0, 0,
  // -2), and the parent's position adds 10 to x.
  EXPECT_TRUE(near(child->position(), {10, 0, -2}));
  EXPECT_TRUE(near(child->forward(), {1, 0, 0}));
  EXPECT_TRUE(near(child->lossyScale(), {2, 2, 2}));
  EXPECT_TRUE(near(parent->worldToLocal({10, 0, -2}), {1, 0, 0}));

  // A world write is solved back through the parent: (12, 4, 0) less (10, 0, 0) is (2, 4, 0),
  // unturned (0, 4, 2), halved (0, 2, 1).
  child->setPosition({12, 4, 0});
  EXPECT_TRUE(near(child->localPosition(), {0, 2, 1}));
  EXPECT_TRUE(near(child->position(), {12, 4, 0}));

  child->setRotation(EulerRotation(0, 0, 0));
  EXPECT_TRUE(near(child->localRotation().asVec3(), {0, -kHalf, 0}));
  EXPECT_TRUE(near(child->forward(), {0, 0, 1}));
}

TEST(Transform, RoundTripsUnderUnevenScaleAndTurns) {
  auto a = SceneObject::create();
  a->setLocalPosition({1, -2, 3});
  a->setLocalRotation(EulerRotation(0.3, 1.1, -0.7));
  // Uneven scale above a turned child shears the child's space, which no single position, rotation
  // and scale can express, so the conversions have to undo the chain itself rather than one merged
  // triple.
  a->setLocalScale({1, 2, 3});
  auto b = SceneObject::create();
  a->addChild(b);
  b->setLocalPosition({-4, 0.5, 2});
  b->setLocalRotation(EulerRotation(-1.2, 0.2, 2.0));
  b->setLocalScale({0.5, 4, 1});
  for (const Vec3& p : {Vec3(0, 0, 0), Vec3(1, 2, 3), Vec3(-7, 0.25, 9)}) {
    EXPECT_TRUE(near(b->worldToLocal(b->localToWorld(p)), p, 1e-9));
    EXPECT_TRUE(near(b->localToWorld(b->worldToLocal(p)), p, 1e-9));
    EXPECT_TRUE(near(b->worldToLocalDirection(b->localToWorldDirection(p)), p, 1e-9));
  }
  b->setPosition({5, 6, 7});
  EXPECT_TRUE(near(b->position(), {5, 6, 7}, 1e-9));
  // A zero scale flattens instead of failing.
  b->setLocalScale({0, 1, 1});
  // With x scaled to 0, points that differ only in local x share one world point and no exact
  // inverse exists. Only a finite answer is asked for, not an infinity or NaN from dividing by
  // zero.
  EXPECT_TRUE(std::isfinite(b->worldToLocal({1, 1, 1}).x));
}

TEST(Transform, AttachKeepingTheWorldTransform) {
  auto root = SceneObject::create();
  auto parent = SceneObject::create();
  root->addChild(parent);
  parent->setLocalPosition({3, 0, 0});
  parent->setLocalRotation(EulerRotation(0, 0.5, 0));
  parent->setLocalScale({2, 2, 2});
  auto child = SceneObject::create();
  root->addChild(child);
  child->setLocalPosition({5, 5, 5});
  child->setLocalRotation(EulerRotation(0.2, 1, 0));

  // child already hangs under root, so this moves it. Its local scale has to become 0.5 to cancel
  // the parent's 2, and its local position and angles are solved the same way.
  parent->addChild(child, KeepWorld::Yes);
  EXPECT_TRUE(near(child->position(), {5, 5, 5}));
  EXPECT_TRUE(near(child->forward(), rotate({0.2, 1, 0}, Vec3::forward())));
  EXPECT_TRUE(near(child->lossyScale(), {1, 1, 1}));

  auto other = SceneObject::create();
  other->setLocalPosition({5, 5, 5});
  parent->addChild(other);  // keeps its local transform
  EXPECT_TRUE(near(other->localPosition(), {5, 5, 5}));
  EXPECT_FALSE(near(other->position(), {5, 5, 5}));

  // Back under the unturned root, and under a moved but unturned object, the written angles
  // read back exactly.
  auto turned = SceneObject::create();
  turned->setRotation(EulerRotation(0.3, 0.5, 0.2));
  auto moved = SceneObject::create();
  moved->setLocalPosition({1, 2, 3});
  moved->addChild(turned, KeepWorld::Yes);
  EXPECT_EQ(turned->rotation(), EulerRotation(0.3, 0.5, 0.2));
  EXPECT_EQ(turned->localRotation(), EulerRotation(0.3, 0.5, 0.2));
  parent->addChild(turned, KeepWorld::Yes);
  root->addChild(turned, KeepWorld::Yes);
  EXPECT_TRUE(near(turned->rotation().asVec3(), {0.3, 0.5, 0.2}));
}

TEST(Transform, DirectionSetters) {
  auto o = SceneObject::create();
  o->setForward({1, 0, 0});
  EXPECT_TRUE(near(o->forward(), {1, 0, 0}));
  EXPECT_TRUE(near(o->up(), {0, 1, 0}));
  o->setForward({0, -3, 0});
  EXPECT_TRUE(near(o->forward(), {0, -1, 0}));
  // The object looks straight down at this point, so its up is horizontal; the setter has to bring
  // up back to (0, 1, 0) instead of turning on from the old pose.
  o->setRight({0, 0, 1});
  EXPECT_TRUE(near(o->right(), {0, 0, 1}));
  EXPECT_TRUE(near(o->up(), {0, 1, 0}));
  o->setUp({1, 1, 0});
  EXPECT_TRUE(near(o->up(), Vec3(1, 1, 0).normalized()));
  const EulerRotation before = o->rotation();
  o->setForward({0, 0, 0});  // no direction: no change
  EXPECT_EQ(o->rotation(), before);
}

TEST(SceneTree, NamesOrderAndScene) {
  testing::WorldFixture f;
  auto a = SceneObject::create("a");
  auto b = SceneObject::create("b");
  auto c = SceneObject::create("c");
  a->addChild(b);
  a->addChild(c);
  b->addChild(SceneObject::create("deep"));
  EXPECT_EQ(a->child(1), c);
  EXPECT_EQ(a->findDescendant("deep")->name(), "deep");
  EXPECT_FALSE(b->isInScene());
  f.world.root()->addChild(a);
  EXPECT_TRUE(b->isInScene());
  EXPECT_TRUE(f.world.root()->isInScene());
  // Accepting this would make a and b each other's ancestor, and walks up or down the tree would
  // not end.
  b->addChild(a);  // its own ancestor: refused
  EXPECT_EQ(a->parent(), f.world.root());
  b->removeFromParent();
  EXPECT_FALSE(b->isInScene());
  EXPECT_EQ(a->childCount(), 1u);
  // Moved within the scene, then left by a scene root that goes.
  c->addChild(b);
  EXPECT_TRUE(b->findDescendant("deep")->isInScene());
  auto lone = SceneObject::createSceneRoot();
  lone->addChild(b);
  EXPECT_EQ(b->findDescendant("deep")->sceneRoot(), lone.get());
  // b outlives the root because this test holds it; b and the child below it must both stop
  // counting as in a scene once the root is gone.
  lone.reset();
  EXPECT_FALSE(b->isInScene());
  EXPECT_FALSE(b->findDescendant("deep")->isInScene());
}

// The world transform, recomputed from scratch through every ancestor.
Affine composedWorld(const SceneObject& o) {
  Affine a = o.localTransform();
  // Each ancestor multiplies from the left, so a point passes through the object's own transform
  // first and the topmost one last. Only local transforms are read, so a stale cached world
  // transform cannot leak into the expected value.
  for (auto p = o.parent(); p; p = p->parent()) a = p->localTransform() * a;
  return a;
}

TEST(Transform, CachedWorldTransformsFollowEveryChange) {
  auto top = SceneObject::create("top");
  auto mid = SceneObject::create("mid");
  auto leaf = SceneObject::create("leaf");
  auto other = SceneObject::create("other");
  top->addChild(mid);
  mid->addChild(leaf);
  leaf->setLocalPosition({1, 2, 3});
  other->setLocalRotation(EulerRotation(0, kHalf, 0));
  // The changes run in order on the same objects and build on each other: mid has to be under
  // other before other turns, or that turn would not reach leaf, and the later return to top
  // starts from there.
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"top moves", [&] { top->setLocalPosition({10, 0, 0}); }},
      {"top turns", [&] { top->setLocalRotation(EulerRotation(0.3, 0.2, 0.1)); }},
      {"mid scales", [&] { mid->setLocalScale({2, 3, 4}); }},
      {"mid turns by field", [&] { mid->setField("LocalRotation.Y", Value(1.0)); }},
      {"mid placed in world space", [&] { mid->setPosition({5, 5, 5}); }},
      {"mid moved under another parent", [&] { other->addChild(mid); }},
      {"other turns", [&] { other->setRotation(EulerRotation(0, 0.5, 0)); }},
      {"mid back keeping its world transform", [&] { top->addChild(mid, KeepWorld::Yes); }},
      {"mid detached", [&] { mid->removeFromParent(); }},
  };
  for (const auto& c : cases) {
    leaf->position();  // read, so the change has a cache to undo
    c.change();
    const Affine expected = composedWorld(*leaf);
    EXPECT_TRUE(near(leaf->position(), expected.point({0, 0, 0}))) << c.name;
    EXPECT_TRUE(near(leaf->localToWorld({1, 0, 0}), expected.point({1, 0, 0}))) << c.name;
    // Only mid is given a scale, and leaf is unturned below it, so leaf's overall scale equals
    // mid's local one in each case.
    EXPECT_TRUE(near(leaf->lossyScale(), mid->localScale())) << c.name;
  }
}

TEST(SceneObjectFields, WorldFieldsAndComponentWrites) {
  auto parent = SceneObject::create();
  parent->setLocalPosition({1, 0, 0});
  auto o = SceneObject::create();
  parent->addChild(o);
  EXPECT_TRUE(o->setField("Position", Value(Vec3(4, 5, 6))));
  EXPECT_EQ(o->getField("LocalPosition")->asVec3(), Vec3(3, 5, 6));
  EXPECT_TRUE(o->setField("Position.Y", Value(9)));
  EXPECT_EQ(o->getField("Position")->asVec3(), Vec3(4, 9, 6));
  EXPECT_EQ(o->getField("Position.Z")->asNumber(), 6);
  EXPECT_TRUE(o->setField("Rotation", Value(EulerRotation(0, 1, 0))));
  EXPECT_TRUE(o->setField("Rotation.X", Value(0.5)));
  EXPECT_EQ(o->getField("Rotation")->asRotation(), EulerRotation(0.5, 1, 0));
  EXPECT_TRUE(o->setField("Velocity", Value(Vec3(1, 2, 3))));
  EXPECT_EQ(o->velocity(), Vec3(1, 2, 3));
  EXPECT_FALSE(o->setField("Position", Value("no")));
  EXPECT_FALSE(o->setField("Position.W", Value(1)));
  EXPECT_FALSE(o->getField("Nothing").has_value());
}

TEST(ChangeNotification, FiresOnWholeAndComponentWritesUntilRemoved) {
  auto o = SceneObject::create();
  int position = 0, local = 0, rotation = 0, motion = 0;
  auto id = o->addOnSet(WatchedField::Position, [&](SceneObject&) { ++position; });
  o->addOnSet(WatchedField::LocalPosition, [&](SceneObject&) { ++local; });
  o->addOnSet(WatchedField::Motion, [&](SceneObject&) { ++motion; });
  // An upright guard: corrects the rotation once, without looking at its own correction.
  bool bypass = false;
  o->addOnSet(WatchedField::Rotation, [&](SceneObject& self) {
    ++rotation;
    // The correction below fires this callback again. The counter has already gone up, so one
    // outside write counts twice, and returning here ends the recursion.
    if (bypass) return;
    bypass = true;
    self.setRotation(EulerRotation(0, self.rotation().y, 0));
    bypass = false;
  });
  o->setPosition({1, 1, 1});
  o->setField("Position.X", Value(3));
  // One call comes from the setter and one from the component write. The LocalPosition watcher
  // stays at 0 although the local position changed too: watchers answer to the field written, not
  // to what it affects.
  EXPECT_EQ(position, 2);
  EXPECT_EQ(local, 0);
  o->setField("Rotation.X", Value(0.7));
  EXPECT_EQ(rotation, 2);
  EXPECT_EQ(o->rotation(), EulerRotation(0, 0, 0));
  o->setField("Motion.Z", Value(2));
  EXPECT_EQ(motion, 1);
  EXPECT_EQ(o->onSetCallbacks(WatchedField::Position).size(), 1u);
  o->removeOnSet(WatchedField::Position, id);
  o->setPosition({0, 0, 0});
  EXPECT_EQ(position, 2);
}

TEST(SceneObjectFlags, LayerThirteenNeedsTheSystemAccess) {
  testing::WorldFixture f;
  auto o = SceneObject::create();
  o->setLayers({2, 4});
  EXPECT_EQ(o->layers().list(), (std::vector<int>{2, 4}));
  EXPECT_THROW(o->setLayers({13}), ScriptError);
  // The refused call must leave the old set whole, so the check has to come before the assignment.
  EXPECT_EQ(o->layers().list(), (std::vector<int>{2, 4}));
  o->setLayers({13}, f.access());
  EXPECT_TRUE(o->layers().has(13));
  EXPECT_THROW(o->setLayers({0}), ScriptError);
}

TEST(SceneObjectFlags, HiddenSubtreeAndOwnBlocks) {
  auto a = SceneObject::create();
  auto b = SceneObject::create();
  a->addChild(b);
  b->setHiddenSelf(true);
  EXPECT_TRUE(b->isVisibleInTree());
  a->setHidden(true);
  EXPECT_FALSE(b->isVisibleInTree());
  EXPECT_EQ(a->getField("IsHidden")->asBool(), true);
}

struct NodeLink {
  int id = 0;
};

TEST(SceneObjectSlots, TypedExtensions) {
  auto o = SceneObject::create();
  EXPECT_EQ(o->extension<NodeLink>(), nullptr);
  o->emplaceExtension<NodeLink>(NodeLink{7});
  ASSERT_NE(o->extension<NodeLink>(), nullptr);
  EXPECT_EQ(o->extension<NodeLink>()->id, 7);
  o->removeExtension<NodeLink>();
  EXPECT_EQ(o->extension<NodeLink>(), nullptr);
}

TEST(SceneObjectCopy, CopiesStateAndChildrenButNotScriptFields) {
  auto o = SceneObject::create("o");
  o->setLocalPosition({1, 2, 3});
  o->setPhysicsKind(PhysicsKind::Trigger);
  o->setCollisionGroups({3});
  o->setExtra("_node", Value(1));
  o->addChild(SceneObject::create("kid"));
  auto copy = o->copy(true);
  EXPECT_EQ(copy->name(), "o");
  EXPECT_EQ(copy->localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(copy->physicsKind(), PhysicsKind::Trigger);
  EXPECT_TRUE(copy->collisionGroups().has(3));
  EXPECT_TRUE(copy->extra("_node").isNil());
  ASSERT_EQ(copy->childCount(), 1u);
  // The children are copied as well, not shared: the same handle here would put one object under
  // two parents.
  EXPECT_NE(copy->child(0), o->child(0));
  EXPECT_EQ(o->copy(false)->childCount(), 0u);
  EXPECT_EQ(copy->parent(), nullptr);
}

}  // namespace
}  // namespace oblar
