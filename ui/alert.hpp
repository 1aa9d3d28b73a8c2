// The alert: a message over up to three buttons (neutral, negative, positive) in a popup.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/modal_popup_dialog.hpp"
#include "ui/modal_popup_window.hpp"

namespace oblar {

class AlertInstance : public popup::DialogPopup {
 public:
  using Callback = std::function<void()>;
  using DialogPopup::DialogPopup;

  // Each shows or relabels the role's button with `text`; its release runs `callback`, then
  // closes the alert. An absent callback removes the button. Raises unless text is given.
  void setPositiveCallback(const std::optional<std::string>& text, Callback callback);
  void setNegativeCallback(const std::optional<std::string>& text, Callback callback);
  void setNeutralCallback(const std::optional<std::string>& text, Callback callback);

  // The white message on the opaque black node.
  const std::shared_ptr<TextNode>& message() const { return dialog_->text(); }

 private:
  void checkedSet(std::string_view setter, popup::Role role, const std::optional<std::string>& text,
                  Callback callback);
};

class AlertModule {
 public:
  static constexpr std::string_view kName = "alert";

  explicit AlertModule(World& world);

  // An alert of `text` with an "OK" button on `uikit` (the shared instance when null).
  // Raises "alert:create(text): text should be a string" without a text.
  std::shared_ptr<AlertInstance> create(const std::optional<std::string>& text,
                                        UIKitInstance* uikit = nullptr);

 private:
  World& world_;
};

}  // namespace oblar
