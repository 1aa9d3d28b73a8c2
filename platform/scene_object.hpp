// Scene objects: a tree with names and ordered children, local and world transforms, drawing
// flags, render layers, physics settings, change notification, a tick function, extra script
// fields and typed extension slots.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/field_access.hpp"
#include "platform/group_set.hpp"
#include "platform/physics.hpp"
#include "platform/quaternion.hpp"
#include "platform/transform.hpp"
#include "platform/values.hpp"

namespace oblar {

class SystemAccess;
class VoxelShape;

// The fields whose writes can be watched.
enum class WatchedField { Position, LocalPosition, Rotation, LocalRotation, Velocity, Motion };

// How an attachment treats the child's transform.
enum class KeepWorld : bool { No, Yes };

class SceneObject : public Object, public FieldAccess, public std::enable_shared_from_this<SceneObject> {
 public:
  using TickFunction = std::function<void(SceneObject&, double dt)>;
  using ChangeCallback = std::function<void(SceneObject&)>;

  // The render layer that only the privileged system interface may put objects on.
  static constexpr int kElevatedLayer = 13;

  static std::shared_ptr<SceneObject> create(std::string name = {});
  // The root of a world's scene: objects under it are in the scene.
  static std::shared_ptr<SceneObject> createSceneRoot();
  ~SceneObject() override;
  std::string_view typeName() const override { return "Object"; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // Tree. Attaching detaches from the previous parent first; an object cannot be attached to
  // itself or to one of its ancestors. With KeepWorld::Yes the child keeps its world
  // position, rotation and scale, else its local ones.
  std::shared_ptr<SceneObject> parent() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<SceneObject>>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  std::shared_ptr<SceneObject> child(std::size_t index) const;
  void addChild(const std::shared_ptr<SceneObject>& child, KeepWorld keep = KeepWorld::No);
  void removeChild(const std::shared_ptr<SceneObject>& child);
  void removeFromParent();
  // Depth-first search of the descendants for the first with this name.
  std::shared_ptr<SceneObject> findDescendant(std::string_view name) const;
  bool isAncestorOf(const SceneObject& other) const;
  bool isSceneRoot() const { return sceneRoot_; }
  // True when the topmost ancestor (or the object itself) is a scene root.
  bool isInScene() const { return scene_ != nullptr; }
  // That scene root, or null. Kept up to date on every attach and detach, so it costs O(1).
  const SceneObject* sceneRoot() const { return scene_; }
  // Change counts for caches of where objects stand: an object's moves whenever its world
  // transform or assigned collision box may have changed; a scene root's whenever that of an
  // object in its scene moved (an attach into the scene included).
  std::uint64_t placementVersion() const { return version_; }
  std::uint64_t sceneChanges() const { return sceneChanges_; }

  // Local transform. Writing one fires the watchers of that field.
  const Vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vec3& p);
  EulerRotation localRotation() const { return localRotation_.euler(); }
  const Quaternion& localQuaternion() const { return localRotation_.quaternion(); }
  void setLocalRotation(const EulerRotation& r);
  void setLocalRotation(const Quaternion& q);
  const Vec3& localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s);

  // World transform, through every ancestor. The world transform, rotation and scale are
  // cached: a local write or a move to another parent marks the object and its subtree, and
  // a read recomputes only the marked objects on its way up, so a frame that changes nothing
  // costs nothing and a change costs the subtree below it.
  Vec3 position() const;
  void setPosition(const Vec3& p);
  // Under no parent or an unturned one, the angles as last written.
  EulerRotation rotation() const;
  Quaternion worldQuaternion() const;
  void setRotation(const EulerRotation& r);
  void setRotation(const Quaternion& q);
  // The product of the local scales of the object and its ancestors (exact when no ancestor
  // both turns and scales unevenly).
  Vec3 lossyScale() const;

  // Unit directions in world space. A setter turns the object so that the axis points along
  // the direction, with the third angle (roll for forward, pitch for right, roll for up) at 0.
  Vec3 forward() const;
  Vec3 right() const;
  Vec3 up() const;
  Vec3 backward() const { return -forward(); }
  Vec3 left() const { return -right(); }
  Vec3 down() const { return -up(); }
  void setForward(const Vec3& d);
  void setRight(const Vec3& d);
  void setUp(const Vec3& d);

