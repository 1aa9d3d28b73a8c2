// Voxel blocks for the software renderer: unit cubes shaded per face by a directional light and
// ambient light, with faces hidden between opaque neighbours.
//
// What can show of a set of blocks (its visible faces) depends on the blocks alone, so it is
// extracted once and kept while they stay as they are; each frame only turns, shades and
// rasterises the faces that face the camera.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/block_store.hpp"
#include "platform/palette.hpp"
#include "platform/render_tiles.hpp"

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

// A face no opaque neighbour hides: its block, which face (Right, Left, Top, Bottom, Front,
// Back: +X, -X, +Y, -Y, +Z, -Z) and the block's colour.
struct VisibleFace {
  int x = 0;
  int y = 0;
  int z = 0;
  std::uint8_t face = 0;
  RgbaColor colour;
};

// The faces of opaque blocks and those of see-through ones (alpha between 0 and 255), each in
// the blocks' order, faces in the order above; `lo`/`hi` bound the blocks.
struct BlockFaces {
  std::vector<VisibleFace> opaque;
  std::vector<VisibleFace> seeThrough;
  std::array<int, 3> lo{0, 0, 0};
  std::array<int, 3> hi{0, 0, 0};
};

// `skipInnerSeeThrough` also hides the faces between two see-through blocks.
BlockFaces visibleFaces(const std::vector<RenderBlock>& blocks, bool skipInnerSeeThrough = false);
// The same for a shape's blocks, ordered by x, then y, then z.
BlockFaces visibleFaces(const BlockStore& store, const std::vector<PaletteEntry>& palette,
                        bool skipInnerSeeThrough = false);

struct BlockBatch {
  Mat4 model;  // block coordinates to world
  std::vector<RenderBlock> blocks;
  bool unlit = false;
  std::shared_ptr<const BlockFaces> faces{};  // drawn in place of `blocks` when set
  bool seeThrough = false;           // every face half transparent, writing no depth
  bool highlighted = false;          // unlit and over everything drawn before
  bool grid = false;                 // each face outlined
  bool skipInnerSeeThrough = false;  // for `blocks`: see visibleFaces
};

// Blends a colour into the fog at this distance from the camera.
Color4 applyFog(const Color4& c, double distance, const std::optional<FogRange>& fog);

// Opaque blocks write depth; see-through ones are blended over them without writing it.
void drawBlocks(RasterJob& job, const RenderView& view, const BlockBatch& batch, const SceneLighting& light,
                const PixelRect& scissor);

}  // namespace oblar
