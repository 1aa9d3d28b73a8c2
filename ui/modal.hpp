// The modal window: a UI node showing a stack of modal contents with a back button, a close
// button, a top bar with tabs and a bottom bar; and the `modal` module that makes contents
// and windows.
//
// The stack, the lifecycle callbacks and the merging of layout requests are BasicModal's; the
// sizes and places come from modal::layoutWindow. This file draws: the window's parts, the
// elements it generates for the active content and the tab row.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/modal_content.hpp"
#include "ui/modal_layout.hpp"
#include "ui/modal_stack.hpp"
#include "ui/uikit.hpp"

namespace oblar {

class World;
class ModalModule;
struct Theme;
class Modal;

using ModalContent = BasicModalContent<UINode, Modal>;
using ModalContentPtr = std::shared_ptr<ModalContent>;
using ModalTab = BasicModalTab<UINode>;

namespace modal {
// The windows that are open, kept alive by the module until they close.
struct OpenWindows {
  std::vector<std::shared_ptr<Modal>> windows;
};
}  // namespace modal

// A frame of the tab row with the two texts it switches between.
struct ModalTabFrame {
  std::shared_ptr<FrameNode> frame;
  std::shared_ptr<TextNode> text;
  std::shared_ptr<TextNode> shortText;
  std::function<void(UINode&)> action;
  bool selected = false;
};

class Modal : public BasicModal<ModalContent>, public std::enable_shared_from_this<Modal> {
 public:
  using SizeCallback = std::function<double()>;
  using PositionCallback = std::function<void(Modal& window, bool forceBounce)>;
  using CloseCallback = std::function<void(Modal& window)>;

  // Only the module makes windows; subclasses pass the key on.
  class Key {
    friend class ModalModule;
    Key() = default;
  };

  Modal(Key, World& world, UIKitInstance& ui);
  ~Modal() override;

  // What the last rebuild attached for the active content, in placement order.
  struct Shown {
    std::vector<UINodePtr> topLeft, topCenter, bottomLeft, bottomCenter, bottomRight;
    UINodePtr node;
  };

  // The window node, at the root of its UI instance until an owner moves it.
  const UINodePtr& node() const { return node_; }
  // The border's size.
  double Width() const { return node_->Width(); }
  double Height() const { return node_->Height(); }

  const std::shared_ptr<FrameNode>& border() const { return border_; }
  const std::shared_ptr<FrameNode>& shadow() const { return shadow_; }
  const std::shared_ptr<FrameNode>& background() const { return background_; }
  const std::shared_ptr<FrameNode>& topBar() const { return topBar_; }
  const std::shared_ptr<FrameNode>& bottomBar() const { return bottomBar_; }
  const std::shared_ptr<ButtonNode>& closeButton() const { return closeBtn_; }
  // The generated elements of the last rebuild; null when not made.
  const std::shared_ptr<ButtonNode>& backButton() const { return backButton_; }
  const std::shared_ptr<FrameNode>& iconFrame() const { return iconFrame_; }
  const std::shared_ptr<TextNode>& titleText() const { return titleText_; }
  const std::vector<ModalTabFrame>& tabFrames() const { return tabs_; }
  const Shown& shown() const { return shown_; }

  // Asked on every layout pass; the owner may replace them.
  SizeCallback maxWidth;
  SizeCallback maxHeight;
  CloseCallback didClose;
  // Written by position callbacks; absent until the first placement.
  std::optional<Vec2> updatedPosition;

  // Closes the window and discards every content (the window is held meanwhile).
  void close();

 protected:
  World& world() const { return world_; }
  UIKitInstance& ui() const { return *ui_; }
  const Theme& theme() const { return *theme_; }
  // Calls the owner's position callback.
  void callPosition(bool forceBounce);

  void detachShown() override;
  void forgetShownNode() override { shown_.node.reset(); }
  void link(ModalContent& content) override { content.modal_ = weak_from_this(); }
  void layoutPass() override;
  void detachWindow() override { node_->setParent(nullptr); }
  void windowDidClose() override;
  void removeWindow() override;

