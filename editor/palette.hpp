// The palette widget: a grid of colour squares above three buttons (delete "➖", edit "✏️",
// add "➕"), one square selected. The colours are the blocks of a small editable shape, one
// block a colour; that shape's palette is the widget's ordered list of colours, square i
// showing entry i. The widget keeps one square a colour, at most 255 of them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "ui/uikit.hpp"

namespace oblar {

struct Theme;

namespace palette {

inline constexpr const char* kDelete = "\u2796";
inline constexpr const char* kEdit = "\u270F\uFE0F";
inline constexpr const char* kAdd = "\u2795";
inline constexpr int kColumns = 6;
// What an item file stores.
inline constexpr int kMaxColors = 255;
// How far addColorOrCloseOneIfFound looks for a free colour.
inline constexpr int kCloseColorSteps = 50;

// The block of square i (from 1): six a row, left to right, rows going down from y = -1.
BlockCoords squareBlock(int square);
// The square of a block.
int blockSquare(const BlockCoords& block);

struct GridInput {
  int nbColors = 0;
  double padding = 6;
  double buttonHeight = 0;
  double buttonsWidth = 0;  // the three buttons together
  double maxHeight = 200;
  double maxSquareSize = 40;
  double maxGridWidth = 0;  // the screen's share for the grid
};
struct GridLayout {
  double square = 0;
  double width = 0;  // of the grid
  double height = 0;
  double nodeWidth = 0;
  double nodeHeight = 0;
};
// The square side and grid size for n colours, and the node's size around them.
GridLayout layoutGrid(const GridInput& in);

// The next colour addColorOrCloseOneIfFound tries: each component one step towards `dir`
// (-1 or +1), a component at 0 not going down and one at 255 not going up.
RgbaColor closeColorStep(const RgbaColor& color, int dir);

}  // namespace palette

class PaletteNode : public std::enable_shared_from_this<PaletteNode> {
 public:
  // The widget's node; null once removed.
  UINodePtr node() const { return node_.lock(); }

  int nbColumns = palette::kColumns;
  double maxSquareSize = 40;
  double maxHeight = 200;
  double padding = 6;
  int _selectedIndex = 0;
  double _squareSize = 0;
  double _maxScreenWidthFactor = 0.5;
  std::shared_ptr<FrameNode> background;
  std::shared_ptr<ButtonNode> editBtn;
  std::shared_ptr<ButtonNode> addBtn;
  std::shared_ptr<ButtonNode> deleteBtn;
  std::shared_ptr<ShapeNode> selectionFrame;
  std::shared_ptr<EditableVoxelShape> colorsShape;
  std::shared_ptr<ShapeNode> colors;

  // Set by the owner; each is called with the widget first.
  std::function<void(PaletteNode&)> didRefresh;
  std::function<void(PaletteNode&, const RgbaColor&)> didAdd;
  std::function<void(PaletteNode&, std::optional<RgbaColor>)> didChangeSelection;
  std::function<void(PaletteNode&, int index, std::optional<RgbaColor>)> requiresEdit;

  int colorCount() const { return static_cast<int>(colorsShape->palette().size()); }
  // The colour of square i; absent outside 1..count.
  std::optional<RgbaColor> colorAt(int square) const;

  // A square of the colour after the last; unless skipped, laid out and selected. A full
  // widget prints "⚠️ palette is full" and gives false.
  bool addColor(const RgbaColor& color, bool skipRefreshAndSelect = false);
  // Selects the colour's square and gives false, or adds it (laid out, selected) and gives
  // true.
  bool selectOrAddColorIfMissing(const RgbaColor& color);
  // Adds the colour, or the nearest free one within 50 steps (written back into `color`);
  // false when none was found.
  bool addColorOrCloseOneIfFound(RgbaColor& color);
  // Replaces every square by the palette's colours (a repeated colour once); square 1 selected.
  void setColors(const ShapePalette& colors);
  void setColors(const VoxelShape& shape) { setColors(shape.palette()); }
  // Adds the colours the widget lacks; then square 1 is selected (none for an empty source).
  void mergeColors(const ShapePalette& colors);
  void mergeColors(const VoxelShape& shape) { mergeColors(shape.palette()); }
  std::optional<RgbaColor> getCurrentColor() const { return colorAt(_selectedIndex); }
  // The selected square takes the colour; nothing without a selection.
  void setSelectedColor(const RgbaColor& color);

  // The layout (also the node's parentDidResize).
  void _refresh();
  void _selectIndex(int index);
  // Deletes a square; the last one left stays.
  void _removeIndex(int index);

  // What the three buttons do on release.
  void pressAdd();
  void pressDelete();
  void pressEdit();

 private:
  friend class Palette;
  PaletteNode(World& world, std::shared_ptr<const Theme> theme) : world_(world), theme_(std::move(theme)) {}
  void build(UIKitInstance& ui, std::optional<RgbaColor> btnColor);
  void makeColorsNode(UIKitInstance& ui);
  void placeSelection();
  bool hasColor(const RgbaColor& color) const { return colorsShape->palette().find(color).has_value(); }

  World& world_;
  std::shared_ptr<const Theme> theme_;
  std::weak_ptr<UINode> node_;
  std::weak_ptr<UIKitInstance> ui_;
};

class Palette {
 public:
  static constexpr std::string_view kName = "palette";

  explicit Palette(World& world);

  // A palette with the 40 default colours, square 40 selected, on the instance; the button
  // colour, when given, is the buttons' background.
  std::shared_ptr<PaletteNode> create(UIKitInstance& uikit, std::optional<RgbaColor> btnColor = std::nullopt);

  static const std::array<RgbaColor, 40>& defaultColors();

 private:
  World& world_;
};

}  // namespace oblar
