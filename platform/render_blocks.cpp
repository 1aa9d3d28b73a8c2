#include "platform/render_blocks.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>

namespace oblar {

namespace {

struct FaceDef {
  int dx, dy, dz;               // neighbour offset, also the normal
  std::array<Vec3, 4> corners;  // in a unit cube, cyclic order
};

// Right +X, Left -X, Top +Y, Bottom -Y, Front +Z, Back -Z.
const std::array<FaceDef, 6> kFaces = {{
    {1, 0, 0, {{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}}},
    {-1, 0, 0, {{{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}}},
    {0, 1, 0, {{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}}},
    {0, -1, 0, {{{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}}}},
    {0, 0, 1, {{{1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}}}},
    {0, 0, -1, {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}},
}};

std::uint64_t cellKey(int x, int y, int z) {
  auto part = [](int v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v) & 0x1FFFFF); };
  return part(x) << 42 | part(y) << 21 | part(z);
}

// Normals go through the inverse transpose, so scaled and mirrored shapes keep outward normals.
std::array<Vec3, 6> worldNormals(const Mat4& model) {
  Mat4 inv = model.inverted();
  std::array<Vec3, 6> out;
  for (std::size_t i = 0; i < 6; ++i) {
    const FaceDef& f = kFaces[i];
    Vec3 n{inv.m[0][0] * f.dx + inv.m[1][0] * f.dy + inv.m[2][0] * f.dz,
           inv.m[0][1] * f.dx + inv.m[1][1] * f.dy + inv.m[2][1] * f.dz,
           inv.m[0][2] * f.dx + inv.m[1][2] * f.dy + inv.m[2][2] * f.dz};
    out[i] = n.normalized();
  }
  return out;
}

}  // namespace

Color4 shadeFace(const Color4& base, const Vec3& worldNormal, const SceneLighting& light) {
  double diffuse = std::max(0.0, -Vec3::dot(worldNormal, light.direction)) * light.intensity;
  auto channel = [&](float b, float ambient, float lc) {
    return static_cast<float>(std::min(1.0, b * (ambient + lc * diffuse)));
  };
  return {channel(base.r, light.ambient.r, light.lightColour.r),
          channel(base.g, light.ambient.g, light.lightColour.g),
          channel(base.b, light.ambient.b, light.lightColour.b), base.a};
}

Color4 applyFog(const Color4& c, double distance, const std::optional<FogRange>& fog) {
  if (!fog || distance <= fog->near) return c;
  double t = fog->far > fog->near ? std::min(1.0, (distance - fog->near) / (fog->far - fog->near)) : 1.0;
  auto mix = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
  return {mix(c.r, fog->colour.r), mix(c.g, fog->colour.g), mix(c.b, fog->colour.b), c.a};
}

void drawBlocks(RenderTarget& target, const RenderView& view, const BlockBatch& batch,
                const SceneLighting& light, const PixelRect& scissor) {
  std::unordered_set<std::uint64_t> opaque;
  opaque.reserve(batch.blocks.size());
  for (const RenderBlock& b : batch.blocks) {
    if (b.colour.a == 255) opaque.insert(cellKey(b.x, b.y, b.z));
  }
  const std::array<Vec3, 6> normals = worldNormals(batch.model);
  const Mat4 toClip = view.worldToClip() * batch.model;
  RasterState state{view.viewport(), scissor, nullptr, true, true};
  for (int pass = 0; pass < 2; ++pass) {
    state.depthWrite = pass == 0;
    for (const RenderBlock& b : batch.blocks) {
      if (b.colour.a == 0 || (b.colour.a == 255) != (pass == 0)) continue;
      Color4 base = Color4::from(b.colour);
      Vec3 origin(b.x, b.y, b.z);
      for (std::size_t i = 0; i < 6; ++i) {
        const FaceDef& f = kFaces[i];
        if (opaque.count(cellKey(b.x + f.dx, b.y + f.dy, b.z + f.dz))) continue;
        Vec3 centre =
            batch.model.transformPoint(origin + Vec3(0.5 + f.dx * 0.5, 0.5 + f.dy * 0.5, 0.5 + f.dz * 0.5));
        if (!view.facesViewer(centre, normals[i])) continue;
        Color4 c = batch.unlit ? base : shadeFace(base, normals[i], light);
        c = applyFog(c, (centre - view.cameraPosition()).length(), light.fog);
        std::array<RasterVertex, 4> v;
        for (std::size_t k = 0; k < 4; ++k) {
          Vec3 p = origin + f.corners[k];
          v[k].clip = toClip * Vec4{p.x, p.y, p.z, 1};
          v[k].colour = c;
        }
        drawQuad(target, state, v[0], v[1], v[2], v[3]);
      }
    }
  }
}

}  // namespace oblar
