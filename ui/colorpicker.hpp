// The colour picker: a panel for choosing a colour by hue, saturation and value, with an
// optional opacity, a preview swatch, a colour-code field and a close button. Its owner
// parents it, places it, bounds its size and listens to its callbacks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/values.hpp"
#include "ui/colorpicker_layout.hpp"
#include "ui/colorpicker_state.hpp"
#include "ui/uikit.hpp"

namespace oblar {

struct Theme;

namespace colorpicker {

// A size limit: a number, or a function asked at each layout.
using SizeLimit = std::variant<double, std::function<double()>>;
double readLimit(const SizeLimit& limit);

}  // namespace colorpicker

struct ColorPickerConfig {
  // With a colour, the close button's background, its text then white.
  std::optional<RgbaColor> closeBtnColor;
  std::string closeBtnIcon = "\u274C";
  // Paint the close button with the current colour (over white) at each colour change.
  bool previewColorInCloseBtn = false;
  bool transparency = true;
  bool colorPreview = true;
  bool colorCode = true;
  colorpicker::SizeLimit maxWidth = 500.0;
  colorpicker::SizeLimit maxHeight = 300.0;
  // The theme's padding around every part.
  bool extraPadding = false;
  // The instance to build on; the shared one when null.
  UIKitInstance* uikit = nullptr;
};

// A picker. Its node is a plain node holding every part; the node keeps the picker alive, so
// a picker lives as long as its node.
class ColorPickerInstance : public std::enable_shared_from_this<ColorPickerInstance> {
 public:
  using PickCallback = std::function<void(ColorPickerInstance&, const RgbaColor&)>;
  using Callback = std::function<void(ColorPickerInstance&)>;

  static constexpr int paletteShapeSize = colorpicker::kPaletteShapeSize;
  static constexpr int nbAlphaSteps = colorpicker::kNbAlphaSteps;

  // The configuration without its instance; an owner may change the limits and call refresh.
  ColorPickerConfig config;

  // After every pick on the grid, the hue column or an opacity step, with getColor.
  PickCallback didPickColor;
  // At the end of close.
  Callback didClose;
  // When set, a release of the close button calls it instead of close.
  std::function<void()> onClose;
  // At the end of every layout.
  Callback didRefresh;

  // The picker's node; null once it was removed.
  UINodePtr node() const { return node_.lock(); }

  // Takes the colour's hue, saturation and value (not its alpha) and shows them; absent
  // changes nothing. didPickColor is not called.
  void setColor(std::optional<RgbaColor> color);
  // The current colour with the current opacity.
  RgbaColor getColor() const { return color_.getColor(); }
  // Stores the limits in config and lays out.
  void setMaxSize(colorpicker::SizeLimit width, colorpicker::SizeLimit height);
  // Lays the panel out for the limits in config.
  void refresh();
  // Detaches the picker (show() on its node brings it back on the root), then didClose.
  void close();

  const RgbaColor& currentColor() const { return color_.currentColor; }
  int currentAlpha() const { return color_.currentAlpha; }
  const std::optional<colorpicker::Hsv>& previousColor() const { return color_.previousColor; }
  const colorpicker::Sizing& sizing() const { return sizing_; }

  // The parts.
  const std::shared_ptr<FrameNode>& background() const { return background_; }
  const std::shared_ptr<ButtonNode>& closeBtn() const { return closeBtn_; }
  // Null without the code field.
  const std::shared_ptr<TextInputNode>& colorCode() const { return colorCode_; }
  std::shared_ptr<VoxelShape> finalShape() const { return preview_ ? preview_->shape() : nullptr; }
  const std::shared_ptr<ShapeNode>& preview() const { return preview_; }
  const std::shared_ptr<ShapeNode>& grid() const { return grid_; }
  const std::shared_ptr<ShapeNode>& hueColumn() const { return hue_; }
  // Null without the opacity column.
  const std::shared_ptr<FrameNode>& opacityColumn() const { return alphaFrame_; }
  const std::shared_ptr<ShapeNode>& opacitySteps() const { return alphaSteps_; }
  const std::shared_ptr<ShapeNode>& ring() const { return ring_; }
  const std::shared_ptr<ShapeNode>& hueCursor() const { return hueCursor_; }
  const std::shared_ptr<ShapeNode>& opacityCursor() const { return alphaCursor_; }

 private:
  friend class ColorPicker;
  ColorPickerInstance(std::shared_ptr<const Theme> theme, ColorPickerConfig config);

  void build(UIKitInstance& ui);
  void buildColumns(UIKitInstance& ui, const UINodePtr& node);
  void buildBottomBar(UIKitInstance& ui, const UINodePtr& node);
  void wirePicks();
  void wireCodeField();
  std::shared_ptr<ShapeNode> addShape(UIKitInstance& ui, const UINodePtr& parent,
                                      const std::shared_ptr<VoxelShape>& shape);
  void placeParts();
  void placeCursors(bool exactRing);

  void refreshColor();
  void picked();
  void pickGrid(double x, double y);
  void pickHue(double y);
  void pickStep(const PointerHit& hit);
  // Reads the field's text; a colour so read goes to setColor. Gives whether one was read.
  bool enterCode();

  std::shared_ptr<const Theme> theme_;
  std::weak_ptr<UINode> node_;
  colorpicker::ColorState color_;
  colorpicker::Sizing sizing_;
  std::shared_ptr<FrameNode> background_;
  std::shared_ptr<ShapeNode> grid_;
  std::shared_ptr<ShapeNode> hue_;
  std::shared_ptr<FrameNode> alphaFrame_;
  std::shared_ptr<ShapeNode> checkerboard_;
  std::shared_ptr<ShapeNode> alphaSteps_;
  std::shared_ptr<ShapeNode> preview_;
  std::shared_ptr<TextInputNode> colorCode_;
  std::shared_ptr<ButtonNode> closeBtn_;
  std::shared_ptr<ButtonNode> measure_;
  std::shared_ptr<ShapeNode> ring_;
  std::shared_ptr<ShapeNode> hueCursor_;
  std::shared_ptr<ShapeNode> alphaCursor_;
};

class ColorPicker {
 public:
  static constexpr std::string_view kName = "colorpicker";

  explicit ColorPicker(World& world) : world_(world) {}

  // Builds the parts and lays the picker out once, on the configured instance's root.
  std::shared_ptr<ColorPickerInstance> create(ColorPickerConfig config = {});

 private:
  World& world_;
};

}  // namespace oblar
