/*
 * Keeps named keyframe animations in a container, advances them together and passes their starts
 * and stops on to container-wide callbacks. `AnimationsModule::create` ties a container to the
 * Tick event, and `set` gives each animation two relays that reach `notify` with the name it is
 * stored under. Listener and relays hold the container weakly, and the destructor removes them.
 */
#include "play/animations.hpp"

#include <algorithm>

#include "platform/script.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

constexpr std::string_view kAttributes[] = {"stanceDirty",         "AddOnPlayCallback", "RemoveOnPlayCallback",
                                            "AddOnStopCallback",   "RemoveOnStopCallback", "onPlayCallbacks",
                                            "onStopCallbacks"};

// Compares pointers, so a callback added twice goes in one call, and an unknown one changes
// nothing.
void removeAll(std::vector<Animations::CallbackPtr>& list, const Animations::CallbackPtr& callback) {
  list.erase(std::remove(list.begin(), list.end(), callback), list.end());
}

}  // namespace

Animations::~Animations() {
  if (tickListener_) tickListener_->Remove();
  for (auto& [name, s] : stored_) {
    // Others may hold the animation and keep it alive after the container, so its relays are taken
    // off here.
    s.animation->removeCallback(s.onPlayId);
    s.animation->removeCallback(s.onStopId);
  }
}

bool Animations::isAttribute(std::string_view name) {
  return std::find(std::begin(kAttributes), std::end(kAttributes), name) != std::end(kAttributes);
}

KeyframeAnimationPtr Animations::get(std::string_view name) const {
  auto it = stored_.find(name);
  return it == stored_.end() ? nullptr : it->second.animation;
}

void Animations::set(const std::string& name, KeyframeAnimationPtr animation) {
  if (isAttribute(name)) throw ScriptError("Animations." + name + " is read-only");
  // Unhooks the old animation before dropping it; if it is still held elsewhere, it would go on
  // reporting under this name.
  if (auto it = stored_.find(name); it != stored_.end()) {
    it->second.animation->removeCallback(it->second.onPlayId);
    it->second.animation->removeCallback(it->second.onStopId);
    stored_.erase(it);
  }
  if (!animation) return;
  // A strong pointer would make a cycle: container, animation, relay, container.
  std::weak_ptr<Animations> self = weak_from_this();
  auto relay = [self, name](bool play) {
    return [self, name, play](KeyframeAnimation& a) {
      if (auto container = self.lock()) container->notify(play, name, a);
    };
  };
  Stored s{animation, animation->addOnPlay(relay(true)), animation->addOnStop(relay(false))};
  stored_[name] = std::move(s);
}

std::vector<std::string> Animations::names() const {
  std::vector<std::string> out;
  for (const auto& [name, s] : stored_) out.push_back(name);
  return out;
}

void Animations::AddOnPlayCallback(const CallbackPtr& callback) {
  if (!callback || !*callback) throw ScriptError("Animations:AddOnPlayCallback - first argument must be a function");
  onPlay_.push_back(callback);
}

void Animations::RemoveOnPlayCallback(const CallbackPtr& callback) { removeAll(onPlay_, callback); }

void Animations::AddOnStopCallback(const CallbackPtr& callback) {
  if (!callback || !*callback) throw ScriptError("Animations:AddOnStopCallback - first argument must be a function");
  onStop_.push_back(callback);
}

void Animations::RemoveOnStopCallback(const CallbackPtr& callback) { removeAll(onStop_, callback); }

void Animations::notify(bool play, const std::string& name, KeyframeAnimation& animation) {
  // A callback may add or remove callbacks: call the list as it stood.
  const auto list = play ? onPlay_ : onStop_;
  for (const auto& cb : list) (*cb)(*this, name, animation);
}

void Animations::tick(double dt) {
  // Ticks a copy of the list, since a callback run during a tick may call `set` and change the
  // map. An animation removed that way stays alive until the pass ends.
  std::vector<KeyframeAnimationPtr> animations;
  animations.reserve(stored_.size());
  for (const auto& [name, s] : stored_) animations.push_back(s.animation);
  for (const auto& a : animations) a->tick(dt);
}

AnimationsPtr AnimationsModule::create() {
  // The constructor is private, so `std::make_shared` cannot be used.
  auto container = AnimationsPtr(new Animations());
  std::weak_ptr<Animations> weak = container;
  container->tickListener_ = world_.require<LocalEvent>().Listen(LocalEvent::Name::Tick, [weak](const Args& args) {
    auto c = weak.lock();
    if (!c) return;
    // A missing or non-numeric time step counts as 0.
    c->tick(args.empty() ? 0.0 : args[0].asNumber().value_or(0.0));
  });
  return container;
}

}  // namespace oblar
