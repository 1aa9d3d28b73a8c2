/*
 * Builds text nodes whose drawing object is the label itself, so text and colour pass straight
 * through the hooks to it. The label is configured and set up as a UI object before the node
 * exists; the node is then recorded by id and adopted.
 */
#include <cmath>

#include "platform/world.hpp"
#include "ui/uikit.hpp"

namespace oblar {

std::shared_ptr<TextNode> UIKitInstance::createText(const std::string& text, std::optional<RgbaColor> color,
                                                    const std::string& size) {
  auto label = TextLabel::create(world_.text(), text);
  label->setAnchor({0, 0});
  label->setKind(TextKind::World);
  label->setPadding(0);
  label->setColor(color.value_or(RgbaColor(0, 0, 0, 255)));
  label->setBackgroundColor(RgbaColor::transparent());
  // Measured from the camera in a straight line: wide enough for the corners of any screen.
  label->setMaxDistance(std::hypot(camera_->farPlane() + 100, 16384.0));
  // A size that fontSizeOf cannot resolve leaves the label's font size alone, yet the node still
  // keeps the string.
  if (auto fontSize = fontSizeOf(size)) label->setFontSize(*fontSize);
  setupUIObject(*label);
  auto node = std::shared_ptr<TextNode>(new TextNode(shared_from_this(), label, size));
  texts_[node->id()] = node;
  return adopt(node);
}

// The base is initialised first, so it copies label before the move into label_ empties the
// parameter.
TextNode::TextNode(const std::shared_ptr<UIKitInstance>& ui, std::shared_ptr<TextLabel> label,
                   std::string fontsize)
    : UINode(ui, uikit::NodeType::None, label), label_(std::move(label)), fontsize_(std::move(fontsize)) {
  _text = [this](const UINode&) { return label_ ? label_->text() : std::string(); };
  _setText = [this](UINode&, const std::string& text) {
    if (label_) label_->setText(text);
  };
  _color = [this](const UINode&) { return label_ ? label_->color() : RgbaColor(); };
  _setColor = [this](UINode&, const RgbaColor& c) {
    if (label_) label_->setColor(c);
  };
  // The label's width excludes its scale: 40 at scale 2 reads as 80.
  _width = [this](const UINode&) { return label_ ? label_->width() * label_->localScale().x : 0.0; };
  _height = [this](const UINode&) { return label_ ? label_->height() * label_->localScale().y : 0.0; };
}

}  // namespace oblar
