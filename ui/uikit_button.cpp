/*
 * Builds a button from coloured quads and a text node, and keeps its layout and look up to date.
 * Size and text changes lead to refreshLayout, which measures the label and places the parts.
 * Changes of the pressed, selected or disabled flag lead to refreshColor, which paints the parts
 * from one of four colour sets. Press, release and cancel handlers are wrapped in slots that
 * update the button's own state before calling them.
 */
#include "platform/device_bridge.hpp"
#include "platform/world.hpp"
#include "ui/uikit.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

void place(ImageQuad& quad, const uikit::Box& box, double z) {
  // The size is stored as the quad's scale, which is where the button's width and height hooks
  // read it back.
  quad.setLocalScale({box.width, box.height, 1});
  quad.setLocalPosition({box.x, box.y, z});
}

}  // namespace

std::shared_ptr<ButtonNode> UIKitInstance::createButton(const std::string& label,
                                                        const ButtonConfig& config) {
  auto node = std::shared_ptr<ButtonNode>(new ButtonNode(shared_from_this(), config));
  // Separate from the constructor because build needs shared_from_this, which works only once a
  // shared_ptr owns the node.
  node->build(label);
  return adopt(node);
}

ButtonNode::ButtonNode(const std::shared_ptr<UIKitInstance>& ui, const ButtonConfig& config)
    : UINode(ui, uikit::NodeType::Button, SceneObject::create("UIButton")), config_(config) {
  // Lays the button out again when its content reports a new size.
  contentDidResizeSystem = [](UINode& self) { static_cast<ButtonNode&>(self).refreshLayout(); };
  cancelSlot_ = [slot = endSlot(nullptr)](UINode& self) { slot(self, {}); };
  // The hooks are stored in the node itself, so they capture a bare this; an owning pointer would
  // make the node keep itself alive. Without a background, before build or after clearKind, the
  // sizes read as 0.
  _width = [this](const UINode&) { return background_ ? background_->localScale().x : 0.0; };
  _height = [this](const UINode&) { return background_ ? background_->localScale().y : 0.0; };
  _depth = [this](const UINode&) { return background_ ? background_->localScale().z : 0.0; };
  _setWidth = [this](UINode&, std::optional<double> v) {
    // An absent value drops the fixed width, so the layout is then computed without one.
    fixedWidth_ = v;
    refreshLayout();
  };
  _setHeight = [this](UINode&, std::optional<double> v) {
    fixedHeight_ = v;
    refreshLayout();
  };
  _text = [this](const UINode&) { return content_ ? content_->Text() : std::string(); };
  _setText = [this](UINode&, const std::string& text) {
    if (!content_) return;
    content_->setText(text);
    refreshLayout();
  };
}

void ButtonNode::build(const std::string& label) {
  auto* ui = instance();
  const Theme& theme = *ui->theme_;
  // The colour sets are filled before the quads, which take their first colours from colors_.
  // Refreshing is put off until the parts exist.
  setColor(theme.buttonColor, theme.buttonTextColor, true);
  setColorPressed(theme.buttonColorPressed, theme.buttonTextColorPressed, true);
  setColorSelected(theme.buttonColorSelected, theme.buttonTextColorSelected, true);
  setColorDisabled(theme.buttonColorDisabled, theme.buttonTextColorDisabled, true);

  auto quad = [&](const char* name, const RgbaColor& color, bool hittable) {
    auto q = ImageQuad::create(name);
    q->setColor(color);
    q->setDoubleSided(false);
    ui->setupUIObject(*q, hittable);
    object()->addChild(q);
    return q;
  };
  background_ = quad("background", colors_.background, true);
  // Of the button's quads, only the background is hittable and linked, so it stands for the whole
  // button in the hit test.
  UIKitInstance::link(*background_, shared_from_this());
  if (config_.borders) {
    // The order top, right, bottom, left is relied on by index in refreshLayout and refreshColor.
    // An underline is made only when there are no borders.
    borders_ = {quad("borderTop", colors_.topRight, false), quad("borderRight", colors_.topRight, false),
                quad("borderBottom", colors_.bottomLeft, false),
                quad("borderLeft", colors_.bottomLeft, false)};
  } else if (config_.underline) {
    underline_ = quad("underline", colors_.text, false);
  }
  if (config_.shadow) shadow_ = quad("shadow", RgbaColor(0, 0, 0, 20), false);

  content_ = ui->createText(label, std::nullopt, config_.textSize);
  content_->setParent(shared_from_this());
  refreshLayout();
  refreshColor();
  setOnPress(nullptr);
  setOnRelease(nullptr);
}

void ButtonNode::refreshLayout() {
  // Sizes can be set before build has made the parts or after clearKind has dropped them; the
  // fixed sizes are then just remembered.
  if (!content_ || !background_) return;
  const auto l = uikit::layoutButton({config_.borders, config_.underline, config_.padding, fixedWidth_,
                                      fixedHeight_, content_->Width(), content_->Height()});
  place(*background_, {0, 0, l.width, l.height}, 0);
  content_->setPos(l.label);
  // The four borders are made together, so the first one stands for all.
  if (borders_[0]) {
    const uikit::Box boxes[] = {l.top, l.right, l.bottom, l.left};
    for (std::size_t i = 0; i < borders_.size(); ++i) place(*borders_[i], boxes[i], uikit::LAYER_STEP);
  }
  if (underline_) place(*underline_, l.underline, uikit::LAYER_STEP);
  if (shadow_) place(*shadow_, l.shadow, 0);
}

