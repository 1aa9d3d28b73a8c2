// Cameras. Each world has one main camera, made on first use and put under the scene root.
#pragma once

#include <memory>
#include <string>

#include "platform/scene_object.hpp"

namespace oblar {

class World;

class SceneCamera : public SceneObject {
 public:
  static std::shared_ptr<SceneCamera> create(std::string name = "Camera");
  std::string_view typeName() const override { return "Camera"; }

 protected:
  explicit SceneCamera(std::string name) : SceneObject(std::move(name)) {}
};

using SceneCameraPtr = std::shared_ptr<SceneCamera>;

// The world's main camera: the same object for the life of the world.
const SceneCameraPtr& mainCamera(World& world);

}  // namespace oblar
