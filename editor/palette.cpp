/*
 * Lays out a grid of colour squares above three buttons and keeps the squares in step with the
 * palette of one small voxel shape. Adding and removing change that shape first; the layout then
 * works out the square size from the number of entries, and the selection ring is placed from the
 * selected index and that size. Code that changes the number of squares has to run the layout
 * afterwards, or the ring and grid keep their old size.
 */
#include "editor/palette.hpp"

#include <algorithm>
#include <cmath>

#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace palette {

// Squares count from 1 but columns from 0, hence square - 1: square 6 gives {5, -1, 0} and square
// 7 wraps to {0, -2, 0}.
BlockCoords squareBlock(int square) { return {(square - 1) % kColumns, -1 - (square - 1) / kColumns, 0}; }

// Undoes squareBlock: {0, -2, 0} gives (2 - 1) * 6 + 0 + 1 = 7.
int blockSquare(const BlockCoords& block) { return (-block.y - 1) * kColumns + block.x + 1; }

// The limits apply in turn, so a later one wins over an earlier one: height, grid width, the width
// of the button row, then the largest square. Each step works out the other sizes again from the
// one it changed. With 40 colours, padding 6, height 200 and buttons 30 high, 7 rows of 30 need
// 210 but only 152 is available, so the side shrinks to about 21.7.
GridLayout layoutGrid(const GridInput& in) {
  const double p = in.padding;
  const double controlsWidth = 4 * p + in.buttonsWidth;
  const double available = in.maxHeight - (3 * p + in.buttonHeight);
  GridLayout out;
  // Without colours the grid stays 0 by 0, which also avoids dividing by zero columns; the node
  // still fits its buttons.
  if (in.nbColors > 0) {
    const double c = std::min(in.nbColors, kColumns);
    const double r = std::ceil(in.nbColors / double(kColumns));
    double s = in.buttonHeight;
    double h = s * r;
    if (h > available) {
      h = available;
      s = available / r;
    }
    double w = s * c;
    if (w > in.maxGridWidth) {
      w = in.maxGridWidth;
      s = w / c;
      h = s * r;
    }
    if (w < controlsWidth - 2 * p) {
      w = controlsWidth - 2 * p;
      s = w / c;
      h = s * r;
    }
    if (s > in.maxSquareSize) {
      s = in.maxSquareSize;
      w = s * c;
      h = s * r;
    }
    out.square = s;
    out.width = w;
    out.height = h;
  }
  out.nodeWidth = std::max(controlsWidth, out.width + 2 * p);
  out.nodeHeight = 3 * p + in.buttonHeight + out.height;
  return out;
}

RgbaColor closeColorStep(const RgbaColor& color, int dir) {
  auto step = [dir](std::uint8_t v) {
    // The test keeps the byte from wrapping, as 255 + 1 would become 0. {0, 10, 255} with dir 1
    // gives {1, 11, 255}.
    if ((dir < 0 && v == 0) || (dir > 0 && v == 255)) return v;
    return std::uint8_t(v + dir);
  };
  RgbaColor out = color;
  out.r = step(color.r);
  out.g = step(color.g);
  out.b = step(color.b);
  return out;
}

}  // namespace palette

namespace {

// The selection ring: a 10 x 10 frame, its outer ring white, the ring inside it black.
std::shared_ptr<EditableVoxelShape> selectionRing() {
  auto ring = EditableVoxelShape::create("paletteSelection");
  for (int x = 0; x < 10; ++x) {
    for (int y = 0; y < 10; ++y) {
      // Distance to the nearest side: 0 on the rim, 1 just inside it. Cells further in get no
      // block, so the colour shows through.
      const int edge = std::min({x, y, 9 - x, 9 - y});
      if (edge == 0) ring->addBlock(RgbaColor::white(), {x, y, 0});
      if (edge == 1) ring->addBlock(RgbaColor::black(), {x, y, 0});
    }
  }
  return ring;
}

}  // namespace

