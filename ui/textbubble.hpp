// The text bubble: a screen-space label on a world object, optionally shown for a limited time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene_object.hpp"
#include "platform/text_label.hpp"
#include "platform/timers.hpp"
#include "platform/value.hpp"

namespace oblar {

class World;

namespace textbubble {

// A bubble's pending timeout: at most one world timer. Starting another one, cancelling or
// destroying the timeout means the earlier one never fires.
class Timeout : public Object {
 public:
  Timeout() = default;
  ~Timeout() override { cancel(); }
  Timeout(const Timeout&) = delete;
  Timeout& operator=(const Timeout&) = delete;
  std::string_view typeName() const override { return "TimerHandle"; }

  // Cancels the pending timer, then, for a duration above 0, starts one that calls onExpire
  // after that many seconds and is then forgotten.
  void restart(Timers& timers, std::optional<double> duration, std::function<void()> onExpire);
  void cancel();
  bool pending() const { return timer_.isActive(); }

 private:
  TimerHandle timer_;
};

}  // namespace textbubble

// The bubble of an object is the label in its field "__text"; the label's pending timeout is
// in its field "__timer".
class TextBubble {
 public:
  static constexpr std::string_view kName = "textbubble";
  static constexpr double kWrapWidth = 400;

  explicit TextBubble(World& world) : world_(world) {}

  // Shows the text (empty when absent) in the object's bubble, made on its first call; with a
  // duration above 0 the text is emptied when it runs out. A null object does nothing.
  void set(const SceneObjectPtr& object, std::optional<std::string> text = std::nullopt,
           std::optional<double> duration = std::nullopt, std::optional<Vec3> offset = std::nullopt,
           std::optional<RgbaColor> color = std::nullopt,
           std::optional<RgbaColor> backgroundColor = std::nullopt, std::optional<bool> tail = std::nullopt);
  // Removes the object's bubble and its timeout, if it has one.
  void clear(const SceneObjectPtr& object);

  // The object's bubble, or null.
  static std::shared_ptr<TextLabel> bubbleOf(const SceneObject& object);

 private:
  std::shared_ptr<TextLabel> makeBubble(SceneObject& object);

  World& world_;
};

}  // namespace oblar