 private:
  friend class ModalModule;

  // Builds the node and its parts and shows `content`; the first pass is scheduled.
  void start(const ModalContentPtr& content, SizeCallback maxW, SizeCallback maxH, PositionCallback position,
             std::weak_ptr<modal::OpenWindows> registry);
  void makeParts();
  // Drops the module's hold on the window.
  void release();

  // Stage 1: the generated elements and the shown groups for `active`.
  void rebuild(ModalContent& active);
  void destroyGenerated();
  void makeBackButton();
  void makeIconFrame(const std::string& icon);
  void makeTabs(ModalContent& active);
  // Takes off what the previous rebuild attached and the new one does not show.
  void detachStale(const Shown& previous);
  void attach(const std::vector<UINodePtr>& elements, const UINodePtr& parent, std::vector<UINodePtr>& group);

  // Stages 2 to 4.
  modal::LayoutInput measure(ModalContent& active, const UINodePtr& shownNode) const;
  void apply(const modal::Layout& layout);
  std::vector<modal::TabMeasure> tabMeasures() const;
  void applyTabRow(const std::vector<modal::TabPlacement>& row);

  // The tab row's interaction.
  void pressTab(std::size_t index);
  void cancelTab(std::size_t index);
  void releaseTab(std::size_t index);

  World& world_;
  std::shared_ptr<UIKitInstance> ui_;
  std::shared_ptr<const Theme> theme_;
  PositionCallback position_;
  std::weak_ptr<modal::OpenWindows> registry_;

  UINodePtr node_;
  std::shared_ptr<FrameNode> border_, shadow_, background_, topBar_, bottomBar_;
  std::shared_ptr<ButtonNode> closeBtn_;

  std::shared_ptr<ButtonNode> backButton_;
  std::shared_ptr<FrameNode> iconFrame_;
  std::shared_ptr<TextNode> titleText_;
  std::vector<ModalTabFrame> tabs_;
  // The content whose tabs the row shows.
  std::weak_ptr<ModalContent> tabsOwner_;
  Shown shown_;
  bool laying_ = false;
  // What the last pass applied: a pass that changes neither tells the content nothing.
  std::optional<modal::Layout> applied_;
  std::weak_ptr<UINode> appliedNode_;
};

class ModalModule {
 public:
  static constexpr std::string_view kName = "modal";

  explicit ModalModule(World& world);
  ~ModalModule();
  ModalModule(const ModalModule&) = delete;
  ModalModule& operator=(const ModalModule&) = delete;

  ModalContentPtr createContent() const;

  // A window showing `content` on `uikit` (the shared instance when null), laid out 0.02 s
  // later. `position` must set the window's position; it is called at the end of every
  // completed layout pass. W is Modal or a window kind built on it, made with the extra
  // arguments after the key, world and instance.
  template <class W = Modal, class... A>
  std::shared_ptr<W> create(const ModalContentPtr& content, Modal::SizeCallback maxWidth,
                            Modal::SizeCallback maxHeight, Modal::PositionCallback position,
                            UIKitInstance* uikit = nullptr, A&&... args) {
    check(content, maxWidth, maxHeight, position);
    auto window =
        std::make_shared<W>(Modal::Key(), world_, uikit ? *uikit : sharedUI(), std::forward<A>(args)...);
    Modal& base = *window;
    base.start(content, std::move(maxWidth), std::move(maxHeight), std::move(position), open_);
    return window;
  }

  // The windows currently open.
  const std::vector<std::shared_ptr<Modal>>& openWindows() const { return open_->windows; }

 private:
  static void check(const ModalContentPtr& content, const Modal::SizeCallback& maxWidth,
                    const Modal::SizeCallback& maxHeight, const Modal::PositionCallback& position);
  UIKitInstance& sharedUI() const;

  World& world_;
  std::shared_ptr<modal::OpenWindows> open_;
};

}  // namespace oblar
