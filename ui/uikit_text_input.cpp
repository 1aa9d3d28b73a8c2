/*
 * Builds an editable field from frames and text nodes and runs it while it has the focus. clear_
 * is the source of the text; the visible label and the password mask are derived from it. Keys
 * reach onKey through a listener registered by focus, and a changed text goes on to edit, which
 * stores it, re-lays the field out and then tells the owner. refreshLayout and refreshColor turn
 * the text, state_ and disabled_ into sizes and colours, so a change of these needs the matching
 * refresh. build must run first, as the constructor leaves the parts null.
 */
#include <cmath>
#include <utility>

#include "core/localevent.hpp"
#include "platform/device_bridge.hpp"
#include "platform/world.hpp"
#include "ui/uikit.hpp"
#include "ui/uikit_text_edit.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

// The width that build passes to setWidth. With the dark theme's border of 2 the background comes
// out 200 - 2 * 2 = 196 wide.
constexpr double kStartWidth = 200;

}  // namespace

DeviceBridge& TextInputNode::device() const { return instance()->world_.platform().deviceBridge(); }

std::shared_ptr<TextInputNode> UIKitInstance::createTextInput(const std::string& text,
                                                              const std::string& placeholder,
                                                              const TextInputConfig& config) {
  // Two steps, because build calls shared_from_this, which works only once a shared_ptr owns the
  // node. The constructor is protected, so make_shared could not reach it; this class is a friend.
  auto node = std::shared_ptr<TextInputNode>(
      new TextInputNode(shared_from_this(), SceneObject::create("UITextInput")));
  node->build(text, placeholder, config);
  return adopt(node);
}

std::shared_ptr<TextInputNode> UIKitInstance::createTextInput(const std::string& text,
                                                              const std::string& placeholder,
                                                              const std::string& textSize) {
  TextInputConfig config;
  config.textSize = textSize;
  return createTextInput(text, placeholder, config);
}

TextInputNode::TextInputNode(const std::shared_ptr<UIKitInstance>& ui, SceneObjectPtr object)
    : UINode(ui, uikit::NodeType::None, std::move(object)) {}

