/*
 * Decides when a frame needs drawing and measures how often that happens. sceneSignature folds the
 * screen size, the sky and the visible object tree into one 64-bit number; FramePacer compares it
 * with the number of the last drawn frame. A draw is reported back through drew, without which due
 * would go on comparing with the old frame. FrameStats separately counts frames and draw times and
 * turns them into a line of text.
 */
#include "window/frame_pacing.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "platform/camera.hpp"
#include "platform/image_quad.hpp"
#include "platform/screen.hpp"
#include "platform/sky.hpp"
#include "platform/text_label.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"

namespace oblar::window {

namespace {

// Mixes 64-bit words: a multiply and a shift a word.
class Hash {
 public:
  void word(std::uint64_t w) {
    // Unsigned overflow wraps, which the mixing relies on. Each word is mixed into the previous
    // result, so the order of the add calls counts.
    value_ = (value_ ^ w) * 0x9E3779B97F4A7C15ull;
    value_ ^= value_ >> 29;
  }
  template <class T>
  void add(const T& v) {
    // Larger types need an overload of their own. A std::string must be passed as a string_view,
    // or this template would be chosen and fail here.
    static_assert(sizeof(T) <= 8);
    std::uint64_t w = 0;
    std::memcpy(&w, &v, sizeof v);
    word(w);
  }
  void add(const Vec3& v) { add(v.x), add(v.y), add(v.z); }
  void add(const Vec2& v) { add(v.x), add(v.y); }
  void add(const Quaternion& q) { add(q.w), add(q.x), add(q.y), add(q.z); }
  void add(const RgbaColor& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
  void add(std::string_view s) {
    // The length goes in first, because the last word is padded with zeros. A text of 10 bytes
    // adds its length, one full word and one word with 2 bytes in use.
    add(s.size());
    for (std::size_t i = 0; i < s.size(); i += 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, s.data() + i, std::min<std::size_t>(8, s.size() - i));
      word(w);
    }
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 14695981039346656037ull;
};

void addDrawn(Hash& h, const SceneObject& o) {
  if (auto* quad = dynamic_cast<const ImageQuad*>(&o)) {
    h.add(quad->color()), h.add(quad->width()), h.add(quad->height()), h.add(quad->anchor());
    // Images enter by address and size, not by their bytes, which keeps the walk cheap; voxel
    // shapes likewise enter by block count and palette address.
    h.add(quad->image().data()), h.add(quad->image().size()), h.add(quad->isMask());
  } else if (auto* label = dynamic_cast<const TextLabel*>(&o)) {
    h.add(std::string_view(label->text())), h.add(label->color()), h.add(label->backgroundColor());
    h.add(label->fontSize()), h.add(label->anchor()), h.add(label->maxWidth()), h.add(label->padding());
  } else if (auto* shape = dynamic_cast<const VoxelShape*>(&o)) {
    h.add(shape->blockCount()), h.add(&shape->palette()), h.add(shape->drawFlags());
  } else if (auto* camera = dynamic_cast<const SceneCamera*>(&o)) {
    h.add(camera->isOn()), h.add(camera->fieldOfView());
    const auto viewport = camera->viewport().value_or(ScreenRect{});
    h.add(viewport.x), h.add(viewport.y), h.add(viewport.width), h.add(viewport.height);
  } else if (auto* light = dynamic_cast<const SceneLight*>(&o)) {
    h.add(light->on), h.add(light->color), h.add(light->intensity);
  }
}

void addTree(Hash& h, const SceneObject& o) {
  // The object's address is part of the signature, so replacing an object with an equal one still
  // counts as a change.
  h.add(&o), h.add(o.localPosition()), h.add(o.localQuaternion()), h.add(o.localScale());
  h.add(o.isHiddenSelf()), h.add(o.isHidden()), h.add(o.childCount());
  // Ends the walk for the whole subtree, while isHiddenSelf below leaves out only this object's
  // own look and still visits its children.
  if (o.isHidden()) return;
  if (!o.isHiddenSelf()) addDrawn(h, o);
  for (const auto& child : o.children()) addTree(h, *child);
}

}  // namespace

std::uint64_t sceneSignature(const World& world) {
  Hash h;
  h.add(world.screen().size());
  if (const Sky* sky = world.loaded<Sky>()) {
    h.add(sky->sky.skyColor), h.add(sky->sky.horizonColor), h.add(sky->sky.abyssColor), h.add(sky->sky.lightColor);
    h.add(sky->fog.on), h.add(sky->fog.color), h.add(sky->fog.near), h.add(sky->fog.far);
    h.add(sky->ambientLight.skyLightFactor), h.add(sky->ambientLight.dirLightFactor);
  }
  addTree(h, *world.root());
  return h.value();
}

bool FramePacer::due(std::uint64_t signature, double now) const {
  // Any one reason is enough. The time limit also picks up changes that the signature does not
  // cover.
  return requested_ || signature != signature_ || now - lastDraw_ >= kRefreshSeconds;
}

void FramePacer::drew(std::uint64_t signature, double now) {
  requested_ = false;
  signature_ = signature;
  lastDraw_ = now;
}

void FrameStats::frame(double now, std::optional<double> drawSeconds) {
  // A negative start_ means that no frame has been counted yet, so times must not be negative.
  if (start_ < 0) start_ = now;
  ++frames_;
  if (drawSeconds) {
    ++drawn_;
    drawSeconds_ += *drawSeconds;
  }
}

std::optional<std::string> FrameStats::line(double now) {
  const double span = now - start_;
  // Returns nothing until a full second has been gathered, which also keeps the division by span
  // away from zero.
  if (start_ < 0 || span < 1) return std::nullopt;
  // With 120 frames and 30 draws taking 0.06 seconds over a span of 2, this gives 60.0 fps, 30
  // drawn and 2.0 ms a draw.
  std::string text = fmt::format("stats: {:.1f} fps, {} drawn, {:.1f} ms a draw", frames_ / span, drawn_,
                                 drawn_ ? drawSeconds_ * 1000 / drawn_ : 0.0);
  // The next span starts here, so each line covers only the frames since the one before.
  start_ = now;
  frames_ = drawn_ = 0;
  drawSeconds_ = 0;
  return text;
}

}  // namespace oblar::window
