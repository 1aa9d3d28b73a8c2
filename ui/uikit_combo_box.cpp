/*
 * Builds a button that drops a list of text choices and reports the pick. Releasing the button
 * runs open(), which closes the list the UI instance already had open, then has build() make the
 * parts and place() size them and slide them in. After that a tick listener feeds scroll(), which
 * reads two flags set by the arrow buttons. A pick, another list opening or the button's removal
 * ends in close(). The UI instance owns the open list, while list and button refer to each other
 * weakly.
 */
#include <algorithm>

#include "core/ease.hpp"
#include "core/localevent.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "ui/uikit.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

// Used for the list inside its holder and again for the frame and the arrows inside their own
// parents.
constexpr double kSelectorZ = -10;
constexpr double kSelectorDrop = 50;
constexpr double kSelectorEaseTime = 0.22;

}  // namespace

std::shared_ptr<ComboBoxNode> UIKitInstance::createComboBox(
    const std::string& label, const std::optional<std::vector<std::string>>& choices,
    const ButtonConfig& config) {
  // Absent choices give no node at all, while an empty vector still gives a combo box, whose list
  // has no rows.
  if (!choices) return nullptr;
  auto node = std::shared_ptr<ComboBoxNode>(new ComboBoxNode(shared_from_this(), config, *choices));
  node->build(label);
  node->onSelect = [](ComboBoxNode&, int) {};
  node->setOnRelease([](UINode& self) { static_cast<ComboBoxNode&>(self).open(); });
  return adopt(node);
}

std::shared_ptr<ComboBoxSelector> UIKitInstance::createSelector() {
  auto quad = frameQuad(RgbaColor(0, 0, 0, 100), {});
  auto node = std::shared_ptr<ComboBoxSelector>(new ComboBoxSelector(shared_from_this(), quad));
  link(*quad, node);
  return adopt(node);
}

void ComboBoxNode::open() {
  auto* ui = instance();
  if (!ui || isRemoved()) return;
  disable();
  auto selector = ui->createSelector();
  auto holder = object()->parent();
  // The list becomes a sibling of the combo box in the scene, so place() can work from the box's
  // own position. This overload records no parent node, so ui->selector_ is what keeps the list
  // alive.
  selector->setParent(holder ? holder : ui->root_);
  // The old list must close before the new one is stored, because its clearKind() resets
  // ui->selector_ when it still finds itself there.
  if (auto old = ui->selector_) old->close();
  ui->selector_ = selector;
  selector_ = selector;
  auto self = std::static_pointer_cast<ComboBoxNode>(shared_from_this());
  selector->comboBox_ = self;
  selector->build(*this, choices_);
  selector->place(*this);
}

// UINode::remove() marks the box as removed before calling this, so the closing list doesn't
// enable it again.
void ComboBoxNode::clearKind() {
  // A list left open goes with its combo box.
  if (auto selector = selector_.lock()) selector->close();
  ButtonNode::clearKind();
}

void ComboBoxSelector::build(ComboBoxNode& comboBox, const std::vector<std::string>& choices) {
  auto* ui = instance();
  const Theme& theme = *ui->theme_;
  auto self = std::static_pointer_cast<ComboBoxSelector>(shared_from_this());
  // The handlers below are stored inside nodes the list owns, so a strong pointer here would form
  // a cycle and the list would never be freed.
  std::weak_ptr<ComboBoxSelector> weak = self;

  frame_ = ui->createFrame(RgbaColor(255, 255, 255));
  frame_->setParent(self);
  frame_->setPos(theme.paddingTiny, theme.paddingTiny);
  frame_->setIsMask(true);
  frame_->setWidth(comboBox.Width() + 2 * theme.padding);
  container_ = ui->createFrame();
  container_->setParent(frame_);

  ButtonConfig config;
  config.borders = false;
  config.shadow = false;
  std::weak_ptr<ComboBoxNode> weakBox = std::static_pointer_cast<ComboBoxNode>(comboBox.shared_from_this());
  for (std::size_t i = 0; i < choices.size(); ++i) {
    auto button = ui->createButton(choices[i], config);
    button->setParent(container_);
    const int row = static_cast<int>(i + 1);
    button->setOnRelease([weak, weakBox, row] {
      if (auto box = weakBox.lock(); box && !box->isRemoved()) {
        // The row is stored before the callback runs, so onSelect already sees the new pick
        // through selectedRow(). Rows count from 1: the first choice reports 1.
        box->selectedRow_ = row;
        if (auto cb = box->onSelect) cb(*box, row);
      }
      if (auto selector = weak.lock()) selector->close();
    });
    choices_.push_back(button);
  }
  down_ = makeArrow("⬇️", scrollingDown_);
  up_ = makeArrow("⬆️", scrollingUp_);
  // A tick without arguments counts as zero time, which can still show an arrow but moves nothing.
  tick_ = ui->bus_.Listen(LocalEvent::Name::Tick, [weak](const Args& a) {
    if (auto selector = weak.lock()) selector->scroll(a.empty() ? 0 : a[0].asNumber().value_or(0));
  });
}