void TextInputNode::build(const std::string& text, const std::string& placeholder,
                          const TextInputConfig& config) {
  auto* ui = instance();
  const Theme& theme = *ui->theme_;
  const double b = theme.textInputBorderSize;
  auto self = std::static_pointer_cast<TextInputNode>(shared_from_this());
  // A no-op until the owner sets its own callback.
  onTextChange = [](UINode&) {};

  border_ = ui->createFrame();
  border_->setParent(self);
  background_ = ui->createFrame();
  background_->setParent(self);
  background_->setPos(b, b);
  textContainer_ = ui->createFrame();
  textContainer_->setParent(self);
  textContainer_->setIsMask(true);
  const RgbaColor white = RgbaColor::white();
  placeholder_ = ui->createText(placeholder, white, config.textSize);
  placeholder_->setParent(textContainer_);
  // Set before the first layout, which measures clear_ and shows the placeholder only when it is
  // empty.
  clear_ = text;
  string_ = ui->createText(text, white, config.textSize);
  string_->setParent(textContainer_);
  if (config.password) {
    hiddenString_ = ui->createText(uikit::passwordMask(text), white, config.textSize);
    hiddenString_->setParent(textContainer_);
    setTextShown(false);  // before built_: lays nothing out yet
  }
  cursor_ = ui->createFrame(white);
  cursor_->setParent(textContainer_);
  cursor_->setWidth(theme.textInputCursorWidth);

  // These hooks return 0 once clearKind has dropped the border. The node's size is the border's
  // size, which is why refreshLayout sizes the border first.
  _width = [this](const UINode&) { return border_ ? border_->Width() : 0.0; };
  _height = [this](const UINode&) { return border_ ? border_->Height() : 0.0; };
  _depth = [this](const UINode&) { return border_ ? border_->Depth() : 0.0; };
  // An absent width is ignored. The background loses a border on both sides, and the rest follows
  // in refreshLayout.
  _setWidth = [this, b](UINode&, std::optional<double> v) {
    if (!v || !border_) return;
    border_->setWidth(*v);
    background_->setWidth(*v - 2 * b);
    refreshLayout();
  };
  _setHeight = [](UINode&, std::optional<double>) {};  // the height follows the text
  _text = [this](const UINode&) { return clear_; };
  // A text written by the owner also runs onTextChange, here before the layout; edit does it the
  // other way round. If the handler clears the node, refreshLayout finds no border and returns.
  _setText = [this](UINode& node, const std::string& value) {
    setClearText(value);
    if (auto cb = onTextChange) cb(node);
    refreshLayout();
  };
  _color = [this](const UINode&) { return colors_.background; };
  // A font-size change of the texts re-lays the input out.
  std::weak_ptr<TextInputNode> weak = self;
  // Weak, because the node owns the container: a shared pointer in this hook would form a cycle
  // and keep both alive.
  textContainer_->contentDidResize = [weak](UINode&) {
    if (auto input = weak.lock()) input->refreshLayout();
  };

  // refreshLayout does nothing until this is set, so it must follow the creation of the parts and
  // precede the first setWidth.
  built_ = true;
  setWidth(kStartWidth);
  // The four sets are filled without a repaint; the single refreshColor below paints once.
  setColor(theme.textInputBackgroundColor, theme.textInputTextColor, theme.textInputPlaceholderColor, true);
  setColorPressed(theme.textInputBackgroundColorPressed, theme.textInputTextColorPressed,
                  theme.textInputPlaceholderColorPressed, true);
  setColorFocused(theme.textInputBackgroundColorFocused, theme.textInputTextColorFocused,
                  theme.textInputPlaceholderColorFocused, true);
  setColorDisabled(theme.textInputBackgroundColorDisabled, theme.textInputTextColorDisabled,
                   theme.textInputPlaceholderColorDisabled, true);
  refreshLayout();
  refreshColor();
  contentDidResizeSystem = [](UINode& node) { static_cast<TextInputNode&>(node).refreshLayout(); };

  // The handlers read disabled_ when they run, so disabling the input does not need to detach
  // them. Release sets no colours here because focus does so itself.
  border_->setOnPress([weak] {
    auto input = weak.lock();
    if (!input || input->disabled_) return;
    input->state_ = uikit::State::Pressed;
    input->refreshColor();
  });
  border_->setOnCancel([weak] {
    auto input = weak.lock();
    if (!input || input->disabled_) return;
    input->state_ = uikit::State::Idle;
    input->refreshColor();
  });
  border_->setOnRelease([weak] {
    auto input = weak.lock();
    if (input && !input->disabled_) input->focus();
  });
}

// Nulling the parts also switches off later calls: refreshLayout and refreshColor test border_,
// and setTextShown tests string_. The callbacks are dropped too, since one that captured this node
// would otherwise keep it alive.
void TextInputNode::clearKind() {
  if (keyboardListener_) keyboardListener_->Remove();
  keyboardListener_.reset();
  border_.reset();
  background_.reset();
  textContainer_.reset();
  placeholder_.reset();
  string_.reset();
  hiddenString_.reset();
  cursor_.reset();
  clear_.clear();
  onTextChange = onFocus = onFocusLost = onSubmit = onUp = onDown = nullptr;
}

// --- text ---

void TextInputNode::setClearText(std::string text) {
  clear_ = std::move(text);
  // The mask is updated even while the clear text is showing, so that hideText can bring it back
  // with the right length. string_ stays empty while hidden and is refilled by setTextShown.
  if (hiddenString_) hiddenString_->setText(uikit::passwordMask(clear_));
  if (clearShown_) string_->setText(clear_);
}

