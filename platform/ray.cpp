#include "platform/ray.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace oblar {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double get(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The face a line enters through when it crosses into a cell along `axis` moving `positive`.
BlockFace entryFace(int axis, bool positive) {
  static constexpr BlockFace lowFaces[] = {BlockFace::Left, BlockFace::Bottom, BlockFace::Back};
  static constexpr BlockFace highFaces[] = {BlockFace::Right, BlockFace::Top, BlockFace::Front};
  return positive ? lowFaces[axis] : highFaces[axis];
}

// The face turned towards a line that starts inside: across its strongest direction.
BlockFace insideFace(const Vec3& d) {
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (std::fabs(get(d, a)) > std::fabs(get(d, axis))) axis = a;
  }
  return entryFace(axis, get(d, axis) > 0);
}

struct Clip {
  double enter = -kInf;
  double exit = kInf;
  int axis = -1;  // the axis of `enter`
};

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::optional<Clip> clip(const Vec3& o, const Vec3& d, const AxisBox& box) {
  if (!finite(o) || !finite(d)) return std::nullopt;
  Clip c;
  for (int a = 0; a < 3; ++a) {
    const double oa = get(o, a), da = get(d, a), lo = get(box.min, a), hi = get(box.max, a);
    if (da == 0) {
      if (oa < lo || oa > hi) return std::nullopt;
      continue;
    }
    double t1 = (lo - oa) / da, t2 = (hi - oa) / da;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > c.enter) {
      c.enter = t1;
      c.axis = a;
    }
    c.exit = std::min(c.exit, t2);
  }
  if (c.exit < c.enter || c.exit < 0) return std::nullopt;
  return c;
}

// Affine::linear and Affine::point, in the same order of operations, inlined on the hot path.
Vec3 linear(const Affine& f, const Vec3& v) {
  const auto& m = f.m;
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z};
}
Vec3 point(const Affine& f, const Vec3& p) { return linear(f, p) + f.t; }

bool objectHidden(const SceneObject& o) { return o.isHidden() || o.isHiddenSelf(); }

// The walk from where the line enters the box, up to the first filled cell met before `limit`:
// the incremental cell walk, keeping the brick in hand and its cell's place in it, and looking a
// brick up again only when the walk leaves the one in hand.
bool walkBlocks(const BlockStore& store, const AxisBox& box, const Vec3& o, const Vec3& d, double limit,
                BlockEntry& out) {
  // v - v is 0 for a finite v and NaN otherwise: one test for all six.
  if ((o.x - o.x) + (o.y - o.y) + (o.z - o.z) + (d.x - d.x) + (d.y - d.y) + (d.z - d.z) != 0) return false;
  constexpr int kSide = BlockStore::kBrickSide;
  constexpr int kStride[3] = {1, kSide, kSide * kSide};
  const double od[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
  const double lod[3] = {box.min.x, box.min.y, box.min.z}, hid[3] = {box.max.x, box.max.y, box.max.z};
  // The box's slabs through one reciprocal an axis (also the walk's step in t).
  double enter = -kInf, exit = kInf, tDelta[3];
  int enterAxis = -1, step[3], edge[3], move[3];
  for (int a = 0; a < 3; ++a) {
    const double da = dd[a];
    step[a] = da > 0 ? 1 : da < 0 ? -1 : 0;
    // The in-brick offset a step out of the brick starts from, and the step in cell index.
    edge[a] = da > 0 ? 0 : kSide - 1;
    move[a] = step[a] * kStride[a];
    if (da == 0) {
      if (od[a] < lod[a] || od[a] > hid[a]) return false;
      tDelta[a] = kInf;
      continue;
    }
    const double inv = 1 / da;
    tDelta[a] = std::fabs(inv);
    double t1 = (lod[a] - od[a]) * inv, t2 = (hid[a] - od[a]) * inv;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) {
      enter = t1;
      enterAxis = a;
    }
    exit = std::min(exit, t2);
  }
  if (exit < enter || exit < 0) return false;
  const bool inside = enter <= 0 || enterAxis < 0;
  double t = inside ? 0 : enter;
  if (t > limit) return false;
  exit = std::min(exit, limit);
  int cell[3], lo[3], hi[3];
  double tMax[3];
  for (int a = 0; a < 3; ++a) {
    // A shape's block box has whole-number corners.
    lo[a] = static_cast<int>(lod[a]);
    hi[a] = static_cast<int>(hid[a]);
    cell[a] = std::clamp(static_cast<int>(std::floor(od[a] + dd[a] * t)), lo[a], hi[a] - 1);
    const double da = dd[a];
    tMax[a] = da == 0 ? kInf : ((da > 0 ? cell[a] + 1 : cell[a]) - od[a]) / da;
  }
  const std::uint16_t* cells = nullptr;
  int index = 0;
  auto enterBrick = [&] {
    const BlockStore::Brick* b =
        store.brick(BlockStore::brickOf(cell[0]), BlockStore::brickOf(cell[1]), BlockStore::brickOf(cell[2]));
    cells = b ? b->cells.data() : nullptr;
    index = BlockStore::cellIndex(cell[0], cell[1], cell[2]);
  };
  enterBrick();
  int crossed = -1;  // the axis of the last step
  for (;;) {
    if (cells && cells[index]) {
      const BlockFace face = crossed >= 0 ? entryFace(crossed, step[crossed] > 0)
                             : inside    ? insideFace(d)
                                         : entryFace(enterAxis, dd[enterAxis] > 0);
      out = BlockEntry{t, {cell[0], cell[1], cell[2]}, cells[index], face};
      return true;
    }
    int a = tMax[1] < tMax[0] ? 1 : 0;
    if (tMax[2] < tMax[a]) a = 2;
    if (tMax[a] > exit) return false;
    t = tMax[a];
    cell[a] += step[a];
    tMax[a] += tDelta[a];
    crossed = a;
    if (cell[a] < lo[a] || cell[a] >= hi[a]) return false;
    if ((cell[a] & (kSide - 1)) == edge[a]) {
      enterBrick();
    } else {
      index += move[a];
    }
  }
}

