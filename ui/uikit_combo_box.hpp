// The combo box: a button that, when released, drops a scrolling list of text choices.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/uikit_kinds.hpp"

namespace oblar {

class ComboBoxNode;
class LocalEventListener;

// The open list of a combo box: a dark rim holding a white clipping frame, a container of
// choice buttons that scrolls, and two arrow buttons.
class ComboBoxSelector : public FrameNode {
 public:
  std::string_view typeName() const override { return "comboBoxSelector"; }
  const std::shared_ptr<FrameNode>& frame() const { return frame_; }
  const std::shared_ptr<FrameNode>& container() const { return container_; }
  const std::vector<std::shared_ptr<ButtonNode>>& choiceButtons() const { return choices_; }
  const std::shared_ptr<ButtonNode>& up() const { return up_; }
  const std::shared_ptr<ButtonNode>& down() const { return down_; }
  bool scrollingDown() const { return scrollingDown_; }
  bool scrollingUp() const { return scrollingUp_; }

  // Removes the list and enables its combo box again.
  void close();

 protected:
  friend class UIKitInstance;
  friend class ComboBoxNode;
  using FrameNode::FrameNode;
  void clearKind() override;

 private:
  void build(ComboBoxNode& comboBox, const std::vector<std::string>& choices);
  std::shared_ptr<ButtonNode> makeArrow(const std::string& label, bool& scrolling);
  void place(ComboBoxNode& comboBox);
  void scroll(double dt);

  std::weak_ptr<ComboBoxNode> comboBox_;
  std::shared_ptr<FrameNode> frame_;
  std::shared_ptr<FrameNode> container_;
  std::vector<std::shared_ptr<ButtonNode>> choices_;
  std::shared_ptr<ButtonNode> up_;
  std::shared_ptr<ButtonNode> down_;
  bool scrollingDown_ = false;
  bool scrollingUp_ = false;
  std::shared_ptr<LocalEventListener> tick_;
  bool closed_ = false;
};

class ComboBoxNode : public ButtonNode {
 public:
  std::string_view typeName() const override { return "comboBoxNode"; }
  const std::vector<std::string>& choices() const { return choices_; }
  // The index (from 1) of the last picked choice; absent until a pick.
  std::optional<int> selectedRow() const { return selectedRow_; }
  // The open list; null while closed.
  std::shared_ptr<ComboBoxSelector> selector() const { return selector_.lock(); }

  // Runs after a pick with the choice's index. The combo box does not change its own label.
  std::function<void(ComboBoxNode&, int index)> onSelect;

 protected:
  friend class UIKitInstance;
  friend class ComboBoxSelector;
  ComboBoxNode(const std::shared_ptr<UIKitInstance>& ui, const ButtonConfig& config,
               std::vector<std::string> choices)
      : ButtonNode(ui, config), choices_(std::move(choices)) {}
  void clearKind() override;

 private:
  void open();

  std::vector<std::string> choices_;
  std::optional<int> selectedRow_;
  std::weak_ptr<ComboBoxSelector> selector_;
};

}  // namespace oblar
