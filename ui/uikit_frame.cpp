/*
 * Creates plain nodes and frames, and connects a frame's generic node properties to an image quad.
 * UINode knows nothing of quads: its size, colour, mask and collider calls go through function
 * slots that the FrameNode constructor fills. Combo box lists get their rim from the same
 * frameQuad() helper.
 */
#include "platform/world.hpp"
#include "ui/uikit.hpp"

namespace oblar {

UINodePtr UIKitInstance::createNode() {
  return adopt(
      UINodePtr(new UINode(shared_from_this(), uikit::NodeType::None, SceneObject::create("UINode"))));
}

std::shared_ptr<ImageQuad> UIKitInstance::frameQuad(std::optional<RgbaColor> color,
                                                    const FrameConfig& config) {
  auto quad = ImageQuad::create("UIFrame");
  // An image wins over a colour given with it. Without either, the quad is transparent.
  if (config.image) {
    world_.console().print("image taken into account");
    quad->setImage(*config.image);
    quad->setDoubleSided(true);
  } else {
    quad->setColor(color.value_or(RgbaColor::transparent()));
    quad->setDoubleSided(false);
  }
  setupUIObject(*quad);
  return quad;
}

std::shared_ptr<FrameNode> UIKitInstance::createFrame(std::optional<RgbaColor> color,
                                                      const FrameConfig& config) {
  auto quad = frameQuad(color, config);
  auto node = std::shared_ptr<FrameNode>(new FrameNode(shared_from_this(), quad));
  link(*quad, node);
  return adopt(node);
}

// The base is initialised first and takes a copy of the pointer, so moving it into quad_
// afterwards is what lets both hold the same quad. The slots test quad_ because clearKind() resets
// it on removal.
FrameNode::FrameNode(const std::shared_ptr<UIKitInstance>& ui, std::shared_ptr<ImageQuad> quad)
    : UINode(ui, uikit::NodeType::Frame, quad), quad_(std::move(quad)) {
  _width = [this](const UINode&) { return quad_ ? quad_->width() : 0.0; };
  _height = [this](const UINode&) { return quad_ ? quad_->height() : 0.0; };
  _depth = 0.0;
  _setWidth = [this](UINode&, std::optional<double> v) {
    // An absent value is ignored, so a frame keeps its size.
    if (!quad_ || !v) return;
    quad_->setWidth(*v);
    // The collision box is fitted again after each size change, so the area that takes presses
    // follows the quad.
    UIKitInstance::fitCollisionBox(*quad_);
  };
  _setHeight = [this](UINode&, std::optional<double> v) {
    if (!quad_ || !v) return;
    quad_->setHeight(*v);
    UIKitInstance::fitCollisionBox(*quad_);
  };
  _color = [this](const UINode&) { return quad_ ? quad_->color() : RgbaColor(); };
  _setColor = [this](UINode&, const RgbaColor& c) {
    if (quad_) quad_->setColor(c);
  };
  _setIsMask = [this](UINode&, bool mask) {
    if (quad_) quad_->setMask(mask);
  };
  // UINode calls this whenever a press or release handler is written.
  _setCollider = [this](UINode&, bool hittable) {
    if (quad_) UIKitInstance::setHittable(*quad_, hittable);
  };
}

void FrameNode::setImage(ByteData image) {
  if (!quad_) return;
  quad_->setImage(std::move(image));
  quad_->setColor(RgbaColor::white());
  quad_->setDoubleSided(true);
}

}  // namespace oblar
