/*
 * Creates and clones image quads and computes their flat bounding box at z = 0.
 */
#include "platform/image_quad.hpp"

namespace oblar {

std::shared_ptr<ImageQuad> ImageQuad::create(std::string name) {
  return std::shared_ptr<ImageQuad>(new ImageQuad(std::move(name)));
}

std::shared_ptr<SceneObject> ImageQuad::cloneSelf() const { return std::shared_ptr<ImageQuad>(new ImageQuad(*this)); }

std::optional<AxisBox> ImageQuad::localBoundingBox() const {
  // The anchor is a fraction of the size: width 4 with anchor x 0.5 spans -2 to 2.
  const Vec3 min{-anchor_.x * width_, -anchor_.y * height_, 0};
  return AxisBox(min, min + Vec3(width_, height_, 0));
}

}  // namespace oblar