// A hit found on the way, made into a RayImpact once it is known to be the nearest.
struct Found {
  double distance = kInf;
  const SceneObject* object = nullptr;
  // The pointer in the parent's children that holds the object, null for the cast's root.
  const std::shared_ptr<SceneObject>* owner = nullptr;
  const VoxelShape* shape = nullptr;
  bool hasBlock = false;
  BlockCoords block;
  int paletteIndex = 0;
  BlockFace face = BlockFace::Back;

  // Fills the impact in place, sharing the object's ownership without temporaries.
  std::optional<RayImpact> impact() const {
    std::optional<RayImpact> hit;
    if (!object) return hit;
    RayImpact& out = hit.emplace();
    out.distance = distance;
    // A copy of the parent's pointer rather than a lock of the object's own weak one.
    if (owner) {
      out.object = *owner;
    } else {
      out.object = std::const_pointer_cast<SceneObject>(object->shared_from_this());
    }
    if (shape) out.shape = std::shared_ptr<VoxelShape>(out.object, const_cast<VoxelShape*>(shape));
    if (hasBlock) {
      // A filled cell's index is 1 or more.
      const auto& entries = shape->palette().entries();
      const auto at = static_cast<std::size_t>(paletteIndex);
      out.block.emplace(VoxelBlock{block, paletteIndex, at <= entries.size() ? entries[at - 1].color : RgbaColor{}});
    }
    out.face = face;
    return hit;
  }
};

// Tests one object and keeps its hit in `best` when it is nearer (in world distance along the
// normalised direction); a hit no nearer than `best` is not looked for past its distance.
void hitObject(const SceneObject& object, const std::shared_ptr<SceneObject>* owner, const VoxelShape* shape,
               const Vec3& o, const Vec3& d, bool perBlock, Found& best) {
  const Affine* inverse = object.worldInverse();
  if (!inverse) return;
  const Vec3 lo = point(*inverse, o), ld = linear(*inverse, d);
  if (perBlock && shape) {
    if (shape->blockCount() == 0) return;
    BlockEntry hit;
    if (!walkBlocks(shape->blockStore(), shape->blockBox(), shape->localToBlock(lo), ld, best.distance, hit) ||
        !(hit.t < best.distance)) {
      return;
    }
    best = Found{hit.t, &object, owner, shape, true, hit.coords, hit.paletteIndex, hit.face};
    return;
  }
  auto box = object.collisionBox();
  if (!box) return;
  auto hit = intersectBox(lo, ld, *box);
  if (!hit || !(hit->t < best.distance)) return;
  best = Found{hit->t, &object, owner, shape, false, {}, 0, hit->face};
}

struct GroupCast {
  Vec3 o, d;
  CollisionGroups groups;
  const SceneObject* ignore;
  Found best;

  // Inverse world transforms come from the objects' own (cached) accessor.
  void visit(const SceneObject& object, const std::shared_ptr<SceneObject>* owner) {
    if (&object == ignore || object.isHidden()) return;
    const PhysicsKind kind = object.physicsKind();
    const bool candidate =
        !object.isHiddenSelf() && kind != PhysicsKind::Disabled && object.collisionGroups().intersects(groups);
    const VoxelShape* shape = candidate ? object.asVoxelShape() : nullptr;
    // A shape tested by its blocks and without any is never hit.
    if (candidate && !(isPerBlock(kind) && shape && shape->blockCount() == 0)) {
      hitObject(object, owner, shape, o, d, isPerBlock(kind), best);
    }
    for (const auto& c : object.children()) visit(*c, &c);
  }
};

}  // namespace

std::optional<BoxEntry> intersectBox(const Vec3& o, const Vec3& d, const AxisBox& box) {
  auto c = clip(o, d, box);
  if (!c) return std::nullopt;
  if (c->enter <= 0 || c->axis < 0) return BoxEntry{0, insideFace(d)};
  return BoxEntry{c->enter, entryFace(c->axis, get(d, c->axis) > 0)};
}

std::optional<BlockEntry> traverseBlocks(const VoxelShape& shape, const Vec3& o, const Vec3& d) {
  if (shape.blockCount() == 0 || d == Vec3::zero()) return std::nullopt;
  BlockEntry hit;
  if (!walkBlocks(shape.blockStore(), shape.blockBox(), o, d, kInf, hit)) return std::nullopt;
  return hit;
}

std::optional<RayImpact> SceneRay::cast(const SceneObject& root, const CollisionGroups& groups,
                                        const SceneObject* ignore) const {
  const Vec3 d = direction.normalized();
  if (d == Vec3::zero() || !root.isInScene() || !root.isVisibleInTree()) return std::nullopt;
  GroupCast walk{origin, d, groups, ignore, {}};
  walk.visit(root, nullptr);
  return walk.best.impact();
}

std::optional<RayImpact> SceneRay::castAgainst(const SceneObject& object) const {
  const Vec3 d = direction.normalized();
  if (d == Vec3::zero() || !object.isInScene() || !object.isVisibleInTree() || objectHidden(object)) {
    return std::nullopt;
  }
  Found best;
  hitObject(object, nullptr, object.asVoxelShape(), origin, d, true, best);
  return best.impact();
}

}  // namespace oblar