Palette::Palette(World& world) : world_(world) { world_.require<UIKit>(); }

const std::array<RgbaColor, 40>& Palette::defaultColors() {
  static const std::array<RgbaColor, 40> colors = {{
      {86, 51, 23},    {129, 88, 54},   {234, 159, 98},  {255, 220, 191}, {0, 0, 0},       {84, 84, 84},
      {168, 168, 168}, {255, 255, 255}, {0, 47, 142},    {0, 81, 173},    {0, 120, 255},   {158, 189, 255},
      {0, 81, 123},    {17, 139, 174},  {76, 215, 255},  {164, 250, 255}, {2, 83, 0},      {20, 160, 17},
      {6, 238, 0},     {132, 255, 32},  {255, 191, 0},   {255, 224, 58},  {255, 221, 120}, {255, 253, 211},
      {127, 65, 50},   {188, 75, 0},    {253, 110, 14},  {253, 174, 78},  {184, 13, 0},    {255, 18, 0},
      {255, 117, 156}, {255, 175, 198}, {178, 0, 113},   {255, 0, 120},   {255, 157, 219}, {248, 203, 231},
      {61, 0, 85},     {136, 0, 252},   {182, 122, 233}, {237, 215, 255},
  }};
  return colors;
}

// The shared pointer has to exist before build runs, because build takes weak and shared pointers
// from the widget itself.
std::shared_ptr<PaletteNode> Palette::create(UIKitInstance& uikit, std::optional<RgbaColor> btnColor) {
  std::shared_ptr<PaletteNode> widget(new PaletteNode(world_, world_.require<UITheme>().current));
  widget->build(uikit, btnColor);
  for (const auto& color : defaultColors()) widget->addColor(color);
  return widget;
}

// The widget holds its node weakly while the node's size hooks hold the widget, so the node
// decides how long both live. The button, press and resize callbacks hold the widget weakly and do
// nothing once it is gone.
void PaletteNode::build(UIKitInstance& ui, std::optional<RgbaColor> btnColor) {
  ui_ = ui.shared_from_this();
  padding = theme_->padding;
  auto node = ui.createNode();
  node_ = node;
  background = ui.createFrame(RgbaColor(50, 50, 50, 200));
  background->setParent(node);
  background->setWidth(200);
  background->setHeight(200);

  deleteBtn = ui.createButton(palette::kDelete);
  editBtn = ui.createButton(palette::kEdit);
  addBtn = ui.createButton(palette::kAdd);
  std::weak_ptr<PaletteNode> weak = weak_from_this();
  auto on = [weak](void (PaletteNode::*action)()) {
    return [weak, action] {
      if (auto self = weak.lock()) (self.get()->*action)();
    };
  };
  deleteBtn->setOnRelease(on(&PaletteNode::pressDelete));
  editBtn->setOnRelease(on(&PaletteNode::pressEdit));
  addBtn->setOnRelease(on(&PaletteNode::pressAdd));
  for (const auto& button : {deleteBtn, editBtn, addBtn}) {
    if (btnColor) button->setColor(*btnColor);
    button->setParent(node);
  }

  // Needs node_ to be set already, since the grid takes it as its parent.
  makeColorsNode(ui);
  selectionFrame = ui.createShape(selectionRing(), true);
  selectionFrame->setParent(node);
  selectionFrame->setWidth(40);
  selectionFrame->setHeight(40);
  // In front of the squares it rings.
  selectionFrame->setZ(-uikit::UI_FAR / 2 - 1);
  selectionFrame->hide();

  // The node's hooks own the widget.
  auto self = shared_from_this();
  node->_width = [self](const UINode&) { return self->background ? self->background->Width() : 0.0; };
  node->_height = [self](const UINode&) { return self->background ? self->background->Height() : 0.0; };
  node->parentDidResize = [weak](UINode&) {
    if (auto p = weak.lock()) p->_refresh();
  };
}

