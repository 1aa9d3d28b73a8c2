// Flat quads showing a colour or an image (PNG or JPEG bytes), 1 x 1 by default.
#pragma once

#include <memory>

#include "platform/scene_object.hpp"

namespace oblar {

class ImageQuad : public SceneObject {
 public:
  static std::shared_ptr<ImageQuad> create(std::string name = "Quad");
  std::string_view typeName() const override { return "ImageQuad"; }

  const RgbaColor& color() const { return color_; }
  void setColor(const RgbaColor& c) { color_ = c; }
  // The image bytes as given; empty when the quad shows its colour only.
  const ByteData& image() const { return image_; }
  void setImage(ByteData bytes) { image_ = std::move(bytes); }
  double width() const { return width_; }
  void setWidth(double w) { width_ = w; }
  double height() const { return height_; }
  void setHeight(double h) { height_ = h; }
  // The point of the quad at the object's origin, in fractions; (0, 0) is the bottom left.
  const Vec2& anchor() const { return anchor_; }
  void setAnchor(const Vec2& a) { anchor_ = a; }
  bool isDoubleSided() const { return doubleSided_; }
  void setDoubleSided(bool d) { doubleSided_ = d; }
  // A mask clips its children to its rectangle.
  bool isMask() const { return mask_; }
  void setMask(bool m) { mask_ = m; }

  // The rectangle around the anchor, with no depth.
  std::optional<AxisBox> localBoundingBox() const override;

 protected:
  explicit ImageQuad(std::string name) : SceneObject(std::move(name)) {}
  ImageQuad(const ImageQuad&) = default;
  std::shared_ptr<SceneObject> cloneSelf() const override;

 private:
  RgbaColor color_ = RgbaColor::white();
  ByteData image_;
  double width_ = 1;
  double height_ = 1;
  Vec2 anchor_;
  bool doubleSided_ = false;
  bool mask_ = false;
};

}  // namespace oblar
