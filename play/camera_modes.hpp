// Camera modes for world scripts and the player: free (left where it is), satellite (a fixed
// distance from a target point along the camera's own view), first person (inside a player's
// head) and third person (behind and above a player, zoomed by the wheel, pulled in front of
// walls, hiding the player's avatar when it comes too close). A camera has at most one mode.
//
// The modes place their camera on Tick, and only while the platform's own mode of that camera
// is free, so an orbit or follow that a world sets wins. Targets are held weakly: a mode whose
// target is gone leaves its camera where it is.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "core/localevent.hpp"
#include "platform/scene_object.hpp"

namespace oblar {

class World;
class SceneCamera;
class Player;
class AvatarBody;

// What a caller gives a setter. Absent values take the defaults.
struct CameraModeConfig {
  // The camera to drive; null: the main camera. For setFree an object that is no camera is
  // refused; the other setters drive the main camera instead.
  SceneObjectPtr camera;
  // Satellite: an object (followed by its position) or a point; first and third person: a
  // player or any object.
  std::variant<std::monostate, SceneObjectPtr, Vec3> target;
  std::optional<double> distance;
  std::optional<bool> showPointer;
  std::optional<double> minZoomDistance;
  std::optional<double> maxZoomDistance;

  // A script's table: each value is taken when it has the default's kind (a number, a flag, a
  // camera), else ignored; `target` is an object, a vector or a list of three numbers.
  static CameraModeConfig fromValue(const Value& table);
};

class CameraModes {
 public:
  static constexpr std::string_view kName = "camera_modes";
  static constexpr double kDefaultDistance = 30;
  static constexpr double kDefaultMinZoom = 0;
  static constexpr double kDefaultMaxZoom = 75;
  static constexpr double kStartZoom = 40;
  static constexpr double kWheelStep = 0.1;
  // Below this zoom distance a third-person player's avatar is hidden.
  static constexpr double kHideAvatarDistance = 4;
  static constexpr double kMaxLift = 3;
  static constexpr double kWallMargin = 0.95;

  enum class Kind { Free, Satellite, FirstPerson, ThirdPerson };

  // Registers the AvatarLoaded listener that records loaded avatars.
  explicit CameraModes(World& world);
  ~CameraModes();
  CameraModes(const CameraModes&) = delete;
  CameraModes& operator=(const CameraModes&) = delete;

  // Each replaces the camera's previous mode (removing its listeners). Errors raise a
  // ScriptError with the module's texts.
  void setFree(const CameraModeConfig& config = {});
  void setSatellite(const CameraModeConfig& config);
  void setFirstPerson(const CameraModeConfig& config);
  void setThirdPerson(const CameraModeConfig& config = {});
  // The same from a script's table: free, satellite and first person refuse a value that is
  // not a table; third person takes nil as an empty one.
  void setFree(const Value& config);
  void setSatellite(const Value& config);
  void setFirstPerson(const Value& config);
  void setThirdPerson(const Value& config);

  // The camera's mode, absent when it has none.
  std::optional<Kind> modeOf(const SceneCamera& camera) const;
  // A third-person camera's zoom distance.
  std::optional<double> zoomDistance(const SceneCamera& camera) const;
  // The event-bus listeners of the camera's mode.
  std::vector<LocalEventListenerPtr> listenersOf(const SceneCamera& camera) const;
  // True once the player's current avatar has announced AvatarLoaded.
  bool avatarLoaded(const SceneObject& player) const;
  // Players waiting for AvatarLoaded to hide their wearables.
  std::size_t pendingWaits() const;

  static void hideAvatar(const Player& player, bool wearables);
  static void showAvatar(const Player& player);

 private:
  struct Settings {
    std::shared_ptr<SceneCamera> camera;
    std::weak_ptr<SceneObject> targetObject;
    std::optional<Vec3> targetPoint;
    double distance = kDefaultDistance;
    bool showPointer = true;
    double minZoom = kDefaultMinZoom;
    double maxZoom = kDefaultMaxZoom;
    bool targetIsPlayer = false;
  };
  struct Entry {
    Kind kind = Kind::Free;
    std::weak_ptr<SceneCamera> camera;
    std::vector<LocalEventListenerPtr> listeners;
    std::weak_ptr<Player> observed;
    std::size_t observer = 0;
    std::shared_ptr<double> zoom;
  };
  struct Loaded {
    std::weak_ptr<SceneObject> player;
    std::weak_ptr<AvatarBody> body;
  };

  Settings settle(const CameraModeConfig& config, bool showPointerDefault, bool strictCamera) const;
  Entry& insert(Kind kind, const std::shared_ptr<SceneCamera>& camera);
  void clear(Entry& entry);
  void hideAvatarOf(const Player& player);
  void waitForAvatar(const Player& player);
  void prune();
  void placeSatellite(const Settings& s);
  void placeThirdPerson(const Settings& s, double zoom);
  void attachFirstPerson(const Settings& s);

  World& world_;
  LocalEvent& bus_;
  std::map<const SceneCamera*, Entry> cameras_;
  std::vector<Loaded> loadedAvatars_;
  std::map<const SceneObject*, std::pair<std::weak_ptr<SceneObject>, LocalEventListenerPtr>> waits_;
  LocalEventListenerPtr loadedListener_;
};

}  // namespace oblar
