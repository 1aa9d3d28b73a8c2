// Items held by a player: on the head, on the back and in either hand, placed by the item's
// model points (current names first, then the older ones) on the carrying part's anchor.
#include <numbers>

#include "platform/world.hpp"
#include "play/player.hpp"

namespace oblar {

namespace {

// Each row names the body part that carries the item, the points looked up on the item and on the
// part, and a fallback anchor. The hand rows have a null legacyPoint, so they must not reach
// placeWorn, which looks it up; placeHeld names its older points itself.
struct PlaceRule {
  const char* part;
  const char* caller;
  const char* itemPoint;
  const char* legacyPoint;
  const char* anchorPoint;
  std::optional<Vec3> defaultAnchor;
};

const PlaceRule& ruleOf(HeldPlace place) {
  // Rows are picked by the enum's number, so they must stay in the order Hat, Backpack, LeftHand,
  // RightHand. Being static, the table outlives the returned reference.
  static const PlaceRule rules[] = {
      {"Head", "EquipHat", "ModelPoint_Hat", "Hat", "ModelPoint_Hat", Vec3(-0.5, 8.5, -0.5)},
      {"Body", "EquipBackpack", "ModelPoint_Backpack", "Backpack", "ModelPoint_Backpack", Vec3(0.5, 2.5, -1.5)},
      {"LeftHand", "EquipLeftHand", "ModelPoint_Hand_v2", nullptr, "palm", std::nullopt},
      {"RightHand", "EquipRightHand", "ModelPoint_Hand_v2", nullptr, "palm", std::nullopt},
  };
  return rules[static_cast<int>(place)];
}

bool isHand(HeldPlace place) { return place == HeldPlace::LeftHand || place == HeldPlace::RightHand; }

// The local position of a shape's point: its block coordinates in the shape's own space.
std::optional<Vec3> localPoint(const VoxelShape& shape, std::string_view name) {
  auto p = shape.point(name);
  return p ? std::optional<Vec3>(shape.blockToLocal(p->coordinates)) : std::nullopt;
}

// The part's own point wins; a part without it, or one that is no voxel shape, takes the row's
// default, which for a hand is zero.
Vec3 anchorOn(const SceneObject& part, const PlaceRule& rule) {
  auto* shape = dynamic_cast<const VoxelShape*>(&part);
  if (auto p = shape ? localPoint(*shape, rule.anchorPoint) : std::nullopt) return *p;
  return rule.defaultAnchor.value_or(Vec3::zero());
}

struct Placement {
  EulerRotation rotation;
  Vec3 offset;
  bool legacy = false;
};

// Head and back: the current point is turned and scaled, the legacy one taken as it stands.
Placement placeWorn(const VoxelShape& shape, const PlaceRule& rule) {
  if (auto p = shape.point(rule.itemPoint)) {
    const Vec3 local = shape.blockToLocal(p->coordinates);
    // The negation brings the point, not the item's origin, onto the anchor. Unrotated, at scale
    // 0.5 and with the point at (0, 2, 0), the offset is (0, -1, 0); on the default hat anchor
    // (-0.5, 8.5, -0.5) the item lands at (-0.5, 7.5, -0.5).
    return {p->rotation, rotate(p->rotation, -local) * shape.localScale()};
  }
  if (auto p = shape.point(rule.legacyPoint)) return {p->rotation, p->coordinates};
  return {};
}

// Hands: rotation and position are looked up independently; the older points make a legacy
// item, which is turned a further quarter about Z.
Placement placeHeld(const VoxelShape& shape) {
  Placement out;
  if (auto p = shape.point("ModelPoint_Hand_v2")) {
    out.rotation = p->rotation;
  } else if (auto p = shape.point("ModelPoint_Hand")) {
    out = {p->rotation, {}, true};
  } else if (auto p = shape.point("Hand")) {
    out = {p->rotation, {}, true};
  }
  Vec3 position;
  if (auto p = localPoint(shape, "ModelPoint_Hand_v2")) {
    position = *p;
  } else if (auto p = localPoint(shape, "ModelPoint_Hand")) {
    position = *p;
  } else if (auto p = shape.point("Hand")) {
    // Negated here and again below, so this point is added rather than subtracted: unrotated, (1,
    // 2, 0) gives (1, 2, 0) before the quarter turn and the scale.
    position = -p->coordinates;
  }
  Vec3 offset = rotate(out.rotation, -position);
  if (out.legacy) offset = rotate(EulerRotation(0, 0, std::numbers::pi / 2), offset);
  out.offset = offset * shape.localScale();
  return out;
}

}  // namespace

SceneObjectPtr Player::carrier(HeldPlace place) const { return findBodyPart(*this, ruleOf(place).part); }

std::shared_ptr<VoxelShape> Player::heldItem(HeldPlace place) const { return held_[static_cast<int>(place)].item; }

void Player::takeOff(HeldPlace place) {
  auto& slot = held_[static_cast<int>(place)];
  // The slot is emptied before the checks below, so it ends up free even when the item is left
  // where it is.
  auto item = std::move(slot.item);
  slot.item = nullptr;
  if (!item) return;
  // An item moved elsewhere meanwhile is no longer the player's to restore.
  auto part = carrier(place);
  if (!part || item->parent() != part) return;
  item->removeFromParent();
  if (auto* save = item->extension<HeldItemSave>()) {
    item->setPhysicsKind(save->physics);
    item->setCollisionGroups(save->collisionGroups);
    item->setCollidesWithGroups(save->collidesWithGroups);
    item->removeExtension<HeldItemSave>();
  }
}

void Player::equip(HeldPlace place, const std::shared_ptr<VoxelShape>& shape, std::string_view caller) {
  const PlaceRule& rule = ruleOf(place);
  auto part = carrier(place);
  if (!part) {
    world_.console().print("⚠️ Player:" + std::string(caller) + " - the player has no " + rule.part + " yet");
    return;
  }
  // Must come before the save below: wearing the same item again first gives it back its own
  // settings, otherwise the save would record the disabled ones.
  takeOff(place);
  if (!shape) return;
  // An item sits in one place at a time, and leaving the other slot restores its settings before
  // they are saved anew.
  for (HeldPlace other : {HeldPlace::Hat, HeldPlace::Backpack, HeldPlace::LeftHand, HeldPlace::RightHand}) {
    if (other != place && heldItem(other) == shape) takeOff(other);
  }
  shape->setPivot(shape->size() * 0.5);
  shape->emplaceExtension<HeldItemSave>(
      HeldItemSave{shape->physicsKind(), shape->collisionGroups(), shape->collidesWithGroups()});
  shape->setPhysicsKind(PhysicsKind::Disabled);
  shape->setCollisionGroups(CollisionGroups{});
  shape->setCollidesWithGroups(CollisionGroups{});
  held_[static_cast<int>(place)].item = shape;

  const Placement at = isHand(place) ? placeHeld(*shape) : placeWorn(*shape, rule);
  part->addChild(shape);
  shape->setLocalRotation(at.rotation);
  shape->setLocalPosition(at.offset + anchorOn(*part, rule));
  if (at.legacy) {
    // For a legacy item placeHeld has turned only the offset; the rotation gets its quarter turn
    // here.
    shape->setLocalRotation(shape->localQuaternion() *
                            Quaternion::axisAngle(Vec3(0, 0, 1), std::numbers::pi / 2));
  }
}

void Player::EquipHat(const std::shared_ptr<VoxelShape>& shape) { equip(HeldPlace::Hat, shape, "EquipHat"); }
void Player::EquipBackpack(const std::shared_ptr<VoxelShape>& shape) {
  equip(HeldPlace::Backpack, shape, "EquipBackpack");
}
void Player::EquipLeftHand(const std::shared_ptr<VoxelShape>& shape) {
  equip(HeldPlace::LeftHand, shape, "EquipLeftHand");
}
void Player::EquipRightHand(const std::shared_ptr<VoxelShape>& shape) {
  equip(HeldPlace::RightHand, shape, "EquipRightHand");
}

void Player::SwapHands() {
  // Both are read first, since the calls below empty the slots. With A in the right hand and B in
  // the left, the first call takes off A and moves B to the right; the second puts A in the left.
  // A null from an empty hand only clears the hand it is passed to.
  auto right = heldItem(HeldPlace::RightHand);
  auto left = heldItem(HeldPlace::LeftHand);
  EquipRightHand(left);
  EquipLeftHand(right);
}

}  // namespace oblar
