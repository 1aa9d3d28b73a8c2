/*
 * Shows one label per scene object and empties its text when a time limit runs out. The object's
 * extra field holds the label and the label's extra field holds its timeout, so both are found
 * again from the object alone. A repeated set reuses the label and restarts the timeout; clear
 * undoes both.
 */
#include "ui/textbubble.hpp"

#include <utility>

#include "platform/world.hpp"

namespace oblar {

namespace textbubble {

void Timeout::restart(Timers& timers, std::optional<double> duration, std::function<void()> onExpire) {
  cancel();
  if (!duration || !(*duration > 0)) return;
  timer_ = timers.after(*duration, [this, fn = std::move(onExpire)] {
    // The handle is emptied before fn runs, so a timer that fn starts through restart is not wiped
    // afterwards.
    timer_ = {};
    if (fn) fn();
  });
}

void Timeout::cancel() {
  timer_.cancel();
  timer_ = {};
}

}  // namespace textbubble

namespace {

constexpr const char* kTextField = "__text";
constexpr const char* kTimerField = "__timer";

std::shared_ptr<textbubble::Timeout> timeoutOf(const TextLabel& label) {
  return label.extra(kTimerField).asObjectOf<textbubble::Timeout>();
}

textbubble::Timeout& timeoutFor(TextLabel& label) {
  auto timeout = timeoutOf(label);
  if (!timeout) {
    timeout = std::make_shared<textbubble::Timeout>();
    label.setExtra(kTimerField, Value(timeout));
  }
  return *timeout;
}

}  // namespace

std::shared_ptr<TextLabel> TextBubble::bubbleOf(const SceneObject& object) {
  return object.extra(kTextField).asObjectOf<TextLabel>();
}

std::shared_ptr<TextLabel> TextBubble::makeBubble(SceneObject& object) {
  auto label = TextLabel::create(world_.text());
  label->setKind(TextKind::Screen);
  label->setUnlit(true);
  object.addChild(label);
  object.setExtra(kTextField, Value(label));
  return label;
}

void TextBubble::set(const SceneObjectPtr& object, std::optional<std::string> text,
                     std::optional<double> duration, std::optional<Vec3> offset,
                     std::optional<RgbaColor> color, std::optional<RgbaColor> backgroundColor,
                     std::optional<bool> tail) {
  if (!object) return;
  auto label = bubbleOf(*object);
  if (!label) label = makeBubble(*object);
  label->setMaxWidth(kWrapWidth);
  // Absent arguments fall back to defaults instead of keeping what an earlier call set.
  label->setText(std::move(text).value_or(""));
  label->setLocalPosition(offset.value_or(Vec3::zero()));
  label->setColor(color.value_or(RgbaColor::black()));
  label->setBackgroundColor(backgroundColor.value_or(RgbaColor::white()));
  label->setTail(tail.value_or(false));
  // A strong pointer in the timer's callback would keep a discarded label alive until the timer
  // fired.
  std::weak_ptr<TextLabel> weak = label;
  timeoutFor(*label).restart(world_.timers(), duration, [weak] {
    if (auto l = weak.lock()) l->setText("");
  });
}

void TextBubble::clear(const SceneObjectPtr& object) {
  if (!object) return;
  auto label = bubbleOf(*object);
  if (!label) return;
  if (auto timeout = timeoutOf(*label)) timeout->cancel();
  label->removeFromParent();
  // With the field emptied, the next set makes a new bubble.
  object->setExtra(kTextField, Value());
}

}  // namespace oblar
