// Pointer routing: the hit test, and the press, release, drag and cancel of the one pointer
// an instance follows.
#include <utility>

#include "core/sfx.hpp"
#include "platform/input.hpp"
#include "platform/ray.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "ui/uikit.hpp"

namespace oblar {

std::optional<UIKitInstance::Hit> UIKitInstance::hitTest(const PointerInput& event) const {
  const auto& s = world_.screen();
  const SceneRay ray({(event.x - 0.5) * s.width(), (event.y - 0.5) * s.height(), 0}, {0, 0, 1});
  auto impact = ray.cast(*world_.root(), CollisionGroups{uikit::UI_COLLISION_GROUP});
  if (!impact) return std::nullopt;
  SceneObjectPtr object = impact->shape ? SceneObjectPtr(impact->shape) : impact->object;
  auto node = object ? nodeOf(*object) : nullptr;
  if (!node) return std::nullopt;
  return Hit{node, PointerHit{object, impact->block, 0, 0}};
}

Vec2 UIKitInstance::offsetOf(const UINode& node) {
  Vec3 p = node.pos();
  for (auto a = node.parent(); a; a = a->parent()) p += a->pos();
  return {p.x, p.y};
}

bool UIKitInstance::onPointerDown(const PointerInput& event) {
  if (pointerIndex_) return false;
  unfocusFocused();
  auto hit = hitTest(event);
  if (!hit || !(hit->node->hasOnPress() || hit->node->hasOnRelease())) return false;
  auto node = hit->node;
  pressed_ = node;
  if (node->hasOnPress()) {
    const auto& s = world_.screen();
    const Vec2 offset = offsetOf(*node);
    hit->hit.x = event.x * s.width() - offset.x;
    hit->hit.y = event.y * s.height() - offset.y;
    contain([&] { node->press(hit->hit); });
  }
  if (!node->isRemoved()) {
    const std::string sound = node->pressSound();
    if (!sound.empty()) {
      SoundConfig config;
      config.Spatialized = false;
      sfx_(sound, config);
    }
  }
  pointerIndex_ = event.index;
  return true;
}

bool UIKitInstance::onPointerUp(const PointerInput& event) {
  if (!pointerIndex_ || event.index != *pointerIndex_) return false;
  pointerIndex_.reset();
  // A node of the other instance removed during the press is gone as well.
  auto node = std::exchange(pressed_, nullptr);
  if (!node || node->isRemoved()) return false;
  auto hit = hitTest(event);
  if (hit && hit->node == node && node->hasOnRelease()) {
    contain([&] { node->release(hit->hit); });
  } else {
    contain([&] { node->cancel(); });
  }
  return true;
}

bool UIKitInstance::onPointerDrag(const PointerInput& event) {
  if (!pointerIndex_ || event.index != *pointerIndex_ || !pressed_ || !pressed_->hasOnDrag()) return false;
  auto node = pressed_;
  const auto& s = world_.screen();
  const Vec2 offset = offsetOf(*node);
  contain([&] { node->drag(event.x * s.width() - offset.x, event.y * s.height() - offset.y); });
  return true;
}

bool UIKitInstance::onPointerCancel(int index) {
  if (!pointerIndex_ || index != *pointerIndex_) return false;
  pointerIndex_.reset();
  auto node = std::exchange(pressed_, nullptr);
  if (!node || node->isRemoved()) return false;
  contain([&] { node->cancel(); });
  return true;
}

}  // namespace oblar
