// The renderer's light and sky from the world's settings.
//
// Faces take ambient light (the sky's light colour times twice the sky light factor, plus the
// sun's colour and intensity times the directional light factor) and the sun's colour and
// intensity where they face it. A world without a sun light of its own gets a white one of
// intensity 1 along the default direction; fog applies when it is on.
#pragma once

#include <optional>

#include "platform/render_draw.hpp"
#include "platform/sky.hpp"

namespace oblar {

struct SunLight {
  Vec3 direction;  // where the light travels
  RgbaColor colour = RgbaColor::white();
  double intensity = 1;
};

// `sky` absent: the default settings.
SceneLighting sceneLighting(const Sky* sky, const std::optional<SunLight>& sun, bool withFog);
SkyColours skyColours(const Sky* sky);

}  // namespace oblar
