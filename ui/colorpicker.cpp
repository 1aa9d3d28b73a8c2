/*
 * Builds the picker's parts once, then keeps them current along two separate paths. The layout
 * path, refresh, turns limits and measured buttons into sizing_ and places the parts from it. The
 * colour path, refreshColor, repaints from color_ and moves the cursors. Presses and drags change
 * color_, run the colour path and then tell the owner, while setColor and typed codes skip that
 * last step. Picks are scaled by sizing_, so a layout has to come before the first one, which
 * create sees to.
 */
#include "ui/colorpicker.hpp"

#include <algorithm>
#include <cmath>

#include "platform/world.hpp"
#include "ui/colorpicker_code.hpp"
#include "ui/colorpicker_shapes.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace colorpicker {

// An empty function counts as a limit of 0. The function is copied before the call, so it stays
// valid even if it replaces the stored limit while running.
double readLimit(const SizeLimit& limit) {
  if (const double* n = std::get_if<double>(&limit)) return *n;
  auto fn = std::get<std::function<double()>>(limit);
  return fn ? fn() : 0;
}

}  // namespace colorpicker

namespace {

constexpr double kGridHueAtCreation = 160;
const RgbaColor kPanelColor(50, 50, 50, 200);
// Cursors stand one block in front of the shapes they mark.
constexpr double kCursorZ = -uikit::UI_FAR / 2 - UIKitInstance::kShapeScale;

void place(UINode& node, const colorpicker::Rect& r) {
  node.setWidth(r.width);
  node.setHeight(r.height);
  node.setPos(r.x, r.y);
}

}  // namespace

// build uses shared_from_this, which works only once a shared_ptr owns the picker, so it can't run
// in the constructor. The instance is read from the config before the pointer is cleared, and the
// picker keeps the theme that was current at creation.
std::shared_ptr<ColorPickerInstance> ColorPicker::create(ColorPickerConfig config) {
  UIKitInstance& ui = config.uikit ? *config.uikit : world_.require<UIKit>().sharedUI();
  config.uikit = nullptr;
  std::shared_ptr<ColorPickerInstance> picker(
      new ColorPickerInstance(world_.require<UITheme>().current, std::move(config)));
  picker->build(ui);
  picker->refresh();
  return picker;
}

ColorPickerInstance::ColorPickerInstance(std::shared_ptr<const Theme> theme, ColorPickerConfig cfg)
    : config(std::move(cfg)), theme_(std::move(theme)) {}

std::shared_ptr<ShapeNode> ColorPickerInstance::addShape(UIKitInstance& ui, const UINodePtr& parent,
                                                         const std::shared_ptr<VoxelShape>& shape) {
  auto node = ui.createShape(shape, true);
  node->setParent(parent);
  return node;
}

void ColorPickerInstance::build(UIKitInstance& ui) {
  auto node = ui.createNode();
  // node_ is weak because the size hooks below hold the picker strongly; a strong pointer here
  // would form a cycle and keep both alive.
  node_ = node;
  // The node's hooks own the picker; its parts only refer to it.
  auto self = shared_from_this();
  node->_width = [self](const UINode&) { return self->sizing_.width; };
  node->_height = [self](const UINode&) { return self->sizing_.height; };

  background_ = ui.createFrame(kPanelColor);
  background_->setParent(node);
  buildColumns(ui, node);
  buildBottomBar(ui, node);
  ring_ = addShape(ui, node, colorpicker::makeCursorShape(false));
  hueCursor_ = addShape(ui, node, colorpicker::makeCursorShape(true));
  if (config.transparency) alphaCursor_ = addShape(ui, node, colorpicker::makeCursorShape(true));
  for (const auto& cursor : {ring_, hueCursor_, alphaCursor_}) {
    if (cursor) cursor->setZ(kCursorZ);
  }
  // Wiring comes after building because it dereferences the grid, the hue column and the close
  // button.
  wirePicks();
  wireCodeField();
}

void ColorPickerInstance::buildColumns(UIKitInstance& ui, const UINodePtr& node) {
  grid_ = addShape(ui, node, colorpicker::makeGridShape(kGridHueAtCreation));
  hue_ = addShape(ui, node, colorpicker::makeHueShape());
  // Without transparency the opacity parts stay null, so later code tests them before use.
  if (!config.transparency) return;
  alphaFrame_ = ui.createFrame(RgbaColor::white());
  alphaFrame_->setParent(node);
  checkerboard_ = addShape(ui, alphaFrame_, colorpicker::makeCheckerboard(4, 16));
  alphaSteps_ = addShape(ui, alphaFrame_, colorpicker::makeStepsShape());
}

