/*
 * Builds a prompt dialog with a text input, opens it in a popup and wraps the positive action so
 * that it passes on the typed text. The other two roles go straight to setRole.
 */
#include "ui/input_modal.hpp"

namespace oblar {

void InputModalPopup::setPositiveCallback(const std::string& text, TextCallback callback) {
  popup::Dialog::Callback action;
  if (callback) {
    // The text is read when the action runs, not when it is set. The weak reference avoids keeping
    // the input alive; once it is gone, the callback gets an empty string.
    action = [callback, input = std::weak_ptr<TextInputNode>(dialog_->input())] {
      auto i = input.lock();
      callback(i ? i->Text() : std::string());
    };
  }
  setRole(popup::Role::Positive, text, std::move(action));
}

void InputModalPopup::setNegativeCallback(const std::string& text, Callback callback) {
  setRole(popup::Role::Negative, text, std::move(callback));
}

void InputModalPopup::setNeutralCallback(const std::string& text, Callback callback) {
  setRole(popup::Role::Neutral, text, std::move(callback));
}

InputModalModule::InputModalModule(World& world) : world_(world) { world.require<ModalModule>(); }

std::shared_ptr<InputModalPopup> InputModalModule::create(const std::string& prompt) {
  UIKitInstance& ui = world_.require<UIKit>().sharedUI();
  auto dialog = popup::Dialog::create(world_, ui, std::nullopt, prompt, true, popup::inputWrapWidth);
  // A later pass leaves a running entrance alone.
  auto window = popup::openDialog<InputModalPopup>(world_, ui, dialog, false);
  window->setPositiveCallback("OK", [](const std::string&) {});
  return window;
}

}  // namespace oblar