void TextInputNode::edit(std::string text) {
  setClearText(std::move(text));
  // Laid out before the callback, so the handler reads the new height.
  refreshLayout();
  if (auto cb = onTextChange) cb(*this);
}

// While the text is hidden string_ is empty and would give the wrong size, so a temporary label
// with the same font size measures clear_. The label's scale is applied by hand: a probe 50 wide
// at a scale of 0.5 counts as 25.
Vec2 TextInputNode::clearTextSize() const {
  if (clearShown_) return {string_->Width(), string_->Height()};
  const auto& label = *string_->label();
  auto probe = TextLabel::create(instance()->world_.text(), clear_);
  probe->setPadding(0);
  probe->setFontSize(label.fontSize());
  return {probe->width() * label.localScale().x, probe->height() * label.localScale().y};
}

bool TextInputNode::isTextHidden() const { return !clearShown_; }

void TextInputNode::showText() { setTextShown(true); }

void TextInputNode::hideText() { setTextShown(false); }

void TextInputNode::setTextShown(bool shown) {
  if (!string_) return;
  // Set before refreshLayout, since clearTextSize chooses its way of measuring by this flag.
  // clear_ itself is untouched, so a hidden text can still be edited.
  clearShown_ = shown;
  string_->setText(shown ? clear_ : std::string());
  string_->toggle(shown);
  if (hiddenString_) hiddenString_->toggle(!shown);
  refreshLayout();
}

// --- focus and keys ---

void TextInputNode::focus() {
  auto* ui = instance();
  if (isRemoved() || isFocused() || !ui) return;
  auto self = std::static_pointer_cast<TextInputNode>(shared_from_this());
  // The shared slot is emptied before the old input's onFocusLost runs. The keyboard is left up,
  // as this input asks for it a few lines below.
  if (auto other = std::exchange(ui->shared_->focused, nullptr); other && other != self)
    other->unfocus(false);
  // Both refreshes read isFocused, so the state has to change before them.
  state_ = uikit::State::Focused;
  ui->shared_->focused = self;
  refreshColor();
  refreshLayout();
  device().showVirtualKeyboard();
  ListenConfig config;
  config.topPriority = true;
  config.system = ui->access_;
  std::weak_ptr<TextInputNode> weak = self;
  keyboardListener_ = ui->bus_.Listen(
      LocalEvent::Name::KeyboardInput,
      [weak](const Args& a) {
        auto input = weak.lock();
        auto* owner = input ? input->instance() : nullptr;
        // A dead input or a short argument list returns false, leaving the event uncaptured. The
        // four arguments are the character, key code, modifiers and the down flag.
        if (!owner || a.size() < 4) return false;
        const std::string* character = a[0].asText();
        bool captured = a[3].truthy();  // a key press stays the input's when a handler fails
        owner->contain([&] {
          captured = input->onKey(character ? *character : std::string(),
                                  static_cast<int>(a[1].asInteger().value_or(0)),
                                  static_cast<int>(a[2].asInteger().value_or(0)), a[3].truthy());
        });
        return captured;
      },
      config);
  // A new focus starts with the cursor visible for a full blink period, whatever phase the last
  // one ended in.
  dt_ = 0;
  cursorShown_ = true;
  cursor_->background()->setWidth(ui->theme_->textInputCursorWidth);
  object()->setTick([weak](SceneObject&, double dt) {
    if (auto input = weak.lock()) input->blink(dt);
  });
  // Runs last, so the handler sees an input that is already laid out and listening. The local copy
  // keeps the callback alive if the handler replaces it.
  if (auto cb = onFocus) cb(*this);
}

void TextInputNode::unfocus(bool hideKeyboard) {
  // A second call does nothing, so onFocusLost runs once for each loss of focus.
  if (state_ != uikit::State::Focused) return;
  // Keeps the node alive to the end, even if onFocusLost drops the last outside reference.
  auto self = shared_from_this();
  state_ = uikit::State::Idle;
  if (object()) object()->setTick(nullptr);
  if (keyboardListener_) {
    if (hideKeyboard) device().hideVirtualKeyboard();
    keyboardListener_->Remove();
    keyboardListener_.reset();
  }
  refreshColor();
  refreshLayout();
  if (auto cb = onFocusLost) cb(*this);
}

