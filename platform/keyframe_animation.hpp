// Keyframe animations: named, with a speed and a play mode, made of keyframe groups that are
// bound to scene objects.
//
// Time runs through one cycle from 0 to 1; `speed` is cycles per second, so a tick of dt
// seconds advances the cycle by dt * speed. A looping animation wraps around; a one-shot
// animation applies its last pose at 1, stops and calls its stop callbacks. Between two
// keyframes a group's local rotation is interpolated linearly, angle by angle; its local
// position is interpolated among the keyframes that carry one and left alone when none does.
// The owner advances an animation with `tick` once a frame.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene_object.hpp"
#include "platform/values.hpp"

namespace oblar {

enum class AnimationPlayMode { Once, Loop };

struct Keyframe {
  double time = 0;  // 0 to 1
  EulerRotation rotation;
  std::optional<Vec3> position;
};

class KeyframeAnimation {
 public:
  using Callback = std::function<void(KeyframeAnimation&)>;

  static std::shared_ptr<KeyframeAnimation> create(std::string name = {}, double speed = 1,
                                                    AnimationPlayMode mode = AnimationPlayMode::Once);

  const std::string& name() const { return name_; }
  double speed() const { return speed_; }
  // Raises a ScriptError for a speed that is not a finite number of at least 0.
  void setSpeed(double speed);
  AnimationPlayMode mode() const { return mode_; }
  void setMode(AnimationPlayMode mode) { mode_ = mode; }

  // Adds a keyframe to a group, which is made on first use; keyframes stay in time order.
  // Raises a ScriptError for a time outside 0..1.
  void addKeyframe(std::string_view group, const Keyframe& keyframe);
  // The object a group moves (held weakly).
  void bind(std::string_view group, const SceneObjectPtr& object);
  // A group that is off moves nothing. Unknown groups are ignored.
  void setGroupEnabled(std::string_view group, bool on);
  bool groupEnabled(std::string_view group) const;
  std::vector<std::string> groupNames() const;

  // Starts from the beginning of the cycle, whether playing or not, and calls the play
  // callbacks. `stop` leaves the pose where it is and calls the stop callbacks when playing.
  void play();
  void stop();
  bool isPlaying() const { return playing_; }
  // Where the animation is in its cycle, 0 to 1.
  double cycleTime() const { return time_; }

  // Advances by dt seconds and applies the pose to every enabled, bound group whose object
  // does not ignore animations.
  void tick(double dt);

  // Gives an id for removal.
  std::size_t addOnPlay(Callback cb);
  std::size_t addOnStop(Callback cb);
  void removeCallback(std::size_t id);

 private:
  struct Group {
    std::vector<Keyframe> keyframes;
    std::weak_ptr<SceneObject> object;
    bool enabled = true;
  };
  KeyframeAnimation(std::string name, double speed, AnimationPlayMode mode);
  void apply();
  void notify(bool play);
  static void applyGroup(const Group& g, double t);

  std::string name_;
  double speed_;
  AnimationPlayMode mode_;
  std::map<std::string, Group, std::less<>> groups_;
  bool playing_ = false;
  double time_ = 0;
  struct Listener {
    std::size_t id;
    bool onPlay;
    Callback fn;
  };
  std::vector<Listener> listeners_;
  std::size_t nextListener_ = 1;
};

using KeyframeAnimationPtr = std::shared_ptr<KeyframeAnimation>;

}  // namespace oblar