// Starts over with an empty shape and grid. The selected index stays as it was, so a caller that
// refills the grid has to select again.
void PaletteNode::makeColorsNode(UIKitInstance& ui) {
  auto node = node_.lock();
  if (colors) colors->remove();
  colorsShape = EditableVoxelShape::create("paletteColors");
  colors = ui.createShape(colorsShape, true);
  colors->setParent(node);
  std::weak_ptr<PaletteNode> weak = weak_from_this();
  colors->setOnPress([weak](UINode&, const PointerHit& hit) {
    auto self = weak.lock();
    if (self && hit.block) self->_selectIndex(palette::blockSquare(hit.block->coords));
  });
}

std::optional<RgbaColor> PaletteNode::colorAt(int square) const {
  if (square < 1 || square > colorCount()) return std::nullopt;
  auto block = colorsShape->block(palette::squareBlock(square));
  if (!block) return std::nullopt;
  return block->color;
}

bool PaletteNode::addColor(const RgbaColor& color, bool skipRefreshAndSelect) {
  const int n = colorCount();
  if (n >= palette::kMaxColors) {
    world_.console().print("⚠️ palette is full");
    return false;
  }
  // A new entry each time, so square i keeps showing entry i.
  const int index = colorsShape->palette().add(color);
  colorsShape->addBlockWithPaletteIndex(index, palette::squareBlock(n + 1));
  if (!skipRefreshAndSelect) {
    // The layout goes first: selecting places the ring with the square size that the layout has
    // just updated.
    _refresh();
    _selectIndex(n + 1);
  }
  return true;
}

// The entry number found serves directly as the square number, which holds only while square i
// shows entry i.
bool PaletteNode::selectOrAddColorIfMissing(const RgbaColor& color) {
  if (auto index = colorsShape->palette().find(color)) {
    _selectIndex(*index);
    return false;
  }
  return addColor(color);
}

// Light colours, with all components above 127, step darker and the others lighter, so there is
// room to move: a taken white becomes {254, 254, 254}. On failure the caller's colour may already
// have been changed.
bool PaletteNode::addColorOrCloseOneIfFound(RgbaColor& color) {
  const int dir = color.r > 127 && color.g > 127 && color.b > 127 ? -1 : 1;
  for (int steps = 0; hasColor(color); ++steps) {
    if (steps == palette::kCloseColorSteps) return false;
    color = palette::closeColorStep(color, dir);
  }
  return addColor(color);
}

void PaletteNode::setColors(const ShapePalette& source) {
  auto ui = ui_.lock();
  if (!ui) return;
  // Read first: the source may be the widget's own palette.
  std::vector<RgbaColor> list;
  for (const auto& entry : source.entries()) list.push_back(entry.color);
  // The fresh shape is empty, so the hasColor test below drops only repeats within the list
  // itself.
  makeColorsNode(*ui);
  for (const auto& color : list) {
    if (!hasColor(color)) addColor(color, true);
  }
  colors->refresh();
  _selectIndex(colorCount() > 0 ? 1 : 0);
  _refresh();
}

// The selection callback runs for the source colours as they are found or added, then once more
// for the final selection.
void PaletteNode::mergeColors(const ShapePalette& source) {
  std::vector<RgbaColor> list;
  for (const auto& entry : source.entries()) list.push_back(entry.color);
  for (const auto& color : list) selectOrAddColorIfMissing(color);
  _selectIndex(list.empty() ? 0 : 1);
  _refresh();
}

// Changes the palette entry, not the block, so the square keeps its entry number. Neither the
// layout nor a callback runs.
void PaletteNode::setSelectedColor(const RgbaColor& color) {
  if (!colorAt(_selectedIndex)) return;
  colorsShape->palette().setColor(colorsShape->paletteIndexAt(palette::squareBlock(_selectedIndex)), color);
}

