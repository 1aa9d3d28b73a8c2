/*
 * Turns blocks into coloured quads for the rasteriser. `visibleFaces` works in block coordinates
 * and drops the faces that neighbours cover, so its result doesn't depend on the camera and a
 * batch can carry it between draws. `drawBlocks` takes that result or builds it, gives up early
 * when the bounds lie outside the view, and then colours each face once, at its centre. Faces of
 * opaque blocks are recorded before see-through ones.
 */
#include "platform/render_blocks.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace oblar {

namespace {

// The order of the six entries is shared: `VisibleFace::face` indexes both this table and the
// array from `worldNormals`.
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

// Packs 21 bits an axis. The mask keeps a negative coordinate's high bits out of the other fields:
// -1 becomes 0x1FFFFF. Keys are unique for coordinates from -1048576 to 1048575; beyond that they
// wrap.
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
    // The first index runs along each sum, which multiplies by the transpose. With x scaled by 2,
    // the Right normal comes out as (0.5, 0, 0), hence the normalising below.
    Vec3 n{inv.m[0][0] * f.dx + inv.m[1][0] * f.dy + inv.m[2][0] * f.dz,
           inv.m[0][1] * f.dx + inv.m[1][1] * f.dy + inv.m[2][1] * f.dz,
           inv.m[0][2] * f.dx + inv.m[1][2] * f.dy + inv.m[2][2] * f.dz};
    out[i] = n.normalized();
  }
  return out;
}

}  // namespace

Color4 shadeFace(const Color4& base, const Vec3& worldNormal, const SceneLighting& light) {
  // The light's direction points away from its source, so the sign is turned; faces looking away
  // get 0 and keep the ambient part alone. A base of 0.5 with ambient 0.4, light colour 0.8 and
  // diffuse 1 gives 0.6.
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
  // With near 10 and far 30, a distance of 15 gives 0.25. A range with far not beyond near would
  // divide by zero or less, so it becomes full fog right after near.
  double t = fog->far > fog->near ? std::min(1.0, (distance - fog->near) / (fog->far - fog->near)) : 1.0;
  auto mix = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
  return {mix(c.r, fog->colour.r), mix(c.g, fog->colour.g), mix(c.b, fog->colour.b), c.a};
}

namespace {

// The cell's kind for face hiding.
enum class Fill : std::uint8_t { Empty, Clear, SeeThrough, Opaque };

Fill fillOf(const RgbaColor& c) {
  return c.a == 255 ? Fill::Opaque : c.a == 0 ? Fill::Clear : Fill::SeeThrough;
}

// An opaque block's face against a see-through neighbour stays, since it shows through. Clear and
// empty neighbours hide nothing.
bool hides(Fill self, Fill neighbour, bool skipInner) {
  return neighbour == Fill::Opaque || (skipInner && self == Fill::SeeThrough && neighbour == Fill::SeeThrough);
}

// Blocks in order, each asked for its neighbours' fills.
template <class Each, class FillAt>
BlockFaces collectFaces(Each each, FillAt fillAt, bool skipInner) {
  BlockFaces out;
  bool any = false;
  each([&](int x, int y, int z, const RgbaColor& colour) {
    for (int a = 0; a < 3; ++a) {
      const int v = a == 0 ? x : a == 1 ? y : z;
      // The first block sets the bounds instead of widening the defaults, which could stretch them
      // to the origin. `hi` is exclusive: a lone block at x = 3 gives 3 and 4. Clear blocks count
      // too.
      out.lo[a] = any ? std::min(out.lo[a], v) : v;
      out.hi[a] = any ? std::max(out.hi[a], v + 1) : v + 1;
    }
    any = true;
    const Fill self = fillOf(colour);
    if (self == Fill::Clear) return;
    auto& list = self == Fill::Opaque ? out.opaque : out.seeThrough;
    for (std::size_t i = 0; i < 6; ++i) {
      const FaceDef& f = kFaces[i];
      if (hides(self, fillAt(x + f.dx, y + f.dy, z + f.dz), skipInner)) continue;
      list.push_back({x, y, z, static_cast<std::uint8_t>(i), colour});
    }
  });
  return out;
}

const RgbaImage& gridTexture() {
  // Built on first use and kept, so the pointer put in a `RasterState` stays valid.
  static const RgbaImage image = [] {
    constexpr int kSide = 16;
    RgbaImage img(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
        img.set(x, y, edge ? RgbaColor(64, 64, 64) : RgbaColor::white());
      }
    }
    return img;
  }();
  return image;
}

// Whether the box of blocks lies wholly beyond one side of the view.
bool outsideView(const Mat4& toClip, const std::array<int, 3>& lo, const std::array<int, 3>& hi) {
  // A flag survives only if all eight corners are beyond that same side. A box outside the view
  // but across several sides gives false and is merely drawn in vain. Comparing with w instead of
  // dividing by it also works for corners behind the camera.
  bool left = true, right = true, below = true, above = true, front = true, back = true;
  for (int k = 0; k < 8; ++k) {
    Vec4 c = toClip * Vec4{double(k & 1 ? hi[0] : lo[0]), double(k & 2 ? hi[1] : lo[1]), double(k & 4 ? hi[2] : lo[2]), 1};
    left = left && c.x < -c.w;
    right = right && c.x > c.w;
    below = below && c.y < -c.w;
    above = above && c.y > c.w;
    front = front && c.z < 0;
    back = back && c.z > c.w;
  }
  return left || right || below || above || front || back;
}

}  // namespace

