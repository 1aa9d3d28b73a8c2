// The node of a dialog with buttons (the alert, the input prompt): a white text, an optional
// one-line text input under it and a row of up to three role buttons.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/modal.hpp"
#include "ui/modal_popup.hpp"
#include "ui/modal_popup_window.hpp"

namespace oblar::popup {

class Dialog : public std::enable_shared_from_this<Dialog> {
 public:
  using Callback = std::function<void()>;
  using WrapWidth = double (*)(double screenWidth);

  // A node of `color` (transparent when absent) holding the text, and the input when asked.
  static std::shared_ptr<Dialog> create(World& world, UIKitInstance& ui, std::optional<RgbaColor> color,
                                        const std::string& text, bool withInput, WrapWidth wrap);

  const std::shared_ptr<FrameNode>& node() const { return node_; }
  const std::shared_ptr<TextNode>& text() const { return text_; }
  // Null for the alert.
  const std::shared_ptr<TextInputNode>& input() const { return input_; }
  // Null while the role has no button.
  const std::shared_ptr<ButtonNode>& button(Role role) const { return buttons_[index(role)]; }

  // Shows or relabels the role's button and makes `callback` its action; an absent callback
  // removes the button. Its release runs the callback, then closes the window when still open.
  // The window lays out again (now, or in its pending pass). A closed window is left alone.
  void setRole(Role role, const std::string& label, Callback callback, Modal& window);

  // Sizes the node and places its children.
  void refresh();

 private:
  Dialog(World& world, UIKitInstance& ui, WrapWidth wrap) : world_(world), ui_(ui), wrap_(wrap) {}
  static std::size_t index(Role role) { return static_cast<std::size_t>(role); }
  void release(Role role, const std::weak_ptr<Modal>& window);

  World& world_;
  UIKitInstance& ui_;
  WrapWidth wrap_;
  std::shared_ptr<FrameNode> node_;
  std::shared_ptr<TextNode> text_;
  std::shared_ptr<TextInputNode> input_;
  std::array<std::shared_ptr<ButtonNode>, 3> buttons_;
  std::array<Callback, 3> callbacks_;
};

// A popup window around a dialog: what the alert and the input prompt share.
class DialogPopup : public PopupWindow {
 public:
  DialogPopup(Key key, World& world, UIKitInstance& ui, std::shared_ptr<Dialog> dialog)
      : PopupWindow(key, world, ui), dialog_(std::move(dialog)) {}

  const std::shared_ptr<FrameNode>& contentNode() const { return dialog_->node(); }
  // Null while the role has no button.
  const std::shared_ptr<ButtonNode>& button(Role role) const { return dialog_->button(role); }

 protected:
  void setRole(Role role, const std::string& label, Dialog::Callback callback) {
    dialog_->setRole(role, label, std::move(callback), *this);
  }

  std::shared_ptr<Dialog> dialog_;
};

// A popup window of kind W (made with the dialog) around the dialog's node.
template <class W>
std::shared_ptr<W> openDialog(World& world, UIKitInstance& ui, const std::shared_ptr<Dialog>& dialog,
                              bool stopsEntrance) {
  std::weak_ptr<Dialog> weak = dialog;
  auto refresh = [weak] {
    if (auto d = weak.lock()) d->refresh();
  };
  return open<W>(world, ui, dialog->node(), refresh, stopsEntrance, dialog);
}

}  // namespace oblar::popup
