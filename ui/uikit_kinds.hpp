// The basic node kinds: frames, shape nodes, texts and buttons.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/image_quad.hpp"
#include "platform/text_label.hpp"
#include "platform/voxel_shape.hpp"
#include "ui/uikit_metrics.hpp"
#include "ui/uikit_node.hpp"

namespace oblar {

struct FrameConfig {
  // PNG or JPEG bytes shown on the quad.
  std::optional<ByteData> image;
};

// A rectangle of colour or image that can clip its children and take presses. Its press and
// release handlers may take no arguments.
class FrameNode : public UINode {
 public:
  std::string_view typeName() const override { return "frameNode"; }
  // The quad; the same object as object(). Null after removal.
  const std::shared_ptr<ImageQuad>& background() const { return quad_; }
  // Shows the image bytes on the quad, white and double-sided.
  void setImage(ByteData image);

 protected:
  friend class UIKitInstance;
  FrameNode(const std::shared_ptr<UIKitInstance>& ui, std::shared_ptr<ImageQuad> quad);
  void clearKind() override { quad_.reset(); }

 private:
  std::shared_ptr<ImageQuad> quad_;
};

struct ShapeNodeConfig {
  // Width, height and depth are all the box's diagonal, so the shape can turn inside the node.
  bool spherized = false;
  // Leaves the shape unturned (its back to the camera).
  bool doNotFlip = false;
};

// A voxel shape fitted to the node's box. The node's origin is the bottom-left-front corner
// of the shape's box; `pivot` turns the shape about the box's centre.
class ShapeNode : public UINode {
 public:
  std::string_view typeName() const override { return "shapeNode"; }
  const SceneObjectPtr& pivot() const { return pivot_; }
  const std::shared_ptr<VoxelShape>& shape() const { return shape_; }
  const ShapeNodeConfig& config() const { return config_; }

  // Re-measures and re-centres the shape (after its blocks changed).
  void refresh();
  // Shows another shape at the current on-screen size; with doNotRefresh it shows from the
  // next refresh.
  void setShape(const std::shared_ptr<VoxelShape>& shape, bool doNotRefresh = false);

  // Measurements in the pivot's space at object scale 1.
  const AxisBox& aabb() const { return aabb_; }
  double aabbWidth() const { return aabb_.size().x; }
  double aabbHeight() const { return aabb_.size().y; }
  double aabbDepth() const { return aabb_.size().z; }
  double diameter() const { return diameter_; }

 protected:
  friend class UIKitInstance;
  ShapeNode(const std::shared_ptr<UIKitInstance>& ui, const ShapeNodeConfig& config);
  std::optional<double> attachedZ() const override { return -uikit::UI_FAR / 2; }
  void clearKind() override;

 private:
  double measured(double extent) const { return config_.spherized ? diameter_ : extent; }
  void scaleTo(std::optional<double> value, int axis);

  SceneObjectPtr pivot_;
  std::shared_ptr<VoxelShape> shape_;
  ShapeNodeConfig config_;
  AxisBox aabb_;
  double diameter_ = 0;
};

// One text label. Its size is the measured text; size writes are ignored.
class TextNode : public UINode {
 public:
  std::string_view typeName() const override { return "textNode"; }
  const std::shared_ptr<TextLabel>& label() const { return label_; }
  // The size class given at creation: "default", "big", "small" or any other text.
  const std::string& fontsize() const { return fontsize_; }

 protected:
  friend class UIKitInstance;
  TextNode(const std::shared_ptr<UIKitInstance>& ui, std::shared_ptr<TextLabel> label, std::string fontsize);
  void clearKind() override { label_.reset(); }

