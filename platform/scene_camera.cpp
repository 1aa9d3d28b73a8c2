#include "platform/scene_camera.hpp"

#include "platform/world.hpp"

namespace oblar {

namespace {

// Holds the main camera as a module of the world, so it is made once per world.
struct MainCameraSlot {
  static constexpr std::string_view kName = "main_camera";
  explicit MainCameraSlot(World& world) : camera(SceneCamera::create()) { world.root()->addChild(camera); }
  SceneCameraPtr camera;
};

}  // namespace

std::shared_ptr<SceneCamera> SceneCamera::create(std::string name) {
  return std::shared_ptr<SceneCamera>(new SceneCamera(std::move(name)));
}

const SceneCameraPtr& mainCamera(World& world) { return world.require<MainCameraSlot>().camera; }

}  // namespace oblar