void TextInputNode::blink(double dt) {
  const double period = instance()->theme_->textInputCursorBlinkTime;
  dt_ += dt;
  if (dt_ < period) return;
  // Keeps the remainder so that the rhythm does not drift. With a period of 0.3, a tick of 0.7
  // from zero leaves 0.1 and flips the cursor once, although two periods have passed.
  dt_ = std::fmod(dt_, period);
  cursorShown_ = !cursorShown_;
  // The quad alone: the blink does not re-lay the input out.
  cursor_->background()->setWidth(cursorShown_ ? instance()->theme_->textInputCursorWidth : 0);
}

// Each key press returns true, even one that maps to no command, so a focused input captures it;
// key releases return false. There is no insertion point: Insert, Paste and Backspace work on the
// end of the text, where refreshLayout draws the cursor.
bool TextInputNode::onKey(const std::string& character, int keyCode, int modifiers, bool down) {
  if (!down) return false;
  auto self = shared_from_this();
  // A password input whose text is shown is not masked, so Copy and Cut work on it again.
  const bool masked = hiddenString_ && hiddenString_->isVisible();
  switch (uikit::keyCommand(character, keyCode, modifiers)) {
    case uikit::KeyCommand::Copy:
      if (!masked) device().copyToClipboard(clear_);
      break;
    case uikit::KeyCommand::Paste: {
      const auto* access = instance()->shared_->access;
      // Without an access object the pasted text stays empty and nothing is edited.
      const std::string pasted = access ? device().readClipboard(*access) : std::string();
      if (!pasted.empty()) edit(clear_ + pasted);
      break;
    }
    case uikit::KeyCommand::Cut:
      if (!masked && !clear_.empty()) {
        device().copyToClipboard(clear_);
        edit("");
      }
      break;
    case uikit::KeyCommand::Up:
      if (auto cb = onUp) cb(*this);
      break;
    case uikit::KeyCommand::Down:
      if (auto cb = onDown) cb(*this);
      break;
    case uikit::KeyCommand::Backspace: {
      std::string text = clear_;
      // Works on a copy and calls edit only when the helper returns true, so otherwise
      // onTextChange does not run.
      if (uikit::removeLastCharacter(text)) edit(std::move(text));
      break;
    }
    case uikit::KeyCommand::Submit:
      if (auto cb = onSubmit) cb(*this);
      break;
    case uikit::KeyCommand::Insert:
      edit(clear_ + character);
      break;
    case uikit::KeyCommand::None:
      break;
  }
  return true;
}

void TextInputNode::setDisabled(bool disabled) {
  if (disabled_ == disabled) return;
  disabled_ = disabled;
  refreshColor();
}

void TextInputNode::enable() { setDisabled(false); }
void TextInputNode::disable() { setDisabled(true); }

// --- layout and colours ---