 private:
  std::shared_ptr<TextLabel> label_;
  std::string fontsize_;
};

struct ButtonConfig {
  bool borders = true;
  bool underline = false;  // only drawn without borders
  bool padding = true;
  bool shadow = true;
  std::string textSize = "default";
  // Played on every press; "" for none.
  std::string sound = "button_1";
};

// One colour set of a button: background, top-and-right border, bottom-and-left border, text.
struct ButtonColors {
  RgbaColor background;
  RgbaColor topRight;
  RgbaColor bottomLeft;
  RgbaColor text;
};

// A label with padding, borders, underline and shadow that changes colour with its state.
// Its handlers take (self) or nothing.
class ButtonNode : public UINode {
 public:
  std::string_view typeName() const override { return "buttonNode"; }
  const ButtonConfig& config() const { return config_; }
  const std::shared_ptr<TextNode>& content() const { return content_; }
  const std::shared_ptr<ImageQuad>& background() const { return background_; }
  // Top, right, bottom, left; null without borders.
  const std::array<std::shared_ptr<ImageQuad>, 4>& borders() const { return borders_; }
  const std::shared_ptr<ImageQuad>& underline() const { return underline_; }
  const std::shared_ptr<ImageQuad>& shadow() const { return shadow_; }

  uikit::State state() const { return state_; }
  bool selected() const { return selected_; }
  bool disabled() const { return disabled_; }
  std::optional<double> fixedWidth() const { return fixedWidth_; }
  std::optional<double> fixedHeight() const { return fixedHeight_; }

  const ButtonColors& colors() const { return colors_; }
  const ButtonColors& colorsPressed() const { return colorsPressed_; }
  const ButtonColors& colorsSelected() const { return colorsSelected_; }
  const ButtonColors& colorsDisabled() const { return colorsDisabled_; }
  // Set a colour set; an absent colour keeps that part. Unless doNotRefresh, the button shows
  // its colours again at once.
  void setColor(std::optional<RgbaColor> background, std::optional<RgbaColor> text = std::nullopt,
                bool doNotRefresh = false);
  void setColorPressed(std::optional<RgbaColor> background, std::optional<RgbaColor> text = std::nullopt,
                       bool doNotRefresh = false);
  void setColorSelected(std::optional<RgbaColor> background, std::optional<RgbaColor> text = std::nullopt,
                        bool doNotRefresh = false);
  void setColorDisabled(std::optional<RgbaColor> background, std::optional<RgbaColor> text = std::nullopt,
                        bool doNotRefresh = false);

  void select();
  void unselect();
  void enable();
  void disable();

 protected:
  friend class UIKitInstance;
  ButtonNode(const std::shared_ptr<UIKitInstance>& ui, const ButtonConfig& config);
  void build(const std::string& label);
  void writePress(PressHandler handler) override;
  void writeRelease(PressHandler handler) override;
  void writeCancel(CancelHandler handler) override;
  void clearKind() override;
  std::string pressSound() const override { return config_.sound; }

  // Lays the parts out around the label and shows the colours of the current state.
  void refreshLayout();
  void refreshColor();

 private:
  void setColorSet(ButtonColors& set, std::optional<RgbaColor> background, std::optional<RgbaColor> text,
                   bool doNotRefresh);
  // Sets selected or disabled and shows the colours again, when it changes.
  void setFlag(bool& flag, bool value);
  // The slot of a release or cancel: back to idle, then the handler.
  Slot endSlot(PressHandler handler);

  ButtonConfig config_;
  std::shared_ptr<TextNode> content_;
  std::shared_ptr<ImageQuad> background_;
  std::array<std::shared_ptr<ImageQuad>, 4> borders_;
  std::shared_ptr<ImageQuad> underline_;
  std::shared_ptr<ImageQuad> shadow_;
  uikit::State state_ = uikit::State::Idle;
  bool selected_ = false;
  bool disabled_ = false;
  std::optional<double> fixedWidth_;
  std::optional<double> fixedHeight_;
  ButtonColors colors_, colorsPressed_, colorsSelected_, colorsDisabled_;
};

}  // namespace oblar
