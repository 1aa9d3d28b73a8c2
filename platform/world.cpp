/*
 * Builds a world's services around a scene root and drives them one frame at a time. step moves
 * time forward, then runs pollers, the Tick event, the tick hook and physics before it walks the
 * scene once for ticking objects and cameras. Calls into scripts go through ScriptLimiter, and
 * report prints the error it returns, so one failing callback does not stop the rest of the frame.
 */
#include "platform/world.hpp"

#include <algorithm>
#include <typeinfo>

#include "platform/accounts.hpp"
#include "platform/camera.hpp"
#include "platform/device_bridge.hpp"
#include "platform/input.hpp"
#include "platform/map_shape.hpp"
#include "platform/physics_integrator.hpp"
#include "platform/players.hpp"
#include "platform/screen.hpp"
#include "platform/text_label.hpp"

namespace oblar {

// Members are built in the order the class declares them. Screen, pointer and input receive this
// world while it is still under construction, so their constructors can rely only on members
// declared before them.
World::World(Platform& platform)
    : platform_(platform),
      timers_(console_),
      root_(SceneObject::createSceneRoot()),
      hooks_([this](int event, Value fn) { announce(event, {std::move(fn)}); }),
      screen_(std::make_unique<ScreenInfo>(*this)),
      text_(std::make_unique<TextSettings>()),
      physics_(std::make_unique<PhysicsIntegrator>()),
      pointer_(std::make_unique<PointerState>(*this)),
      input_(std::make_unique<Input>(*this)),
      mainCamera_(SceneCamera::create("MainCamera")),
      map_(MapShape::create()) {
  root_->addChild(mainCamera_);
  root_->addChild(map_);
  // The platform's pad handler, which world scripts may keep, replace or clear.
  hooks_.onDirPad = [this](double x, double y) {
    // Looked up on each call, so the pad does nothing until Players is loaded and never loads it.
    if (auto* players = loaded<Players>()) players->walk(x, y);
  };
  sensitivityObserver_ = platform_.deviceBridge().addSensitivityObserver([this] { announce(39); });
  platformScreenObserver_ = platform_.accounts().addPlatformScreenObserver([this] { announce(42); });
}

World::~World() {
  // Both observers capture this world, so they go before anything is torn down. The sink is
  // cleared after the modules, which can still announce while they are destroyed.
  platform_.deviceBridge().removeSensitivityObserver(sensitivityObserver_);
  platform_.accounts().removePlatformScreenObserver(platformScreenObserver_);
  // Modules go in the reverse order of loading, so a module outlives those built on it.
  while (!modules_.empty()) modules_.pop_back();
  sink_ = nullptr;
}

bool World::announce(const EventName& name, Args args, const SystemAccess* access) {
  return sink_ ? sink_->sendEvent(name, access, std::move(args)) : false;
}

std::size_t World::addPoller(std::function<void()> poll) {
  // Ids count up from 1 and are not reused, so an old id cannot remove a newer poller.
  pollers_.emplace_back(nextPollerId_, std::move(poll));
  return nextPollerId_++;
}

void World::removePoller(std::size_t id) {
  std::erase_if(pollers_, [id](const auto& p) { return p.first == id; });
}

void World::report(const std::optional<std::string>& error) {
  if (error) console_.print("❌ " + *error);
}

void World::runGuarded(const std::function<void()>& fn) { report(ScriptLimiter::run(fn)); }

void World::step(double dt) {
  // Written as a negation so that NaN, which fails every comparison, becomes 0 just as a negative
  // step does.
  if (!(dt >= 0)) dt = 0;
  timers_.advanceTo(timers_.now() + dt);
  // Iterates over a copy because a poller may add or remove pollers: one added now waits for the
  // next frame, one removed now may still run in this one.
  auto pollers = pollers_;
  for (const auto& [id, poll] : pollers) report(ScriptLimiter::run(poll));
  announce(1, {Value(dt)});  // Tick
  // The hook is copied, so it can replace or clear itself while it runs.
  if (auto hook = hooks_.onTick) report(ScriptLimiter::run([&] { hook(dt); }));
  runGuarded([&] { physics_->step(*root_, dt); });
  const FrameWalk walk = walkScene();
  tickObjects(walk.ticking, dt);
  placeCameras(walk.cameras);
}

World::FrameWalk World::walkScene() const {
  // One pre-order walk collects what the frame calls: ticks may add, move or remove objects
  // and placing a camera runs its watchers, so both lists are taken before any is called.
  FrameWalk walk;
  std::vector<SceneObject*> stack{root_.get()};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (o->tick()) walk.ticking.push_back(o->weak_from_this());
    // An exact type match: a class derived from SceneCamera is not collected.
    if (typeid(*o) == typeid(SceneCamera))
      walk.cameras.push_back(std::static_pointer_cast<SceneCamera>(o->shared_from_this()));
    const auto& kids = o->children();
    // Pushed in reverse so the first child is popped first: for children A and B, A's whole
    // subtree comes before B.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
  }
  return walk;
}

void World::placeCameras(const std::vector<std::shared_ptr<SceneCamera>>& cameras) {
  for (const auto& camera : cameras) {
    // An earlier tick or camera watcher may have taken this camera out of the scene.
    if (camera->sceneRoot() == root_.get()) runGuarded([&] { camera->applyMode(); });
  }
}

void World::tickObjects(const std::vector<std::weak_ptr<SceneObject>>& ticking, double dt) {
  for (const auto& weak : ticking) {
    auto o = weak.lock();
    // An earlier tick may have destroyed this object or cleared its tick.
    if (!o || !o->tick()) continue;
    if (o->sceneRoot() != root_.get()) continue;  // left the scene meanwhile
    // Copied so the function survives if the object replaces its own tick during the call.
    auto fn = o->tick();
    report(ScriptLimiter::run([&] { fn(*o, dt); }));
  }
}

}  // namespace oblar