void TextInputNode::refreshLayout() {
  // laying_ stops recursion: resizing the parts below can fire the resize hooks, which call this
  // method again.
  if (laying_ || !built_ || !border_) return;
  laying_ = true;
  const Theme& theme = *instance()->theme_;
  // In the dark theme p is 6 and b is 2, so q is 8. A text 20 high gives a border of 36, a
  // background and container of 32, and y = (32 - 20) / 2 = 6.
  const double p = theme.padding, b = theme.textInputBorderSize, q = p + b;
  placeholder_->toggle(clear_.empty());
  const Vec2 text = clearTextSize();
  const double h = text.y + 2 * q;
  // Must precede the Height() call below, which reads the border's height back.
  border_->setHeight(h);
  background_->setHeight(h - 2 * b);
  textContainer_->setWidth(Width() - 2 * b);
  textContainer_->setHeight(Height() - 2 * b);
  textContainer_->setPos(b, b);
  const double cw = textContainer_->Width(), ch = textContainer_->Height();
  placeholder_->setPos(p, (ch - placeholder_->Height()) / 2);
  const double y = (ch - text.y) / 2;
  double x = p;
  double maskX = p;
  const double maskWidth = hiddenString_ ? hiddenString_->Width() : 0;
  if (isFocused()) {
    const double room = cw - 2 * p;
    // Shifts a long text left so that its end stays in view. For a container of 196, room is 184
    // and a text of 200 gets x = 6 - 200 + 184 = -10, ending at 190, one padding from the edge.
    // Without focus x stays at p and the beginning shows.
    if (text.x > room) x = p - text.x + room;
    // Worked out separately, as the mask's width differs from the clear text's.
    if (maskWidth > room) maskX = p - maskWidth + room;
    const bool masked = hiddenString_ && hiddenString_->isVisible();
    cursor_->show();
    cursor_->setHeight(text.y);
    cursor_->setPos(masked ? maskX + maskWidth : x + text.x, y);
  } else {
    cursor_->hide();
  }
  string_->setPos(x, y);
  if (hiddenString_) hiddenString_->setPos(maskX, y);
  // An early return added after laying_ is set would block every later layout.
  laying_ = false;
}

void TextInputNode::refreshColor() {
  if (!border_) return;
  const TextInputColors* set = &colors_;
  // The Normal look keeps the base set chosen above; the other looks replace it.
  switch (uikit::textInputLook(state_ == uikit::State::Pressed, isFocused(), disabled_)) {
    case uikit::TextInputLook::Pressed:
      set = &colorsPressed_;
      break;
    case uikit::TextInputLook::Disabled:
      set = &colorsDisabled_;
      break;
    case uikit::TextInputLook::Focused:
      set = &colorsFocused_;
      break;
    case uikit::TextInputLook::Normal:
      break;
  }
  background_->setColor(set->background);
  border_->setColor(set->border);
  string_->setColor(set->text);
  placeholder_->setColor(set->placeholder);
}

void TextInputNode::setColorSet(TextInputColors& set, std::optional<RgbaColor> background,
                                std::optional<RgbaColor> text, std::optional<RgbaColor> placeholder,
                                bool doNotRefresh) {
  // Without a background the border stays as well, so it remains a shade of the last background
  // given. The dark theme's difference is -0.1.
  if (background) {
    set.background = *background;
    set.border = background->withBrightnessDiff(instance()->theme_->textInputBorderBrightnessDiff);
  }
  if (text) set.text = *text;
  if (placeholder) set.placeholder = *placeholder;
  if (!doNotRefresh) refreshColor();
}

void TextInputNode::setColor(std::optional<RgbaColor> background, std::optional<RgbaColor> text,
                             std::optional<RgbaColor> placeholder, bool doNotRefresh) {
  setColorSet(colors_, background, text, placeholder, doNotRefresh);
}

void TextInputNode::setColorPressed(std::optional<RgbaColor> background, std::optional<RgbaColor> text,
                                    std::optional<RgbaColor> placeholder, bool doNotRefresh) {
  setColorSet(colorsPressed_, background, text, placeholder, doNotRefresh);
}

void TextInputNode::setColorFocused(std::optional<RgbaColor> background, std::optional<RgbaColor> text,
                                    std::optional<RgbaColor> placeholder, bool doNotRefresh) {
  setColorSet(colorsFocused_, background, text, placeholder, doNotRefresh);
}

// Edits this set even while the input is enabled; the repaint uses whichever set applies now, so
// these colours may show only later.
void TextInputNode::setColorDisabled(std::optional<RgbaColor> background, std::optional<RgbaColor> text,
                                     std::optional<RgbaColor> placeholder, bool doNotRefresh) {
  setColorSet(colorsDisabled_, background, text, placeholder, doNotRefresh);
}

}  // namespace oblar