void PaletteNode::_refresh() {
  auto node = node_.lock();
  if (!node || node->isRemoved() || !colors) return;
  const double p = padding;
  palette::GridInput in;
  in.nbColors = colorCount();
  in.padding = p;
  in.buttonHeight = deleteBtn->Height();
  in.buttonsWidth = deleteBtn->Width() + editBtn->Width() + addBtn->Width();
  in.maxHeight = maxHeight;
  in.maxSquareSize = maxSquareSize;
  in.maxGridWidth = _maxScreenWidthFactor * world_.screen().width();
  const palette::GridLayout l = palette::layoutGrid(in);

  colors->refresh();
  if (in.nbColors > 0) {
    colors->setWidth(l.width);
    colors->setHeight(l.height);
  }
  colors->setPos(p, p + deleteBtn->Height() + p);
  background->setWidth(l.nodeWidth);
  background->setHeight(l.nodeHeight);
  // The buttons are placed from the right edge leftwards: with a node 200 wide, padding 6 and
  // buttons 30 wide, add sits at 164, edit at 128 and delete at 92.
  const double addX = l.nodeWidth - p - addBtn->Width();
  const double editX = addX - p - editBtn->Width();
  addBtn->setPos(addX, p);
  editBtn->setPos(editX, p);
  deleteBtn->setPos(editX - p - deleteBtn->Width(), p);
  // Has to be stored before the ring is placed, which reads it.
  _squareSize = l.square;
  placeSelection();
  if (auto cb = didRefresh) cb(*this);
}

void PaletteNode::placeSelection() {
  if (!selectionFrame) return;
  if (!colorAt(_selectedIndex)) {
    selectionFrame->hide();
    return;
  }
  const double s = _squareSize;
  const BlockCoords block = palette::squareBlock(_selectedIndex);
  const Vec3 grid = colors->pos();
  selectionFrame->show();
  selectionFrame->setWidth(s);
  selectionFrame->setHeight(s);
  // Block rows are negative and count down from the grid's top edge: square 8 with a side of 20 is
  // block {1, -2, 0}, so the ring goes 20 right and 40 below the top.
  selectionFrame->setPos(grid.x + block.x * s, grid.y + colors->Height() + block.y * s);
}

// An index without a square is kept as it is: the ring hides and the callback gets no colour. The
// callback also runs when the index did not change.
void PaletteNode::_selectIndex(int index) {
  _selectedIndex = index;
  placeSelection();
  if (auto cb = didChangeSelection) cb(*this, getCurrentColor());
}

// Each later square's entry moves down one square, the last block goes, and only then is the entry
// removed, when no block uses it. Deleting square 2 of 5 keeps 2 selected, now showing the old
// third colour; deleting square 5 selects 1. The caller runs the layout.
void PaletteNode::_removeIndex(int index) {
  const int n = colorCount();
  if (!colorAt(index) || n <= 1) return;
  auto& shape = *colorsShape;
  const int removed = shape.paletteIndexAt(palette::squareBlock(index));
  for (int i = index; i < n; ++i) {
    shape.setBlockPaletteIndex(palette::squareBlock(i), shape.paletteIndexAt(palette::squareBlock(i + 1)));
  }
  shape.removeBlock(palette::squareBlock(n));
  shape.palette().remove(removed);
  _selectIndex(index == n ? 1 : index);
}

// Tries white, then ever darker greys. There are 256 greys for at most 255 entries, so a free one
// turns up; a full widget still refuses it, and didAdd is not called.
void PaletteNode::pressAdd() {
  RgbaColor color = RgbaColor::white();
  for (int k = 1; hasColor(color) && k <= 255; ++k) color = RgbaColor(255 - k, 255 - k, 255 - k);
  if (hasColor(color) || !addColor(color)) return;
  if (auto cb = didAdd) cb(*this, color);
}

void PaletteNode::pressDelete() {
  _removeIndex(_selectedIndex);
  _refresh();
}

// Without a valid selection the callback gets index 0 and no colour.
void PaletteNode::pressEdit() {
  if (auto cb = requiresEdit) cb(*this, colorAt(_selectedIndex) ? _selectedIndex : 0, getCurrentColor());
}

}  // namespace oblar
