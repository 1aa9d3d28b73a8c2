/*
 * Raises a script error unless a text is given, then passes text and callback to the popup's
 * button for one role. The three setters differ only in that role and in the name their error
 * carries. Creating an alert builds the dialog first, opens the popup around it and sets the
 * default button last.
 */
#include "ui/alert.hpp"

#include "platform/script.hpp"

namespace oblar {

// The text is required even when the callback is absent and the button is to go.
void AlertInstance::checkedSet(std::string_view setter, popup::Role role,
                               const std::optional<std::string>& text, Callback callback) {
  if (!text) throw ScriptError("alert:" + std::string(setter) + "(text, callback): text should be a string");
  setRole(role, *text, std::move(callback));
}

void AlertInstance::setPositiveCallback(const std::optional<std::string>& text, Callback callback) {
  checkedSet("setPositiveCallback", popup::Role::Positive, text, std::move(callback));
}

void AlertInstance::setNegativeCallback(const std::optional<std::string>& text, Callback callback) {
  checkedSet("setNegativeCallback", popup::Role::Negative, text, std::move(callback));
}

void AlertInstance::setNeutralCallback(const std::optional<std::string>& text, Callback callback) {
  checkedSet("setNeutralCallback", popup::Role::Neutral, text, std::move(callback));
}

AlertModule::AlertModule(World& world) : world_(world) { world.require<ModalModule>(); }

std::shared_ptr<AlertInstance> AlertModule::create(const std::optional<std::string>& text,
                                                   UIKitInstance* uikit) {
  if (!text) throw ScriptError("alert:create(text): text should be a string");
  UIKitInstance& ui = uikit ? *uikit : world_.require<UIKit>().sharedUI();
  auto dialog =
      popup::Dialog::create(world_, ui, RgbaColor(0, 0, 0, 255), *text, false, popup::alertWrapWidth);
  auto alert = popup::openDialog<AlertInstance>(world_, ui, dialog, true);
  // An empty lambda rather than an absent callback, since an absent one would remove the button.
  alert->setPositiveCallback("OK", [] {});
  return alert;
}

}  // namespace oblar
