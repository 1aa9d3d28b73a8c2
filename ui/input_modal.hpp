// The input prompt: a prompt, a one-line text input and up to three buttons in a popup; the
// positive button hands over the typed text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/modal_popup_dialog.hpp"
#include "ui/modal_popup_window.hpp"

namespace oblar {

class InputModalPopup : public PopupWindow {
 public:
  using Callback = std::function<void()>;
  using TextCallback = std::function<void(const std::string& text)>;

  InputModalPopup(Key key, World& world, UIKitInstance& ui, std::shared_ptr<popup::Dialog> dialog)
      : PopupWindow(key, world, ui), dialog_(std::move(dialog)) {}

  // As the alert's setters; the positive callback gets the input's text.
  void setPositiveCallback(const std::string& text, TextCallback callback);
  void setNegativeCallback(const std::string& text, Callback callback);
  void setNeutralCallback(const std::string& text, Callback callback);

  const std::shared_ptr<FrameNode>& contentNode() const { return dialog_->node(); }
  const std::shared_ptr<TextNode>& label() const { return dialog_->text(); }
  const std::shared_ptr<TextInputNode>& input() const { return dialog_->input(); }
  const std::shared_ptr<ButtonNode>& button(popup::Role role) const { return dialog_->button(role); }

 private:
  std::shared_ptr<popup::Dialog> dialog_;
};

class InputModalModule {
 public:
  static constexpr std::string_view kName = "input_modal";

  explicit InputModalModule(World& world);

  // A prompt with an empty input (placeholder "???") and an "OK" button, on the shared UI.
  std::shared_ptr<InputModalPopup> create(const std::string& prompt);

 private:
  World& world_;
};

}  // namespace oblar