// The flags can hold at the same time; buttonLook settles which one shows. The shadow keeps the
// colour it was made with.
void ButtonNode::refreshColor() {
  if (!background_) return;
  const ButtonColors* set = &colors_;
  switch (uikit::buttonLook(state_ == uikit::State::Pressed, selected_, disabled_)) {
    case uikit::ButtonLook::Pressed:
      set = &colorsPressed_;
      break;
    case uikit::ButtonLook::Selected:
      set = &colorsSelected_;
      break;
    case uikit::ButtonLook::Disabled:
      set = &colorsDisabled_;
      break;
    case uikit::ButtonLook::Normal:
      break;
  }
  background_->setColor(set->background);
  if (borders_[0]) {
    borders_[0]->setColor(set->topRight);
    borders_[1]->setColor(set->topRight);
    borders_[2]->setColor(set->bottomLeft);
    borders_[3]->setColor(set->bottomLeft);
  }
  if (underline_) underline_->setColor(set->text);
  if (content_) content_->setColor(set->text);
}

// An absent colour leaves its part of the set unchanged. Both border shades are derived from the
// background, so they change with it and can't be set apart. Deriving them needs the theme, so
// without an instance the background is ignored while the text colour is still taken.
void ButtonNode::setColorSet(ButtonColors& set, std::optional<RgbaColor> background,
                             std::optional<RgbaColor> text, bool doNotRefresh) {
  auto* ui = instance();
  if (background && ui) {
    set.background = *background;
    set.topRight = background->withBrightnessDiff(ui->theme_->buttonTopBorderBrightnessDiff);
    set.bottomLeft = background->withBrightnessDiff(ui->theme_->buttonBottomBorderBrightnessDiff);
  }
  if (text) set.text = *text;
  if (!doNotRefresh) refreshColor();
}

void ButtonNode::setColor(std::optional<RgbaColor> background, std::optional<RgbaColor> text,
                          bool doNotRefresh) {
  setColorSet(colors_, background, text, doNotRefresh);
}

void ButtonNode::setColorPressed(std::optional<RgbaColor> background, std::optional<RgbaColor> text,
                                 bool doNotRefresh) {
  setColorSet(colorsPressed_, background, text, doNotRefresh);
}

void ButtonNode::setColorSelected(std::optional<RgbaColor> background, std::optional<RgbaColor> text,
                                  bool doNotRefresh) {
  setColorSet(colorsSelected_, background, text, doNotRefresh);
}

void ButtonNode::setColorDisabled(std::optional<RgbaColor> background, std::optional<RgbaColor> text,
                                  bool doNotRefresh) {
  setColorSet(colorsDisabled_, background, text, doNotRefresh);
}

void ButtonNode::setFlag(bool& flag, bool value) {
  // Repeated calls such as select on a selected button cost no repaint.
  if (flag == value) return;
  flag = value;
  refreshColor();
}

void ButtonNode::select() { setFlag(selected_, true); }
void ButtonNode::unselect() { setFlag(selected_, false); }
void ButtonNode::enable() { setFlag(disabled_, false); }
void ButtonNode::disable() { setFlag(disabled_, true); }

// The slot works without a handler too: the look still changes and the haptic feedback is still
// given. A disabled button does none of this.
void ButtonNode::writePress(PressHandler handler) {
  pressSlot_ = [handler](UINode& self, const PointerHit& hit) {
    auto& button = static_cast<ButtonNode&>(self);
    if (button.disabled_) return;
    button.state_ = uikit::State::Pressed;
    button.refreshColor();
    // Called after the repaint, so colours or flags that the handler changes are not overwritten
    // by this slot.
    if (handler) handler(self, hit);
    // The instance is looked up only after the handler, which may have removed the button.
    if (auto* ui = button.instance()) ui->world_.platform().deviceBridge().hapticFeedback();
  };
}

// Shared by release and cancel, since both return the button to idle and repaint it before the
// handler runs.
UINode::Slot ButtonNode::endSlot(PressHandler handler) {
  return [handler](UINode& self, const PointerHit& hit) {
    auto& button = static_cast<ButtonNode&>(self);
    if (button.disabled_) return;
    button.state_ = uikit::State::Idle;
    button.refreshColor();
    if (handler) handler(self, hit);
  };
}

void ButtonNode::writeRelease(PressHandler handler) { releaseSlot_ = endSlot(std::move(handler)); }

void ButtonNode::writeCancel(CancelHandler handler) {
  cancelSlot_ =
      [slot = endSlot(handler ? PressHandler([handler](UINode& self, const PointerHit&) { handler(self); })
                              : PressHandler())](UINode& self) { slot(self, {}); };
}

void ButtonNode::clearKind() {
  // Unlinked while the pointer is still held: the quad may live on in the scene, and its link
  // would stay in the hit test's table. With the parts gone, both refresh methods return at once
  // and the text reads as empty.
  if (background_) UIKitInstance::unlink(*background_);
  content_.reset();
  background_.reset();
  borders_ = {};
  underline_.reset();
  shadow_.reset();
}

}  // namespace oblar
