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

struct Walk {
  int cell[3];
  int step[3];
  double tMax[3];
  double tDelta[3];
  int lo[3];
  int hi[3];  // exclusive
};

Walk startWalk(const Vec3& o, const Vec3& d, const AxisBox& box, double t) {
  Walk w{};
  const Vec3 p = o + d * t;
  for (int a = 0; a < 3; ++a) {
    // A shape's block box has whole-number corners.
    w.lo[a] = static_cast<int>(get(box.min, a));
    w.hi[a] = static_cast<int>(get(box.max, a));
    const int c = int(std::floor(get(p, a)));
    w.cell[a] = std::clamp(c, w.lo[a], w.hi[a] - 1);
    const double da = get(d, a);
    w.step[a] = da > 0 ? 1 : da < 0 ? -1 : 0;
    w.tDelta[a] = da == 0 ? kInf : std::fabs(1 / da);
    if (da == 0) {
      w.tMax[a] = kInf;
    } else {
      const double boundary = da > 0 ? w.cell[a] + 1 : w.cell[a];
      w.tMax[a] = (boundary - get(o, a)) / da;
    }
  }
  return w;
}

// The store's cells along the walk: the brick in hand and the cell's place in it, looked up
// again only when the walk leaves the brick.
class CellReader {
 public:
  CellReader(const BlockStore& store, const int* cell) : store_(store) { enter(cell); }
  // The cell's palette index, 0 when it is empty.
  std::uint16_t index() const { return brick_ ? brick_->cells[static_cast<std::size_t>(index_)] : 0; }
  void step(const int* cell, int axis, int step) {
    const int inBrick = cell[axis] & (BlockStore::kBrickSide - 1);
    if (inBrick == (step > 0 ? 0 : BlockStore::kBrickSide - 1)) return enter(cell);
    index_ += step * kStride[axis];
  }

 private:
  static constexpr int kStride[3] = {1, BlockStore::kBrickSide, BlockStore::kBrickSide * BlockStore::kBrickSide};
  void enter(const int* c) {
    brick_ = store_.brick(BlockStore::brickOf(c[0]), BlockStore::brickOf(c[1]), BlockStore::brickOf(c[2]));
    index_ = BlockStore::cellIndex(c[0], c[1], c[2]);
  }
  const BlockStore& store_;
  const BlockStore::Brick* brick_ = nullptr;
  int index_ = 0;
};

bool objectHidden(const SceneObject& o) { return o.isHidden() || o.isHiddenSelf(); }

// A hit found on the way, made into a RayImpact once it is known to be the nearest.
struct Found {
  double distance = 0;
  const SceneObject* object = nullptr;
  const VoxelShape* shape = nullptr;
  std::optional<BlockCoords> block;
  int paletteIndex = 0;
  BlockFace face = BlockFace::Back;

  RayImpact impact() const {
    RayImpact out;
    out.distance = distance;
    out.object = std::const_pointer_cast<SceneObject>(object->shared_from_this());
    if (shape) out.shape = std::static_pointer_cast<VoxelShape>(out.object);
    if (block) out.block = VoxelBlock{*block, paletteIndex, shape->palette().color(paletteIndex).value_or(RgbaColor{})};
    out.face = face;
    return out;
  }
};

// The hit of one object, in world distance along the normalised direction.
std::optional<Found> hitObject(const SceneObject& object, const VoxelShape* shape, const Affine& world, const Vec3& o,
                               const Vec3& d, bool perBlock) {
  auto inverse = world.inverse();
  if (!inverse) return std::nullopt;
  Vec3 lo = inverse->point(o), ld = inverse->linear(d);
  if (perBlock && shape) {
    auto hit = traverseBlocks(*shape, shape->localToBlock(lo), ld);
    if (!hit) return std::nullopt;
    return Found{hit->t, &object, shape, hit->coords, hit->paletteIndex, hit->face};
  }
  auto box = object.collisionBox();
  if (!box) return std::nullopt;
  auto hit = intersectBox(lo, ld, *box);
  if (!hit) return std::nullopt;
  return Found{hit->t, &object, shape, std::nullopt, 0, hit->face};
}

struct GroupCast {
  Vec3 o, d;
  CollisionGroups groups;
  const SceneObject* ignore;
  std::optional<Found> best;

  // World transforms come from the objects' own (cached) accessor.
  void visit(const SceneObject& object) {
    if (&object == ignore || object.isHidden()) return;
    const PhysicsKind kind = object.physicsKind();
    const bool candidate =
        !object.isHiddenSelf() && kind != PhysicsKind::Disabled && object.collisionGroups().intersects(groups);
    const VoxelShape* shape = candidate ? object.asVoxelShape() : nullptr;
    // A shape tested by its blocks and without any is never hit.
    if (candidate && !(isPerBlock(kind) && shape && shape->blockCount() == 0)) {
      auto hit = hitObject(object, shape, object.worldTransform(), o, d, isPerBlock(kind));
      if (hit && (!best || hit->distance < best->distance)) best = hit;
    }
    for (const auto& c : object.children()) visit(*c);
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
  const AxisBox box = shape.blockBox();
  auto c = clip(o, d, box);
  if (!c) return std::nullopt;
  const bool inside = c->enter <= 0 || c->axis < 0;
  double t = inside ? 0 : c->enter;
  BlockFace face = inside ? insideFace(d) : entryFace(c->axis, get(d, c->axis) > 0);
  Walk w = startWalk(o, d, box, t);
  CellReader cells(shape.blockStore(), w.cell);
  int crossed = -1;  // the axis of the last step
  for (;;) {
    if (const int index = cells.index()) {
      if (crossed >= 0) face = entryFace(crossed, w.step[crossed] > 0);
      return BlockEntry{t, {w.cell[0], w.cell[1], w.cell[2]}, index, face};
    }
    int a = 0;
    if (w.tMax[1] < w.tMax[a]) a = 1;
    if (w.tMax[2] < w.tMax[a]) a = 2;
    if (w.tMax[a] > c->exit) return std::nullopt;
    t = w.tMax[a];
    w.cell[a] += w.step[a];
    w.tMax[a] += w.tDelta[a];
    crossed = a;
    if (w.cell[a] < w.lo[a] || w.cell[a] >= w.hi[a]) return std::nullopt;
    cells.step(w.cell, a, w.step[a]);
  }
}

std::optional<RayImpact> SceneRay::cast(const SceneObject& root, const CollisionGroups& groups,
                                        const SceneObject* ignore) const {
  const Vec3 d = direction.normalized();
  if (d == Vec3::zero() || !root.isInScene() || !root.isVisibleInTree()) return std::nullopt;
  GroupCast walk{origin, d, groups, ignore, std::nullopt};
  walk.visit(root);
  if (!walk.best) return std::nullopt;
  return walk.best->impact();
}

std::optional<RayImpact> SceneRay::castAgainst(const SceneObject& object) const {
  const Vec3 d = direction.normalized();
  if (d == Vec3::zero() || !object.isInScene() || !object.isVisibleInTree() || objectHidden(object)) {
    return std::nullopt;
  }
  auto hit = hitObject(object, object.asVoxelShape(), object.worldTransform(), origin, d, true);
  if (!hit) return std::nullopt;
  return hit->impact();
}

}  // namespace oblar
