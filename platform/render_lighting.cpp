/*
 * Reduces an optional sky and sun to the plain values used for shading, with default-constructed
 * settings standing in for a null sky.
 */
#include "platform/render_lighting.hpp"

namespace oblar {

SceneLighting sceneLighting(const Sky* sky, const std::optional<SunLight>& sun, bool withFog) {
  const SkySettings skySettings = sky ? sky->sky : SkySettings{};
  const AmbientLightSettings ambientSettings = sky ? sky->ambientLight : AmbientLightSettings{};
  const FogSettings fog = sky ? sky->fog : FogSettings{};
  SunLight light = sun.value_or(SunLight{SceneLighting{}.direction});
  SceneLighting out;
  // Normalised here, so the length of the given direction has no effect on brightness.
  out.direction = light.direction.normalized();
  out.lightColour = Color4::from(light.colour);
  out.intensity = light.intensity;
  Color4 skyLight = Color4::from(skySettings.lightColor);
  // The sum is not clamped: sky channel 0.5 with factor 1 and sun channel 1 at intensity 1 with
  // factor 0.2 give 0.5 * 2 * 1 + 1 * 1 * 0.2 = 1.2.
  auto ambient = [&](float skyChannel, float sunChannel) {
    return static_cast<float>(skyChannel * 2 * ambientSettings.skyLightFactor +
                              sunChannel * light.intensity * ambientSettings.dirLightFactor);
  };
  out.ambient = {ambient(skyLight.r, out.lightColour.r), ambient(skyLight.g, out.lightColour.g),
                 ambient(skyLight.b, out.lightColour.b), 1};
  if (withFog && fog.on) out.fog = FogRange{Color4::from(fog.color), fog.near, fog.far};
  return out;
}

SkyColours skyColours(const Sky* sky) {
  SkySettings defaults;
  const SkySettings& s = sky ? sky->sky : defaults;
  return {Color4::from(s.skyColor), Color4::from(s.horizonColor), Color4::from(s.abyssColor)};
}

}  // namespace oblar