void ColorPickerInstance::buildBottomBar(UIKitInstance& ui, const UINodePtr& node) {
  if (config.colorCode) {
    colorCode_ = ui.createTextInput("(255,255,255)", "", "small");
    colorCode_->setParent(node);
  }
  if (config.colorPreview) preview_ = addShape(ui, node, colorpicker::makeCheckerboard(8, 8));
  closeBtn_ = ui.createButton(config.closeBtnIcon);
  closeBtn_->setParent(node);
  if (config.closeBtnColor) closeBtn_->setColor(config.closeBtnColor, RgbaColor::white());
  // A hidden button that is there only to be measured: refresh passes its size to computeSizing.
  measure_ = ui.createButton("#FFFFFF");
  measure_->setParent(node);
  measure_->hide();
}

void ColorPickerInstance::wirePicks() {
  using Press = void (*)(ColorPickerInstance&, const PointerHit&);
  using Drag = void (*)(ColorPickerInstance&, double, double);
  // The picker holds these nodes, so handlers with a strong pointer back would form a cycle. Each
  // handler locks the weak pointer instead, which also keeps the picker alive while it runs, and
  // does nothing once the picker is gone.
  std::weak_ptr<ColorPickerInstance> weak = shared_from_this();
  auto press = [weak](Press f) {
    return [weak, f](UINode&, const PointerHit& hit) {
      if (auto p = weak.lock()) f(*p, hit);
    };
  };
  auto drag = [weak](Drag f) {
    return [weak, f](UINode&, double x, double y) {
      if (auto p = weak.lock()) f(*p, x, y);
    };
  };
  grid_->setOnPress(press([](ColorPickerInstance& p, const PointerHit& hit) { p.pickGrid(hit.x, hit.y); }));
  grid_->setOnDrag(drag([](ColorPickerInstance& p, double x, double y) { p.pickGrid(x, y); }));
  hue_->setOnPress(press([](ColorPickerInstance& p, const PointerHit& hit) { p.pickHue(hit.y); }));
  hue_->setOnDrag(drag([](ColorPickerInstance& p, double, double y) { p.pickHue(y); }));
  if (alphaSteps_)
    alphaSteps_->setOnPress(press([](ColorPickerInstance& p, const PointerHit& hit) { p.pickStep(hit); }));
  closeBtn_->setOnRelease([weak] {
    auto p = weak.lock();
    if (!p) return;
    // A set onClose replaces close entirely, so the owner must call close itself to detach the
    // picker. The copy in cb stays valid if the callback reassigns onClose.
    if (auto cb = p->onClose) return cb();
    p->close();
  });
}

void ColorPickerInstance::wireCodeField() {
  if (!colorCode_) return;
  std::weak_ptr<ColorPickerInstance> weak = shared_from_this();
  // Field events can arrive after the node was removed while something still holds the picker;
  // they are dropped.
  auto alive = [weak]() -> std::shared_ptr<ColorPickerInstance> {
    auto p = weak.lock();
    auto node = p ? p->node() : nullptr;
    return node && !node->isRemoved() ? p : nullptr;
  };
  colorCode_->onFocus = [alive](UINode&) {
    auto p = alive();
    if (!p) return;
    // The preview and the field share one rectangle, so the preview makes way while the field is
    // being edited.
    if (p->preview_) p->preview_->hide();
    p->colorCode_->setText("");
  };
  colorCode_->onFocusLost = [alive](UINode&) {
    auto p = alive();
    if (!p) return;
    if (p->preview_) p->preview_->show();
    // Leaving the field empty or unreadable puts the current colour's text back. A readable code
    // needs no such step, as setColor rewrites the text itself.
    if (!p->enterCode()) p->colorCode_->setText(colorpicker::colorCodeText(p->color_.currentColor));
  };
  colorCode_->onSubmit = [alive](UINode&) {
    if (auto p = alive()) p->enterCode();
  };
}

bool ColorPickerInstance::enterCode() {
  const auto color = colorpicker::parseColorCode(colorCode_->Text());
  if (!color) return false;
  setColor(*color);
  return true;
}

// The colour path runs even when no colour is given, so the parts are repainted from the present
// state.
void ColorPickerInstance::setColor(std::optional<RgbaColor> color) {
  if (color) color_.setColor(*color);
  refreshColor();
}

void ColorPickerInstance::setMaxSize(colorpicker::SizeLimit width, colorpicker::SizeLimit height) {
  config.maxWidth = std::move(width);
  config.maxHeight = std::move(height);
  refresh();
}

// A node that is already gone is skipped, but didClose is still called.
void ColorPickerInstance::close() {
  if (auto node = node_.lock()) node->setParent(nullptr);
  if (auto cb = didClose) cb(*this);
}

