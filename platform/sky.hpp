// Sky, fog, clouds and lights: plain settings of a world that the renderer reads.
#pragma once

#include <memory>
#include <string_view>

#include "platform/scene_object.hpp"
#include "platform/values.hpp"

namespace oblar {

class World;

struct SkySettings {
  RgbaColor skyColor{0, 168, 255};
  RgbaColor horizonColor{137, 222, 229};
  RgbaColor abyssColor{76, 144, 255};
  RgbaColor lightColor{142, 180, 204};
};

struct FogSettings {
  bool on = true;
  RgbaColor color{19, 159, 204};
  double near = 300;
  double far = 700;
};

struct CloudSettings {
  bool on = true;
};

struct AmbientLightSettings {
  double skyLightFactor = 0.1;
  double dirLightFactor = 0.2;
};

// A directional light: it shines along its forward direction, which its rotation sets.
class SceneLight : public SceneObject {
 public:
  static std::shared_ptr<SceneLight> create(std::string name = {});
  std::string_view typeName() const override { return "Light"; }

  bool on = true;
  bool castsShadows = false;
  RgbaColor color = RgbaColor::white();
  double intensity = 1.0;

 protected:
  explicit SceneLight(std::string name) : SceneObject(std::move(name)) {}
};

// The world's sky, fog, clouds and ambient light, as a module of the world.
class Sky {
 public:
  static constexpr std::string_view kName = "sky";
  explicit Sky(World&) {}

  SkySettings sky;
  FogSettings fog;
  CloudSettings clouds;
  AmbientLightSettings ambientLight;
};

}  // namespace oblar
