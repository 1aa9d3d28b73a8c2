// Voxel blocks for the software renderer: unit cubes shaded per face by a directional light and
// ambient light, with faces hidden between opaque neighbours.
#pragma once

#include <optional>
#include <vector>

#include "platform/render_raster.hpp"
#include "platform/render_view.hpp"

namespace oblar {

// Fog blends faces towards its colour from `near` to `far` (distance from the camera).
struct FogRange {
  Color4 colour;
  double near = 0;
  double far = 0;
};

struct SceneLighting {
  Vec3 direction = Vec3(-0.4, -1, 0.6).normalized();  // where the light travels
  Color4 lightColour{1, 1, 1, 1};
  double intensity = 0.6;
  Color4 ambient{0.4f, 0.4f, 0.4f, 1};
  std::optional<FogRange> fog;
};

// The colour of a face with this world normal: base * (ambient + light * intensity * max(0, n.-d)).
Color4 shadeFace(const Color4& base, const Vec3& worldNormal, const SceneLighting& light);

// A block at integer coordinates: the cube from (x, y, z) to (x + 1, y + 1, z + 1).
struct RenderBlock {
  int x = 0;
  int y = 0;
  int z = 0;
  RgbaColor colour;
};

struct BlockBatch {
  Mat4 model;  // block coordinates to world
  std::vector<RenderBlock> blocks;
  bool unlit = false;
};

// Blends a colour into the fog at this distance from the camera.
Color4 applyFog(const Color4& c, double distance, const std::optional<FogRange>& fog);

// Opaque blocks write depth; see-through ones are blended over them without writing it.
void drawBlocks(RenderTarget& target, const RenderView& view, const BlockBatch& batch,
                const SceneLighting& light, const PixelRect& scissor);

}  // namespace oblar
