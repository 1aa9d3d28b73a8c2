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

class AlertInstance : public PopupWindow {
 public:
  using Callback = std::function<void()>;

  AlertInstance(Key key, World& world, UIKitInstance& ui, std::shared_ptr<popup::Dialog> dialog)
      : PopupWindow(key, world, ui), dialog_(std::move(dialog)) {}

  // Each shows or relabels the role's button with `text`; its release runs `callback`, then
  // closes the alert. An absent callback removes the button. Raises unless text is given.
  void setPositiveCallback(const std::optional<std::string>& text, Callback callback);
  void setNegativeCallback(const std::optional<std::string>& text, Callback callback);
  void setNeutralCallback(const std::optional<std::string>& text, Callback callback);

  // The opaque black node, its white message and the role's button (null when absent).
  const std::shared_ptr<FrameNode>& contentNode() const { return dialog_->node(); }
  const std::shared_ptr<TextNode>& message() const { return dialog_->text(); }
  const std::shared_ptr<ButtonNode>& button(popup::Role role) const { return dialog_->button(role); }

 private:
  void setRole(std::string_view setter, popup::Role role, const std::optional<std::string>& text,
               Callback callback);

  std::shared_ptr<popup::Dialog> dialog_;
};

class AlertModule {
 public:
  static constexpr std::string_view kName = "alert";

  explicit AlertModule(World& world);

  // An alert of `text` with an "OK" button on `uikit` (the shared instance when null).
  // Raises "alert:create(text): text should be a string" without a text.
  std::shared_ptr<AlertInstance> create(const std::optional<std::string>& text, UIKitInstance* uikit = nullptr);

 private:
  World& world_;
};

}  // namespace oblar