  // Conversions. Points go through the full transform; directions are only turned.
  Affine localTransform() const;
  Affine worldTransform() const;
  // Its inverse, null when the transform flattens space; kept with the world transform and
  // recomputed on the first read after it changes.
  const Affine* worldInverse() const {
    if (!worldValid_ || !cache_.inverseKnown) computeWorldInverse();
    return cache_.inverse ? &*cache_.inverse : nullptr;
  }
  Vec3 localToWorld(const Vec3& p) const;
  Vec3 worldToLocal(const Vec3& p) const;
  Vec3 localToWorldDirection(const Vec3& d) const { return worldQuaternion().rotate(d); }
  Vec3 worldToLocalDirection(const Vec3& d) const { return worldQuaternion().inverse().rotate(d); }

  // The box the object covers in its own space, for those that have an extent (shapes,
  // quads, labels); absent for a plain object.
  virtual std::optional<AxisBox> localBoundingBox() const { return std::nullopt; }
  // The object as a voxel shape, null for other kinds (cheaper than a cast on hot paths).
  virtual const VoxelShape* asVoxelShape() const { return nullptr; }
  // The world box around the object's extent (and its descendants'), absent when none has one.
  std::optional<AxisBox> worldBoundingBox(bool withDescendants) const;

  // Drawing. A hidden object hides its whole subtree; hiding its own blocks only hides what
  // the object itself draws. Hidden objects are never hit by rays.
  bool isHidden() const { return hidden_; }
  void setHidden(bool h) { hidden_ = h; }
  bool isHiddenSelf() const { return hiddenSelf_; }
  void setHiddenSelf(bool h) { hiddenSelf_ = h; }
  // True when neither the object nor an ancestor is hidden.
  bool isVisibleInTree() const;
  bool isUnlit() const { return unlit_; }
  void setUnlit(bool u) { unlit_ = u; }
  bool hasShadow() const { return shadow_; }
  void setShadow(bool s) { shadow_ = s; }
  // Keyframe animations leave an object that ignores them where it is.
  bool ignoreAnimations() const { return ignoreAnimations_; }
  void setIgnoreAnimations(bool on) { ignoreAnimations_ = on; }
  // Render layers, {1} by default. The elevated layer 13 needs the privileged interface;
  // asking for it without raises a ScriptError.
  const RenderLayers& layers() const { return layers_; }
  void setLayers(const RenderLayers& layers);
  void setLayers(const RenderLayers& layers, const SystemAccess& access);

  // Physics settings (see physics.hpp). Velocity and motion writes fire their watchers.
  PhysicsKind physicsKind() const { return physics_.kind; }
  void setPhysicsKind(PhysicsKind k) { physics_.kind = k; }
  const CollisionGroups& collisionGroups() const { return physics_.groups; }
  void setCollisionGroups(const CollisionGroups& g) { physics_.groups = g; }
  const CollisionGroups& collidesWithGroups() const { return physics_.collidesWith; }
  void setCollidesWithGroups(const CollisionGroups& g) { physics_.collidesWith = g; }
  // The box set on the object, else its local bounding box; absent for a plain object.
  std::optional<AxisBox> collisionBox() const;
  // The box set on the object alone; absent when none was set.
  const std::optional<AxisBox>& assignedCollisionBox() const { return physics_.box; }
  void setCollisionBox(std::optional<AxisBox> box) {
    physics_.box = box;
    noteChange();
  }
  const Vec3& velocity() const { return physics_.velocity; }
  void setVelocity(const Vec3& v);
  const Vec3& motion() const { return physics_.motion; }
  void setMotion(const Vec3& m);
  const Vec3& acceleration() const { return physics_.acceleration; }
  void setAcceleration(const Vec3& a) { physics_.acceleration = a; }
  double mass() const { return physics_.mass; }
  void setMass(double m) { physics_.mass = m; }
  double friction() const { return physics_.friction; }
  void setFriction(double f) { physics_.friction = f; }
  double bounciness() const { return physics_.bounciness; }
  void setBounciness(double b) { physics_.bounciness = b; }
  bool isOnGround() const { return physics_.onGround; }

