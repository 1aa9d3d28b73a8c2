// Pointer routing: the hit test, and the press, release, drag and cancel of the one pointer
// an instance follows.
#include <cmath>
#include <limits>
#include <utility>

#include "core/sfx.hpp"
#include "platform/input.hpp"
#include "platform/ray.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "ui/uikit.hpp"

namespace oblar {

namespace {

using Links = uikit::Shared::Links;

float below(double v) {
  const float f = static_cast<float>(v);
  return f > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

float above(double v) {
  const float f = static_cast<float>(v);
  return f < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

// The XY extent of the object's collision box as drawn (its world box, from the cached world
// transform), with a little slack so that it is never short of a real hit; empty without a box.
void place(Links::Box& box, Links::Entry& entry) {
  const SceneObject& object = *entry.object;
  entry.version = object.placementVersion();
  entry.always = !object.assignedCollisionBox();
  const Affine world = object.worldTransform();
  const auto extent = object.collisionBox();
  if (!extent) {
    box = {1, 1, -1, -1};
    return;
  }
  const Vec3 c = extent->center(), h = extent->size() * 0.5;
  const double cx = world.m[0] * c.x + world.m[1] * c.y + world.m[2] * c.z + world.t.x;
  const double cy = world.m[3] * c.x + world.m[4] * c.y + world.m[5] * c.z + world.t.y;
  double hx = std::fabs(world.m[0]) * h.x + std::fabs(world.m[1]) * h.y + std::fabs(world.m[2]) * h.z;
  double hy = std::fabs(world.m[3]) * h.x + std::fabs(world.m[4]) * h.y + std::fabs(world.m[5]) * h.z;
  const double slack = 1e-9 * (1 + std::fabs(cx) + std::fabs(cy) + hx + hy);
  hx += slack;
  hy += slack;
  box = {below(cx - hx), below(cy - hy), above(cx + hx), above(cy + hy)};
}

// Brings the boxes up to date: all of them after a link change, those whose object moved after
// a change in the scene, those without an assigned box always, and no other while the scene
// stands still.
void refresh(Links& links, const SceneObject& scene) {
  bool changed = false;
  if (links.relinked) {
    links.boxes.resize(links.objects.size());
    links.entries.clear();
    for (const auto& [seq, object] : links.objects) {
      links.entries.push_back({object, 0, false});
      place(links.boxes[links.entries.size() - 1], links.entries.back());
    }
    links.relinked = false;
    changed = true;
  } else if (links.seen != scene.sceneChanges()) {
    for (std::size_t i = 0; i < links.entries.size(); ++i) {
      auto& e = links.entries[i];
      if (e.version != e.object->placementVersion()) {
        place(links.boxes[i], e);
        changed = true;
      }
    }
  }
  links.seen = scene.sceneChanges();
  if (changed) {
    links.always.clear();
    for (std::size_t i = 0; i < links.entries.size(); ++i) {
      if (links.entries[i].always) links.always.push_back(i);
    }
  }
  for (std::size_t i : links.always) place(links.boxes[i], links.entries[i]);
}

}  // namespace

std::optional<UIKitInstance::Hit> UIKitInstance::hitTest(const PointerInput& event) const {
  // The kit's objects stand in front of an orthographic camera looking along +Z, so a press
  // is a point: a scan of the linked objects' cached screen boxes, an exact ray test only
  // under the point.
  const auto& s = world_.screen();
  const Vec3 origin((event.x - 0.5) * s.width(), (event.y - 0.5) * s.height(), 0);
  const SceneRay ray(origin, {0, 0, 1});
  const SceneObject* scene = world_.root().get();
  auto& links = *shared_->links;
  refresh(links, *scene);
  std::optional<RayImpact> best;
  const double x = origin.x, y = origin.y;
  for (std::size_t i = 0; i < links.boxes.size(); ++i) {
    const auto& b = links.boxes[i];
    if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1) continue;
    const SceneObject& object = *links.entries[i].object;
    if (object.sceneRoot() != scene || object.physicsKind() == PhysicsKind::Disabled ||
        !object.collisionGroups().has(uikit::UI_COLLISION_GROUP))
      continue;
    auto impact = ray.castAgainst(object);
    if (impact && (!best || impact->distance < best->distance)) best = std::move(impact);
  }
  if (!best) return std::nullopt;
  SceneObjectPtr object = best->shape ? SceneObjectPtr(best->shape) : best->object;
  auto node = object ? nodeOf(*object) : nullptr;
  if (!node) return std::nullopt;
  return Hit{node, PointerHit{object, best->block, 0, 0}};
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
