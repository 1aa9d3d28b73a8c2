#include "platform/world.hpp"

#include <algorithm>

#include "platform/device_bridge.hpp"

namespace oblar {

World::World(Platform& platform) : platform_(platform), timers_(console_), root_(SceneObject::create("root")) {
  sensitivityObserver_ = platform_.deviceBridge().addSensitivityObserver([this] { announce(39); });
}

World::~World() {
  platform_.deviceBridge().removeSensitivityObserver(sensitivityObserver_);
  // Modules go in the reverse order of loading, so a module outlives those built on it.
  while (!modules_.empty()) modules_.pop_back();
  sink_ = nullptr;
}

bool World::announce(const EventName& name, Args args, const SystemAccess* access) {
  return sink_ ? sink_->sendEvent(name, access, std::move(args)) : false;
}

std::size_t World::addPoller(std::function<void()> poll) {
  pollers_.emplace_back(nextPollerId_, std::move(poll));
  return nextPollerId_++;
}

void World::removePoller(std::size_t id) {
  std::erase_if(pollers_, [id](const auto& p) { return p.first == id; });
}

void World::report(const std::optional<std::string>& error) {
  if (error) console_.print("❌ " + *error);
}

void World::step(double dt) {
  if (!(dt >= 0)) dt = 0;
  timers_.advanceTo(timers_.now() + dt);
  auto pollers = pollers_;
  for (const auto& [id, poll] : pollers) report(ScriptLimiter::run(poll));
  announce(1, {Value(dt)});  // Tick
  if (auto hook = hooks_.onTick) report(ScriptLimiter::run([&] { hook(dt); }));
  tickObjects(dt);
}

void World::tickObjects(double dt) {
  // Snapshot first: ticks may add, move or remove objects.
  std::vector<std::weak_ptr<SceneObject>> order;
  std::vector<SceneObject*> stack{root_.get()};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    order.push_back(o->weak_from_this());
    const auto& kids = o->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
  }
  for (const auto& weak : order) {
    auto o = weak.lock();
    if (!o || !o->tick()) continue;
    if (o != root_ && !root_->isAncestorOf(*o)) continue;  // left the scene meanwhile
    auto fn = o->tick();
    report(ScriptLimiter::run([&] { fn(*o, dt); }));
  }
}

}  // namespace oblar
