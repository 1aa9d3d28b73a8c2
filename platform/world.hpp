// One running world: its scene root, hooks, timers, console, event sink and modules.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/event_sink.hpp"
#include "platform/platform.hpp"
#include "platform/scene_object.hpp"
#include "platform/script.hpp"
#include "platform/timers.hpp"
#include "platform/world_hooks.hpp"

namespace oblar {

class SceneCamera;
class Input;
class MapShape;
class PhysicsIntegrator;
class PointerState;
class ScreenInfo;
struct TextSettings;

class World {
 public:
  explicit World(Platform& platform);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Platform& platform() { return platform_; }
  Console& console() { return console_; }
  Timers& timers() { return timers_; }
  // Seconds of world time since the world began.
  double time() const { return timers_.now(); }
  const SceneObjectPtr& root() const { return root_; }
  WorldHooks& hooks() { return hooks_; }

  // The engine services of the world. The main camera and the map stand under the root from
  // the start.
  ScreenInfo& screen() { return *screen_; }
  const ScreenInfo& screen() const { return *screen_; }
  const std::shared_ptr<SceneCamera>& mainCamera() const { return mainCamera_; }
  const std::shared_ptr<MapShape>& map() const { return map_; }
  PointerState& pointer() { return *pointer_; }
  Input& input() { return *input_; }
  TextSettings& text() { return *text_; }
  const TextSettings& text() const { return *text_; }
  PhysicsIntegrator& physics() { return *physics_; }

  // Loads a module once: constructs T(world, args...) on first use, gives the same instance
  // afterwards. Each module type names itself with `static constexpr std::string_view kName`.
  template <class T, class... A>
  T& require(A&&... args);
  // The module if it is loaded.
  template <class T>
  T* loaded() const;

  // The event bus registers itself here; until then announcements reach nobody.
  void setEventSink(EventSink* sink) { sink_ = sink; }
  EventSink* eventSink() const { return sink_; }
  // Sends an event through the bus if there is one; gives true when it was captured.
  bool announce(const EventName& name, Args args = {}, const SystemAccess* access = nullptr);

  // Services that deliver finished work (web answers, item loads, network events) register
  // a poller that the frame calls after the timers. Gives an id for removal.
  std::size_t addPoller(std::function<void()> poll);
  void removePoller(std::size_t id);

  // One frame: timers, deliveries, Tick, the tick hook, the physics step, every scene
  // object's tick, then the cameras' modes place the cameras. The objects that tick and the
  // cameras are found in one walk after the physics step; an object given a tick during
  // the frame ticks from the next one.
  void step(double dt);

  // Runs a call of the platform into the app (a hook, a callback); an exception escaping it
  // is printed on the console as "❌ <error>".
  void runGuarded(const std::function<void()>& fn);

 private:
  struct Module {
    std::string_view name;
    std::shared_ptr<void> instance;
  };
  struct FrameWalk {
    std::vector<std::weak_ptr<SceneObject>> ticking;
    std::vector<std::shared_ptr<SceneCamera>> cameras;
  };
  FrameWalk walkScene() const;
  void tickObjects(const std::vector<std::weak_ptr<SceneObject>>& ticking, double dt);
  void placeCameras(const std::vector<std::shared_ptr<SceneCamera>>& cameras);
  void report(const std::optional<std::string>& error);

  Platform& platform_;
  Console console_;
  Timers timers_;
  SceneObjectPtr root_;
  WorldHooks hooks_;
  std::unique_ptr<ScreenInfo> screen_;
  std::unique_ptr<TextSettings> text_;
  std::unique_ptr<PhysicsIntegrator> physics_;
  std::unique_ptr<PointerState> pointer_;
  std::unique_ptr<Input> input_;
  std::shared_ptr<SceneCamera> mainCamera_;
  std::shared_ptr<MapShape> map_;
  EventSink* sink_ = nullptr;
  std::unordered_map<std::type_index, std::size_t> moduleIndex_;
  std::vector<Module> modules_;  // load order; destroyed in reverse
  std::vector<std::type_index> loading_;
  std::vector<std::pair<std::size_t, std::function<void()>>> pollers_;
  std::size_t nextPollerId_ = 1;
  std::size_t sensitivityObserver_ = 0;  // announces SensitivityUpdated
  std::size_t platformScreenObserver_ = 0;  // announces CppMenuStateChanged
};

template <class T, class... A>
T& World::require(A&&... args) {
  const std::type_index key(typeid(T));
  if (auto it = moduleIndex_.find(key); it != moduleIndex_.end()) {
    return *static_cast<T*>(modules_[it->second].instance.get());
  }
  for (const auto& l : loading_) {
    if (l == key) throw ScriptError(std::string("module loop while loading ") + std::string(T::kName));
  }
  loading_.push_back(key);
  std::shared_ptr<T> instance;
  try {
    instance = std::make_shared<T>(*this, std::forward<A>(args)...);
  } catch (...) {
    loading_.pop_back();
    throw;
  }
  loading_.pop_back();
  moduleIndex_[key] = modules_.size();
  modules_.push_back({T::kName, instance});
  return *instance;
}

template <class T>
T* World::loaded() const {
  auto it = moduleIndex_.find(std::type_index(typeid(T)));
  return it == moduleIndex_.end() ? nullptr : static_cast<T*>(modules_[it->second].instance.get());
}

}  // namespace oblar
