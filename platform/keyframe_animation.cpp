/*
 * Plays keyframe groups on scene objects. tick() moves the cycle time on, and apply() then has
 * each enabled group sample its sorted keyframes at that time and write the pose to its object.
 * Sampling relies on the order that addKeyframe() keeps. Play and stop callbacks share one list
 * and are called after the playing state has changed.
 */
#include "platform/keyframe_animation.hpp"

#include <algorithm>
#include <cmath>

#include "platform/script.hpp"

namespace oblar {

namespace {

// The value of a track at time t: the keyframes' values interpolated, held flat before the
// first keyframe and after the last. `value` gives a keyframe's value or absent.
template <class T, class Get, class Lerp>
std::optional<T> sample(const std::vector<Keyframe>& keys, double t, Get value, Lerp lerp) {
  // The last keyframe before t that carries a value; those without one are skipped, so
  // interpolation spans the gap they leave.
  const Keyframe* before = nullptr;
  for (const auto& k : keys) {
    auto v = value(k);
    if (!v) continue;
    if (k.time >= t) {
      if (!before || k.time <= before->time) return *v;
      // With keyframes at 0.2 and 0.6, t = 0.3 gives 0.1 / 0.4, a quarter of the way.
      double f = (t - before->time) / (k.time - before->time);
      return lerp(*value(*before), *v, f);
    }
    before = &k;
  }
  return before ? value(*before) : std::nullopt;
}

}  // namespace

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::create(std::string name, double speed, AnimationPlayMode mode) {
  // The 1 is only a placeholder: setSpeed() then checks the caller's speed, so creation and later
  // changes obey the same rule.
  auto a = std::shared_ptr<KeyframeAnimation>(new KeyframeAnimation(std::move(name), 1, mode));
  a->setSpeed(speed);
  return a;
}

KeyframeAnimation::KeyframeAnimation(std::string name, double speed, AnimationPlayMode mode)
    : name_(std::move(name)), speed_(speed), mode_(mode) {}

void KeyframeAnimation::setSpeed(double speed) {
  // Zero is allowed: the animation then plays without advancing.
  if (!std::isfinite(speed) || speed < 0) throw ScriptError("KeyframeAnimation: speed should be a number >= 0");
  speed_ = speed;
}

void KeyframeAnimation::addKeyframe(std::string_view group, const Keyframe& keyframe) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(keyframe.time >= 0 && keyframe.time <= 1)) {
    throw ScriptError("KeyframeAnimation: keyframe time should be between 0 and 1");
  }
  auto it = groups_.find(group);
  if (it == groups_.end()) it = groups_.emplace(std::string(group), Group{}).first;
  auto& keys = it->second.keyframes;
  // A keyframe goes after those of equal time. With two at 0.5, sampling at 0.5 yields the one
  // added first, and just after it starts from the one added last, which makes a jump.
  auto at = std::upper_bound(keys.begin(), keys.end(), keyframe.time,
                             [](double t, const Keyframe& k) { return t < k.time; });
  keys.insert(at, keyframe);
}

void KeyframeAnimation::bind(std::string_view group, const SceneObjectPtr& object) {
  auto it = groups_.find(group);
  // Binding also makes the group, so it may come before or after the keyframes.
  if (it == groups_.end()) it = groups_.emplace(std::string(group), Group{}).first;
  it->second.object = object;
}

void KeyframeAnimation::setGroupEnabled(std::string_view group, bool on) {
  if (auto it = groups_.find(group); it != groups_.end()) it->second.enabled = on;
}

bool KeyframeAnimation::groupEnabled(std::string_view group) const {
  auto it = groups_.find(group);
  return it != groups_.end() && it->second.enabled;
}

std::vector<std::string> KeyframeAnimation::groupNames() const {
  std::vector<std::string> names;
  for (const auto& [name, g] : groups_) names.push_back(name);
  return names;
}

void KeyframeAnimation::play() {
  playing_ = true;
  time_ = 0;
  // No pose is applied here; the first one comes with the next tick.
  notify(true);
}

void KeyframeAnimation::stop() {
  if (!playing_) return;
  // Cleared before the callbacks run, so a callback that calls stop() returns at once.
  playing_ = false;
  notify(false);
}

void KeyframeAnimation::tick(double dt) {
  if (!playing_ || !(dt > 0)) return;
  double t = time_ + dt * speed_;
  if (mode_ == AnimationPlayMode::Loop) {
    // Drops whole cycles, however many one tick spans: 0.9 + 0.35 = 1.25 continues at 0.25.
    time_ = t - std::floor(t);
    apply();
    return;
  }
  time_ = std::min(t, 1.0);
  apply();
  // Comes after apply(), so stop callbacks find the last pose in place.
  if (time_ >= 1.0) stop();
}

void KeyframeAnimation::apply() {
  for (const auto& [name, g] : groups_) {
    if (g.enabled) applyGroup(g, time_);
  }
}

void KeyframeAnimation::applyGroup(const Group& g, double t) {
  auto object = g.object.lock();
  // An object that has been destroyed leaves its group idle; the others go on.
  if (!object || object->ignoreAnimations() || g.keyframes.empty()) return;
  auto rotation = sample<EulerRotation>(
      g.keyframes, t, [](const Keyframe& k) { return std::optional<EulerRotation>(k.rotation); },
      EulerRotation::lerp);
  if (rotation) object->setLocalRotation(*rotation);
  auto position = sample<Vec3>(g.keyframes, t, [](const Keyframe& k) { return k.position; }, Vec3::lerp);
  if (position) object->setLocalPosition(*position);
}

std::size_t KeyframeAnimation::addOnPlay(Callback cb) {
  listeners_.push_back({nextListener_, true, std::move(cb)});
  // Both kinds of callback draw ids from this counter, so removeCallback() needs only the id.
  return nextListener_++;
}

std::size_t KeyframeAnimation::addOnStop(Callback cb) {
  listeners_.push_back({nextListener_, false, std::move(cb)});
  return nextListener_++;
}

void KeyframeAnimation::removeCallback(std::size_t id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void KeyframeAnimation::notify(bool play) {
  // Callbacks may add or remove listeners, which would upset a loop over the live list. One
  // removed during the round is still called in it.
  auto listeners = listeners_;
  for (const auto& l : listeners) {
    if (l.onPlay == play && l.fn) l.fn(*this);
  }
}

}  // namespace oblar