void ColorPickerInstance::refresh() {
  colorpicker::SizingInput in;
  in.maxWidth = colorpicker::readLimit(config.maxWidth);
  in.maxHeight = colorpicker::readLimit(config.maxHeight);
  in.padding = theme_->padding;
  in.extraPadding = config.extraPadding;
  in.transparency = config.transparency;
  in.colorPreview = config.colorPreview;
  in.colorCode = config.colorCode;
  // placeParts fixed this width at the last layout. Clearing it first lets size() give the
  // button's own width instead of feeding the old result back in.
  closeBtn_->setWidth(std::nullopt);
  in.closeButton = closeBtn_->size();
  in.measure = measure_->size();
  sizing_ = colorpicker::computeSizing(in);
  placeParts();
  // A layout puts the ring at its cell position, whereas a colour change puts it at the exact one.
  placeCursors(false);
  if (auto cb = didRefresh) cb(*this);
}

void ColorPickerInstance::placeParts() {
  const auto& s = sizing_;
  place(*background_, {0, 0, s.width, s.height});
  closeBtn_->setWidth(s.closeButton.width);
  closeBtn_->setPos(s.closeButton.x, s.closeButton.y);
  if (preview_) place(*preview_, s.preview);
  if (colorCode_) place(*colorCode_, s.preview);
  place(*grid_, s.grid);
  place(*hue_, s.hueColumn);
  if (alphaFrame_) {
    place(*alphaFrame_, s.opacityColumn);
    // The steps lie over the checkerboard, so both take the same rectangle.
    place(*checkerboard_, s.opacitySteps);
    place(*alphaSteps_, s.opacitySteps);
  }
}

void ColorPickerInstance::placeCursors(bool exactRing) {
  const auto hsv = color_.hsv();
  const auto& s = sizing_;
  ring_->setPos(exactRing ? colorpicker::ringExactPos(s, hsv.saturation, hsv.value, ring_->size())
                          : colorpicker::ringCellPos(s, hsv.saturation, hsv.value, ring_->size()));
  hueCursor_->setPos(colorpicker::hueCursorPos(s, hsv.hue, hueCursor_->size()));
  if (alphaCursor_)
    alphaCursor_->setPos(colorpicker::opacityCursorPos(s, color_.currentAlpha, alphaCursor_->size()));
}

void ColorPickerInstance::refreshColor() {
  // Relies on previousColor being set whenever takeRecolour gives true.
  if (color_.takeRecolour()) colorpicker::recolourGrid(*grid_->shape(), color_.previousColor->hue);
  const RgbaColor overWhite = colorpicker::blendOver(color_.currentColor, color_.currentAlpha, 255);
  if (preview_) {
    // The preview's two palette entries get the colour blended over white and over grey, so a
    // translucent colour shows as a checkerboard. At opacity 255 both blends equal the colour and
    // the pattern vanishes. Grey's red channel serves as the background for all three channels.
    const RgbaColor overGrey =
        colorpicker::blendOver(color_.currentColor, color_.currentAlpha, RgbaColor::grey().r);
    preview_->shape()->palette().setColor(1, overWhite);
    preview_->shape()->palette().setColor(2, overGrey);
  }
  if (config.previewColorInCloseBtn) closeBtn_->setColor(overWhite);
  if (colorCode_) colorCode_->setText(colorpicker::colorCodeText(color_.currentColor));
  placeCursors(true);
}

// The parts are updated before the callback, so the owner sees a picker that already shows the new
// colour.
void ColorPickerInstance::picked() {
  refreshColor();
  if (auto cb = didPickColor) cb(*this, getColor());
}

void ColorPickerInstance::pickGrid(double x, double y) {
  const auto [s, v] = colorpicker::pickSaturationValue(x, y, sizing_.side);
  color_.pickSaturationValue(s, v);
  picked();
}

void ColorPickerInstance::pickHue(double y) {
  color_.pickHue(colorpicker::pickHue(y, sizing_.side));
  picked();
}

// Steps count from 1 and block rows from 0, hence the + 1. Without a block the step comes from the
// height: with steps 10 high, a hit at y = 25 gives floor(2.5) + 1 = 3. A hit on the very top edge
// comes out one too high and the clamp brings it back; a column without height gives step 1.
void ColorPickerInstance::pickStep(const PointerHit& hit) {
  int step = 0;
  if (hit.block) {
    step = hit.block->coords.y + 1;
  } else if (const double h = alphaSteps_->Height(); h > 0) {
    step = static_cast<int>(std::floor(hit.y / (h / colorpicker::kNbAlphaSteps))) + 1;
  }
  color_.pickAlpha(colorpicker::stepAlpha(std::clamp(step, 1, colorpicker::kNbAlphaSteps)));
  picked();
}

}  // namespace oblar
