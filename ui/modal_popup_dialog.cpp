/*
 * Builds a popup's inner node and keeps it laid out. setRole stores the action and the button,
 * then asks the window to refresh; the window's content calls back into refresh, which measures
 * the children, runs layoutDialog and applies the result. A release runs the stored callback, then
 * closes the window. The button handlers hold dialog and window weakly, so neither is kept alive
 * by its own buttons.
 */
#include "ui/modal_popup_dialog.hpp"

#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar::popup {

std::shared_ptr<Dialog> Dialog::create(World& world, UIKitInstance& ui, std::optional<RgbaColor> color,
                                       const std::string& text, bool withInput, WrapWidth wrap) {
  auto d = std::shared_ptr<Dialog>(new Dialog(world, ui, wrap));
  d->node_ = ui.createFrame(color);
  d->text_ = ui.createText(text, RgbaColor::white());
  d->text_->setParent(d->node_);
  if (withInput) {
    d->input_ = ui.createTextInput("", "???");
    d->input_->setParent(d->node_);
  }
  return d;
}

void Dialog::setRole(Role role, const std::string& label, Callback callback, Modal& window) {
  if (window.isClosed()) return;
  const std::size_t i = index(role);
  callbacks_[i] = callback;
  auto& button = buttons_[i];
  if (!callback) {
    modal::removeNode(button);
    button.reset();
  } else {
    if (button) {
      button->setText(label);
    } else {
      button = ui_.createButton(label);
      const RoleColors colors = colorsOf(role);
      if (colors.background || colors.text) button->setColor(colors.background, colors.text);
      button->setParent(node_);
      // Set once per button: release reads callbacks_ when it fires, so a later setRole swaps the
      // action without a new handler.
      button->setOnRelease([weak = weak_from_this(), role, w = window.weak_from_this()] {
        if (auto d = weak.lock()) d->release(role, w);
      });
    }
    // A width fixed for an earlier label is dropped first, so the new label is measured on its own
    // before the minimum applies.
    button->setWidth(std::nullopt);
    if (button->Width() < kMinButtonWidth) button->setWidth(kMinButtonWidth);
  }
  window.refresh();
}

void Dialog::release(Role role, const std::weak_ptr<Modal>& window) {
  // Copied, because the callback may call setRole and replace its own slot while it runs.
  auto callback = callbacks_[index(role)];
  if (callback) callback();
  // The callback may have closed the window itself.
  if (auto w = window.lock(); w && !w->isClosed()) w->close();
}

void Dialog::refresh() {
  if (!node_ || node_->isRemoved()) return;
  const Theme& theme = *world_.require<UITheme>().current;
  // Must come before the measuring below, since the wrap width changes the text's size.
  text_->label()->setMaxWidth(wrap_(world_.screen().width()));
  ButtonSizes sizes;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i]) sizes[i] = buttons_[i]->size();
  }
  std::optional<double> inputHeight;
  if (input_) inputHeight = input_->Height();
  const DialogLayout l = layoutDialog(text_->size(), inputHeight, sizes, theme.padding, theme.paddingBig);
  node_->setSize(l.size);
  text_->setPos(l.text);
  if (input_) {
    input_->setWidth(l.size.x);
    input_->setPos(l.input);
  }
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i] && l.buttons[i]) buttons_[i]->setPos(*l.buttons[i]);
  }
}

}  // namespace oblar::popup
