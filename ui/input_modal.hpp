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

class InputModalPopup : public popup::DialogPopup {
 public:
  using Callback = std::function<void()>;
  using TextCallback = std::function<void(const std::string& text)>;
  using DialogPopup::DialogPopup;

  // As the alert's setters; the positive callback gets the input's text.
  void setPositiveCallback(const std::string& text, TextCallback callback);
  void setNegativeCallback(const std::string& text, Callback callback);
  void setNeutralCallback(const std::string& text, Callback callback);

  // The white prompt and the text input under it.
  const std::shared_ptr<TextNode>& label() const { return dialog_->text(); }
  const std::shared_ptr<TextInputNode>& input() const { return dialog_->input(); }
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