  // Change notification: the callback runs after every write of the field, a component write
  // through setField included. Gives an id for removal.
  std::size_t addOnSet(WatchedField field, ChangeCallback callback);
  void removeOnSet(WatchedField field, std::size_t id);
  // The callbacks registered on the field, in registration order.
  std::vector<ChangeCallback> onSetCallbacks(WatchedField field) const;

  // Called once a frame by the world while the object is in its scene.
  const TickFunction& tick() const { return tick_; }
  void setTick(TickFunction fn) { tick_ = std::move(fn); }

  // Extra fields scripts store on an object.
  Value extra(std::string_view key) const;
  void setExtra(std::string key, Value v);

  // Typed extension slots: one value of each type, owned by the object.
  template <class T>
  T* extension() const;
  template <class T, class... A>
  T& emplaceExtension(A&&... args);
  template <class T>
  void removeExtension() { extensions_.erase(std::type_index(typeid(T))); }

  // "LocalPosition", "LocalRotation", "LocalScale", "Position", "Rotation", "Velocity",
  // "Motion", one component of any of them ("Rotation.Y"), "IsHidden", then the extras.
  std::optional<Value> getField(std::string_view name) const override;
  bool setField(std::string_view name, const Value& value) override;

  // A copy with the same name, transform, flags, layers and physics settings (not the
  // extras, tick, watchers or extensions), unattached; children copied too when asked.
  std::shared_ptr<SceneObject> copy(bool withChildren) const;

 protected:
  explicit SceneObject(std::string name) : name_(std::move(name)) {}
  SceneObject(const SceneObject& other);
  // A copy of this object alone, of the same kind.
  virtual std::shared_ptr<SceneObject> cloneSelf() const;
  // Sets up a fresh copy's tree: the caller clones, this attaches copies of the children.
  void copyChildrenTo(SceneObject& target) const;

 private:
  friend class PhysicsIntegrator;
  struct WorldCache {
    Affine transform;
    Quaternion rotation;
    Vec3 scale = Vec3::one();
    std::optional<Affine> inverse;
    bool inverseKnown = false;
  };
  const WorldCache& cachedWorld() const;
  void computeWorldInverse() const;
  // Marks the object and its subtree for recomputation (a marked object's subtree is marked).
  void invalidateWorld();
  void noteChange() {
    ++version_;
    if (scene_) ++scene_->sceneChanges_;
  }
  // Sets the scene root of the object and its subtree (which always share it).
  void setScene(SceneObject* scene);
  void notify(WatchedField field);
  std::optional<Value> getComponent(std::string_view field, char axis) const;
  bool setComponent(std::string_view field, char axis, double v);

  std::string name_;
  bool sceneRoot_ = false;
  SceneObject* scene_ = nullptr;
  mutable WorldCache cache_;
  mutable bool worldValid_ = false;
  std::uint64_t version_ = 0;
  std::uint64_t sceneChanges_ = 0;
  std::weak_ptr<SceneObject> parent_;
  std::vector<std::shared_ptr<SceneObject>> children_;
  Vec3 localPosition_;
  Rotation localRotation_;
  Vec3 localScale_ = Vec3::one();
  bool hidden_ = false;
  bool hiddenSelf_ = false;
  bool unlit_ = false;
  bool shadow_ = false;
  bool ignoreAnimations_ = false;
  RenderLayers layers_{1};
  PhysicsState physics_;
  TickFunction tick_;
  std::map<std::string, Value, std::less<>> extras_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> extensions_;
  std::map<WatchedField, std::vector<std::pair<std::size_t, ChangeCallback>>> watchers_;
  std::size_t nextWatchId_ = 1;
};

using SceneObjectPtr = std::shared_ptr<SceneObject>;

template <class T>
T* SceneObject::extension() const {
  auto it = extensions_.find(std::type_index(typeid(T)));
  return it == extensions_.end() ? nullptr : static_cast<T*>(it->second.get());
}

template <class T, class... A>
T& SceneObject::emplaceExtension(A&&... args) {
  auto value = std::make_shared<T>(std::forward<A>(args)...);
  T& ref = *value;
  extensions_[std::type_index(typeid(T))] = std::move(value);
  return ref;
}

}  // namespace oblar
