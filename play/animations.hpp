// Animation containers: named keyframe animations ticked every frame, with callbacks for any
// of them starting or stopping, and the stance flag of an avatar body.
//
// A container is held by its owner (an avatar body, a world script). Its frame listener holds
// it weakly and ends when the container goes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/localevent.hpp"
#include "platform/keyframe_animation.hpp"

namespace oblar {

class World;

class Animations : public std::enable_shared_from_this<Animations> {
 public:
  using Callback = std::function<void(Animations&, const std::string& name, KeyframeAnimation&)>;
  // Callbacks are compared by identity.
  using CallbackPtr = std::shared_ptr<const Callback>;

  ~Animations();
  Animations(const Animations&) = delete;
  Animations& operator=(const Animations&) = delete;

  // The animation stored under the name; null when there is none.
  KeyframeAnimationPtr get(std::string_view name) const;
  // Stores an animation under a name, null removes it. The names of the attributes are taken:
  // writing one raises "Animations.<name> is read-only" (stanceDirty has its own setter).
  void set(const std::string& name, KeyframeAnimationPtr animation);
  std::vector<std::string> names() const;

  bool stanceDirty() const { return stanceDirty_; }
  void setStanceDirty(bool dirty) { stanceDirty_ = dirty; }

  // Raise "Animations:AddOnPlayCallback - first argument must be a function" (or OnStop) for
  // an empty callback.
  void AddOnPlayCallback(const CallbackPtr& callback);
  void RemoveOnPlayCallback(const CallbackPtr& callback);
  void AddOnStopCallback(const CallbackPtr& callback);
  void RemoveOnStopCallback(const CallbackPtr& callback);
  const std::vector<CallbackPtr>& onPlayCallbacks() const { return onPlay_; }
  const std::vector<CallbackPtr>& onStopCallbacks() const { return onStop_; }

  // Advances every stored animation by dt (what the frame listener does).
  void tick(double dt);

  // True for the names of the container's own attributes.
  static bool isAttribute(std::string_view name);

 private:
  friend class AnimationsModule;
  Animations() = default;
  void notify(bool play, const std::string& name, KeyframeAnimation& animation);

  struct Stored {
    KeyframeAnimationPtr animation;
    std::size_t onPlayId = 0;
    std::size_t onStopId = 0;
  };
  std::map<std::string, Stored, std::less<>> stored_;
  bool stanceDirty_ = false;
  std::vector<CallbackPtr> onPlay_;
  std::vector<CallbackPtr> onStop_;
  LocalEventListenerPtr tickListener_;
};

using AnimationsPtr = std::shared_ptr<Animations>;

// The `animations` module.
class AnimationsModule {
 public:
  static constexpr std::string_view kName = "animations";
  explicit AnimationsModule(World& world) : world_(world) {}

  // A new, empty container, ticked on every frame while it lives.
  AnimationsPtr create();

 private:
  World& world_;
};

}  // namespace oblar
