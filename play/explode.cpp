/*
 * Each voxel shape met on the walk becomes a loose physics copy under the scene root, thrown by a
 * random velocity, and a timer of its own takes it out again.
 */
#include "play/explode.hpp"

#include <numbers>

#include "core/hierarchyactions.hpp"
#include "platform/map_shape.hpp"
#include "platform/random.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

// Forward at 50 up to 150, pitched up by up to half a turn and turned by any yaw.
Vec3 throwVelocity(RandomSource& random) {
  // Separate statements fix the order of the three draws, which call arguments would leave open. A
  // first draw of 0.5 gives speed 100.
  const double r1 = random.uniform();
  const double r2 = random.uniform();
  const double r3 = random.uniform();
  const EulerRotation turn(-r2 * std::numbers::pi, r3 * 2 * std::numbers::pi, 0);
  return rotate(turn, Vec3::forward() * (50 + r1 * 100));
}

}  // namespace

void Explode::shapes(const SceneObjectPtr& object) {
  auto& random = world_.require<RandomSource>();
  const auto& root = world_.root();
  const CollisionGroups mapGroups = world_.map()->collisionGroups();
  HierarchyActions::applyToDescendants(object, WalkOptions{.includeRoot = true}, [&](const SceneObjectPtr& node) {
    const auto* source = dynamic_cast<const VoxelShape*>(node.get());
    if (!source) return;
    auto copy = source->readOnlyCopy(false);
    // World values serve as local ones here because the copy's parent is the scene root.
    copy->setLocalScale(source->lossyScale());
    copy->setLocalPosition(source->position());
    copy->setLocalRotation(source->rotation());
    root->addChild(copy);
    copy->setPhysicsKind(PhysicsKind::Dynamic);
    copy->setCollisionGroups({});
    copy->setCollidesWithGroups(mapGroups);
    copy->setBounciness(kBounciness);
    copy->setVelocity(throwVelocity(random));
    // The callback's captured pointer keeps the copy alive until it is removed.
    world_.timers().after(kCopyLife, [copy] { copy->removeFromParent(); });
  });
}

}  // namespace oblar