std::shared_ptr<ButtonNode> ComboBoxSelector::makeArrow(const std::string& label, bool& scrolling) {
  ButtonConfig config;
  config.shadow = false;
  auto arrow = instance()->createButton(label, config);
  arrow->setParent(frame_);
  arrow->setZ(kSelectorZ);
  // Arrows start hidden and disabled; scroll() brings one in once content lies beyond its edge.
  arrow->hide();
  arrow->disable();
  // The flag is a member of this selector; the arrow's handlers only run while it lives.
  std::weak_ptr<UINode> weak = shared_from_this();
  auto set = [weak, &scrolling](bool on) {
    if (auto self = weak.lock(); self && !self->isRemoved()) scrolling = on;
  };
  arrow->setOnPress([set] { set(true); });
  arrow->setOnRelease([set] { set(false); });
  arrow->setOnCancel([set] { set(false); });
  return arrow;
}

void ComboBoxSelector::place(ComboBoxNode& comboBox) {
  auto* ui = instance();
  const Theme& theme = *ui->theme_;
  const double top = UIKitInstance::offsetOf(comboBox).y + comboBox.Height();
  double content = 0;
  for (const auto& b : choices_) content += b->Height();
  // The list reaches down no further than the safe area's bottom. With the box's top at 200, the
  // bottom at 20 and 300 of content, the frame is 180 high; with 90 of content it is 90 and
  // nothing scrolls.
  const double frameHeight = std::min(top - ui->world_.screen().safeArea().bottom, content);
  frame_->setHeight(frameHeight);
  frame_->setZ(kSelectorZ);
  setHeight(frameHeight + 2 * theme.paddingTiny);
  setWidth(frame_->Width() + 2 * theme.paddingTiny);

  const Vec3 box = comboBox.pos();
  // The list hangs from the top of the combo box and covers it. The shift left by one padding
  // balances the two paddings that build() added to the width.
  const Vec3 target{box.x - theme.padding, box.y + comboBox.Height() - frameHeight + theme.padding,
                    kSelectorZ};
  setPos(target.x, target.y - kSelectorDrop);
  // setPos() keeps the old z, so depth needs its own call. It comes after setParent(), which
  // assigns a z of its own.
  setZ(kSelectorZ);
  ui->ease_.outBack(object(), kSelectorEaseTime)->set("LocalPosition", Value(target));

  container_->setHeight(content);
  container_->setWidth(frame_->Width());
  // Rows are stacked from the top down in a space where y grows upward: three rows of 30 land at
  // 60, 30 and 0.
  double y = content;
  for (const auto& b : choices_) {
    b->setWidth(container_->Width());
    y -= b->Height();
    b->setPos(0, y);
  }
  // Lines up the tops of container and frame so the first choice shows. With 300 of content in a
  // frame of 180 the container starts at -120, and scroll() keeps it between there and 0.
  container_->setPos(0, frameHeight - content);
  up_->setWidth(frame_->Width());
  down_->setWidth(frame_->Width());
  up_->setPos(0, frameHeight - up_->Height());
  down_->setPos(0, 0);
}

void ComboBoxSelector::scroll(double dt) {
  if (!container_) return;
  const double frameHeight = frame_->Height();
  const double height = container_->Height();
  const double y = container_->pos().y;
  auto showArrow = [](const std::shared_ptr<ButtonNode>& arrow) {
    arrow->show();
    arrow->enable();
  };
  // At the end of its way the arrow's release stops the scroll, and the arrow goes.
  auto endScroll = [](std::shared_ptr<ButtonNode> arrow) {
    // Releasing runs the arrow's own release handler, which clears the scrolling flag; otherwise
    // the next tick would go on scrolling.
    arrow->release();
    arrow->hide();
    arrow->disable();
  };
  // A negative y means rows lie below the frame; a container top above the frame's height means
  // rows lie above it.
  if (!down_->isVisible() && y < 0) showArrow(down_);
  if (!up_->isVisible() && y + height > frameHeight) showArrow(up_);
  const double step = dt * uikit::COMBO_BOX_SELECTOR_SPEED;
  if (scrollingDown_) {
    // Scrolling down raises the container and stops exactly at 0. At a speed of 400, a tick of
    // 0.05 moves it 20, so -120 becomes -100 and -10 becomes 0.
    const bool end = y + step >= 0;
    container_->setPos(0, end ? 0 : y + step);
    if (end) endScroll(down_);
  }
  if (scrollingUp_ && container_) {
    // The position is read afresh because the branch above may have moved the container in this
    // same tick.
    const double top = container_->pos().y - step;
    const bool end = top + height <= frameHeight;
    container_->setPos(0, end ? frameHeight - height : top);
    if (end) endScroll(up_);
  }
}

void ComboBoxSelector::close() {
  if (isRemoved()) return;
  // Removal drops the UI instance's reference, which may be the last one, so this keeps the list
  // alive until the call ends.
  auto self = shared_from_this();
  // The slide-in has to be cancelled first, since remove() lets go of the object it is keyed on.
  if (auto* ui = instance(); ui && object()) ui->ease_.cancel(*object());
  remove();
}

void ComboBoxSelector::clearKind() {
  if (tick_) tick_->Remove();
  tick_.reset();
  auto* ui = instance();
  // Both back references are reset only if they still point to this list, so a newer list's entry
  // stays.
  if (ui && ui->selector_.get() == this) ui->selector_.reset();
  if (auto box = comboBox_.lock(); box && !box->isRemoved()) {
    box->enable();
    if (box->selector_.lock().get() == this) box->selector_.reset();
  }
  frame_.reset();
  container_.reset();
  choices_.clear();
  up_.reset();
  down_.reset();
  FrameNode::clearKind();
}

}  // namespace oblar
