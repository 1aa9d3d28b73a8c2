/*
 * Hangs a voxel shape in a UI node through three nested objects: the node's object carries the
 * size as a scale, the pivot below it the turn, and the shape below that the centring offset.
 * refresh measures the content and places the lower two, while size writes touch only the outer
 * scale. Linking the shape to its node lets a pointer hit on the shape lead back to the node.
 */
#include <cmath>
#include <numbers>

#include "core/hierarchyactions.hpp"
#include "platform/script.hpp"
#include "platform/transform.hpp"
#include "ui/uikit.hpp"

namespace oblar {

namespace {

// The box of the object's descendants in the object's own space; zero without any.
AxisBox descendantsBox(const SceneObjectPtr& object) {
  // Starts absent instead of as a zero box, which would pull the origin into the union: a lone box
  // from x 3 to 5 would come out as 0 to 5.
  std::optional<AxisBox> box;
  HierarchyActions::applyToDescendants(object, [&](const SceneObjectPtr& d) {
    auto local = d->localBoundingBox();
    if (!local) return;
    Affine toObject;
    // Stops below the object, so the object's own position, rotation and scale stay out of the
    // result.
    for (const SceneObject* o = d.get(); o && o != object.get(); o = o->parent().get()) {
      toObject = o->localTransform() * toObject;
    }
    const AxisBox b = transformBox(toObject, *local);
    if (!box) {
      box = b;
      return;
    }
    box->min = {std::min(box->min.x, b.min.x), std::min(box->min.y, b.min.y), std::min(box->min.z, b.min.z)};
    box->max = {std::max(box->max.x, b.max.x), std::max(box->max.y, b.max.y), std::max(box->max.z, b.max.z)};
  });
  return box.value_or(AxisBox());
}

}  // namespace

std::shared_ptr<ShapeNode> UIKitInstance::createShape(const std::shared_ptr<VoxelShape>& shape,
                                                      const ShapeNodeConfig& config) {
  if (!shape) throw ScriptError("ui:createShape(shape) expects a non-nil VoxelShape or EditableVoxelShape");
  auto node = std::shared_ptr<ShapeNode>(new ShapeNode(shared_from_this(), config));
  // setShape needs shared_from_this, so it cannot run in the constructor. It skips its own refresh
  // because the next line does it.
  node->setShape(shape, true);
  node->refresh();
  return adopt(node);
}

std::shared_ptr<ShapeNode> UIKitInstance::createShape(const std::shared_ptr<VoxelShape>& shape,
                                                      bool doNotFlip) {
  ShapeNodeConfig config;
  config.doNotFlip = doNotFlip;
  return createShape(shape, config);
}

ShapeNode::ShapeNode(const std::shared_ptr<UIKitInstance>& ui, const ShapeNodeConfig& config)
    : UINode(ui, uikit::NodeType::None, SceneObject::create("UIShape")),
      pivot_(SceneObject::create("pivot")),
      config_(config) {
  const double s = uikit::UI_SHAPE_SCALE;
  object()->setLocalScale({s, s, s});
  object()->addChild(pivot_);
  _width = [this](const UINode&) {
    return object() ? measured(aabbWidth()) * object()->localScale().x : 0.0;
  };
  _height = [this](const UINode&) {
    if (!object()) return 0.0;
    const Vec3& scale = object()->localScale();
    return measured(aabbHeight()) * (config_.spherized ? scale.x : scale.y);
  };
  _depth = [this](const UINode&) {
    if (!object()) return 0.0;
    const Vec3& scale = object()->localScale();
    return measured(aabbDepth()) * (config_.spherized ? scale.x : scale.z);
  };
  _setWidth = [this](UINode&, std::optional<double> v) { scaleTo(v, 0); };
  _setHeight = [this](UINode&, std::optional<double> v) { scaleTo(v, 1); };
  _setCollider = [this](UINode&, bool hittable) {
    // hitTest skips disabled objects and those outside the UI group, so either setting alone would
    // stop hits.
    if (!shape_) return;
    shape_->setPhysicsKind(hittable ? PhysicsKind::TriggerPerBlock : PhysicsKind::Disabled);
    shape_->setCollisionGroups(hittable ? CollisionGroups{uikit::UI_COLLISION_GROUP} : CollisionGroups{});
  };
}

// Turns a wanted size into a scale: 50 over a measured 10 gives 5. A spherized node takes that
// scale on all axes, so the later of a width and a height write wins.
void ShapeNode::scaleTo(std::optional<double> value, int axis) {
  if (!value || !object()) return;
  const double m = measured(axis == 0 ? aabbWidth() : aabbHeight());
  if (m == 0) return;
  Vec3 scale = object()->localScale();
  if (config_.spherized) {
    const double s = *value / m;
    scale = {s, s, s};
  } else if (axis == 0) {
    scale.x = *value / m;
  } else {
    scale.y = *value / m;
  }
  object()->setLocalScale(scale);
}

void ShapeNode::refresh() {
  if (!shape_ || !object()) return;
  // An empty shape leaves the pivot, which is how setShape later knows that it has no shown size
  // to hand on.
  if (shape_->size().x == 0) {
    aabb_ = AxisBox();
    diameter_ = 0;
    shape_->removeFromParent();
    return;
  }
  if (shape_->parent() != pivot_) pivot_->addChild(shape_);
  const Vec3 scale = object()->localScale();
  object()->setLocalScale(Vec3::one());
  // The shape's transform counts in the box measured below, so the offset from an earlier refresh
  // must go first.
  shape_->setLocalPosition({});
  pivot_->setLocalPosition({});
  pivot_->setLocalRotation(EulerRotation(0, config_.doNotFlip ? 0 : std::numbers::pi, 0));
  shape_->setLocalScale(Vec3::one());
  aabb_ = descendantsBox(pivot_);
  const Vec3 size = aabb_.size();
  diameter_ = config_.spherized ? std::sqrt(size.squaredLength()) : 0;
  // Centres the content on the pivot, so that the turn happens about its middle. With a box from x
  // 2 to 6 the shape moves by -4, and the pivot's 2 then makes it span 0 to 4.
  shape_->setLocalPosition(-aabb_.center());
  const double r = diameter_ / 2;
  // A spherized node reserves a cube as wide as the box's diagonal: a size of 3, 4, 12 gives a
  // diameter of 13 and a pivot at 6.5, leaving room for any rotation about the centre.
  pivot_->setLocalPosition(config_.spherized ? Vec3(r, r, r) : size * 0.5);
  object()->setLocalScale(scale);
}

void ShapeNode::setShape(const std::shared_ptr<VoxelShape>& shape, bool doNotRefresh) {
  if (!shape || isRemoved()) return;
  std::optional<Vec2> size;
  if (shape_) {
    // Only a shape on show gives its size to the next one.
    if (shape_->parent() == pivot_) size = Vec2(Width(), Height());
    shape_->removeFromParent();
    UIKitInstance::unlink(*shape_);
  }
  if (auto* ui = instance()) ui->setupUIObject(*shape);
  shape_ = shape;
  UIKitInstance::link(*shape_, shared_from_this());
  // The caller must then run refresh itself, and the old size is not carried over.
  if (doNotRefresh) return;
  refresh();
  // Comes after refresh because the scale is worked out from the new shape's box.
  if (size) {
    setWidth(size->x);
    setHeight(size->y);
  }
}

// Unlinks while the shape is still held; afterwards the null shape_ makes refresh and the collider
// hook return early.
void ShapeNode::clearKind() {
  if (shape_) UIKitInstance::unlink(*shape_);
  shape_.reset();
  pivot_.reset();
}

}  // namespace oblar