BlockFaces visibleFaces(const std::vector<RenderBlock>& blocks, bool skipInnerSeeThrough) {
  std::unordered_map<std::uint64_t, Fill> fills;
  fills.reserve(blocks.size());
  // When two blocks share a cell, `emplace` keeps the first one's fill.
  for (const RenderBlock& b : blocks) fills.emplace(cellKey(b.x, b.y, b.z), fillOf(b.colour));
  return collectFaces(
      [&](auto&& f) {
        for (const RenderBlock& b : blocks) f(b.x, b.y, b.z, b.colour);
      },
      [&](int x, int y, int z) {
        auto it = fills.find(cellKey(x, y, z));
        return it == fills.end() ? Fill::Empty : it->second;
      },
      skipInnerSeeThrough);
}

BlockFaces visibleFaces(const BlockStore& store, const std::vector<PaletteEntry>& palette, bool skipInnerSeeThrough) {
  // Palette indices in the store start at 1, so slot 0 stands for an empty cell.
  std::vector<Fill> fills(palette.size() + 1, Fill::Empty);
  for (std::size_t i = 0; i < palette.size(); ++i) fills[i + 1] = fillOf(palette[i].color);
  auto colourOf = [&](std::uint16_t index) { return index <= palette.size() ? palette[index - 1].color : RgbaColor{}; };
  return collectFaces(
      [&](auto&& f) { store.forEachOrdered([&](int x, int y, int z, std::uint16_t index) { f(x, y, z, colourOf(index)); }); },
      [&](int x, int y, int z) {
        std::uint16_t index = store.at(x, y, z);
        // An index past the palette hides no neighbour.
        return index < fills.size() ? fills[index] : Fill::Empty;
      },
      skipInnerSeeThrough);
}

namespace {

// What every face of one batch shares while it is turned, shaded and set up.
struct FaceRecorder {
  // The view, batch and light are references, so a recorder must not outlive the `drawBlocks` call
  // that made it.
  const RenderView& view;
  const BlockBatch& batch;
  const SceneLighting& light;
  Mat4 toClip;
  std::array<Vec3, 6> normals;
  bool unlit;

  template <class Sink>
  void record(const VisibleFace& face, const RasterState& state, Sink& sink) const {
    static constexpr double kU[4] = {0, 1, 1, 0}, kV[4] = {1, 1, 0, 0};
    const FaceDef& f = kFaces[face.face];
    Vec3 origin(face.x, face.y, face.z);
    // The Right face of block (2, 0, 0) has its centre at (3, 0.5, 0.5) before the model
    // transform.
    Vec3 centre = batch.model.transformPoint(origin + Vec3(0.5 + f.dx * 0.5, 0.5 + f.dy * 0.5, 0.5 + f.dz * 0.5));
    if (!view.facesViewer(centre, normals[face.face])) return;
    Color4 base = Color4::from(face.colour);
    Color4 c = unlit ? base : shadeFace(base, normals[face.face], light);
    // Fog comes after shading, so lighting doesn't darken the fog's colour.
    c = applyFog(c, (centre - view.cameraPosition()).length(), light.fog);
    if (batch.seeThrough) c.a *= 0.5f;
    std::array<RasterVertex, 4> v;
    for (std::size_t k = 0; k < 4; ++k) {
      Vec3 p = origin + f.corners[k];
      v[k].clip = toClip * Vec4{p.x, p.y, p.z, 1};
      v[k].colour = c;
      v[k].u = kU[k];
      v[k].v = kV[k];
    }
    sink.quad(state, v[0], v[1], v[2], v[3]);
  }
};

// Batches with fewer faces than this are set up on the calling thread alone.
constexpr std::size_t kFacesInParts = 4096;

}  // namespace

void drawBlocks(RasterJob& job, const RenderView& view, const BlockBatch& batch, const SceneLighting& light,
                const PixelRect& scissor) {
  std::shared_ptr<const BlockFaces> faces = batch.faces;
  // Faces handed in are used as they are; `blocks` and `skipInnerSeeThrough` count only when there
  // are none.
  if (!faces) faces = std::make_shared<BlockFaces>(visibleFaces(batch.blocks, batch.skipInnerSeeThrough));
  if (faces->opaque.empty() && faces->seeThrough.empty()) return;
  const Mat4 toClip = view.worldToClip() * batch.model;
  if (outsideView(toClip, faces->lo, faces->hi)) return;
  const FaceRecorder recorder{view, batch, light, toClip, worldNormals(batch.model), batch.unlit || batch.highlighted};
  RasterState state{view.viewport(), scissor, batch.grid ? &gridTexture() : nullptr, !batch.highlighted, true};
  for (int pass = 0; pass < 2; ++pass) {
    // See-through faces leave depth alone, so they don't block what is drawn behind them later.
    state.depthWrite = pass == 0 && !batch.seeThrough && !batch.highlighted;
    const std::vector<VisibleFace>& list = pass == 0 ? faces->opaque : faces->seeThrough;
    if (list.size() < kFacesInParts) {
      for (const VisibleFace& face : list) recorder.record(face, state, job);
      continue;
    }
    // Each range only reads the shared list, state and recorder, and writes to its own `part`.
    // `state` is captured by reference and changes in the next pass, so the parts must be finished
    // when this call returns.
    job.recordInParts(list.size(), [&](std::size_t begin, std::size_t end, RasterPart& part) {
      for (std::size_t i = begin; i < end; ++i) recorder.record(list[i], state, part);
    });
  }
}

}  // namespace oblar
