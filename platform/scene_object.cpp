/*
 * Keeps a tree in which parents own their children through shared pointers and children point back
 * weakly, and works out world transforms from local ones on demand. Local writes and tree moves
 * call invalidateWorld, which marks a subtree; world reads go through cachedWorld, which refills
 * the marked objects from the top down. A valid object has only valid ancestors, and both
 * functions rely on that. Setters of watched fields store, then invalidate if the placement
 * changed, and notify last, so a callback already reads the new state.
 */
#include "platform/scene_object.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/script.hpp"
#include "platform/system_access.hpp"

namespace oblar {

namespace {

// A zero divisor gives 0, so an axis flattened by zero scale yields a finite number instead of
// infinity or NaN.
double safeDivide(double a, double b) { return b == 0 ? 0 : a / b; }

Vec3 divide(const Vec3& a, const Vec3& b) { return {safeDivide(a.x, b.x), safeDivide(a.y, b.y), safeDivide(a.z, b.z)}; }

}  // namespace

std::shared_ptr<SceneObject> SceneObject::create(std::string name) {
  return std::shared_ptr<SceneObject>(new SceneObject(std::move(name)));
}

std::shared_ptr<SceneObject> SceneObject::createSceneRoot() {
  auto root = create("root");
  root->sceneRoot_ = true;
  // The root is its own scene, so addChild can hand scene_ on to whatever is attached beneath it.
  root->scene_ = root.get();
  return root;
}

// Members not listed keep their defaults: the copy has no parent, children or scene, and its cache
// starts invalid. The enable_shared_from_this base is built afresh because the copy gets an owner
// of its own.
SceneObject::SceneObject(const SceneObject& o)
    : Object(o),
      FieldAccess(o),
      std::enable_shared_from_this<SceneObject>(),
      name_(o.name_),
      localPosition_(o.localPosition_),
      localRotation_(o.localRotation_),
      localScale_(o.localScale_),
      hidden_(o.hidden_),
      hiddenSelf_(o.hiddenSelf_),
      unlit_(o.unlit_),
      shadow_(o.shadow_),
      ignoreAnimations_(o.ignoreAnimations_),
      layers_(o.layers_),
      physics_(o.physics_) {}

// Children held elsewhere outlive this object and become unattached. Their scene pointer is
// cleared before invalidateWorld, whose noteChange would otherwise write to the scene they are
// leaving.
SceneObject::~SceneObject() {
  for (auto& c : children_) {
    c->parent_.reset();
    c->setScene(nullptr);
    c->invalidateWorld();
  }
}

std::shared_ptr<SceneObject> SceneObject::child(std::size_t index) const {
  return index < children_.size() ? children_[index] : nullptr;
}

bool SceneObject::isAncestorOf(const SceneObject& other) const {
  for (auto p = other.parent(); p; p = p->parent()) {
    if (p.get() == this) return true;
  }
  return false;
}

void SceneObject::addChild(const std::shared_ptr<SceneObject>& c, KeepWorld keep) {
  // Attaching an ancestor would close a loop that the walks over parents and children never leave.
  // Such calls are ignored without an error.
  if (!c || c.get() == this || c->isAncestorOf(*this)) return;
  // The world values are read while the old parent still applies; after the move they would come
  // out through the new one.
  const Vec3 pos = c->position();
  const Quaternion rot = c->worldQuaternion();
  const EulerRotation angles = c->rotation();
  const Vec3 scale = c->lossyScale();
  if (auto old = c->parent()) {
    auto& kids = old->children_;
    // A reverse iterator's base() lies one element further on, hence the next(): a match on the
    // last of 3 children gives index 2. A child already under this object is moved to the end of
    // the list.
    if (auto it = std::find(kids.rbegin(), kids.rend(), c); it != kids.rend()) kids.erase(std::next(it).base());
  }
  c->parent_ = weak_from_this();
  children_.push_back(c);
  // The scene is set before invalidating, so that the new scene root counts the attach.
  c->setScene(scene_);
  c->invalidateWorld();
  if (keep == KeepWorld::Yes) {
    c->setPosition(pos);
    // Under an unturned parent the angles read back as they read before.
    if (worldQuaternion() == Quaternion()) {
      c->setRotation(angles);
    } else {
      c->setRotation(rot);
    }
    // The local scale is the old world scale over the new parent's: 6 under a parent of 2 becomes
    // 3. Where the parent's scale is 0 the axis gets 0.
    c->setLocalScale(divide(scale, lossyScale()));
  }
}

void SceneObject::removeChild(const std::shared_ptr<SceneObject>& c) {
  // Searched from the back: the last attached usually goes first.
  auto rit = std::find(children_.rbegin(), children_.rend(), c);
  if (rit == children_.rend()) return;
  auto it = std::next(rit).base();
  // This copy keeps the child alive once erase drops the list's pointer, and stays usable if c
  // refers to the erased element itself.
  const auto child = *it;
  child->parent_.reset();
  children_.erase(it);
  child->setScene(nullptr);
  child->invalidateWorld();
}

void SceneObject::removeFromParent() {
  if (auto p = parent()) p->removeChild(shared_from_this());
}

// The object's own name is not tested, and a child's whole subtree is searched before its next
// sibling.
std::shared_ptr<SceneObject> SceneObject::findDescendant(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c;
    if (auto found = c->findDescendant(name)) return found;
  }
  return nullptr;
}

// Transforms.

void SceneObject::setScene(SceneObject* scene) {
  // A subtree shares one scene, so if the top already matches, nothing below needs a change.
  if (scene_ == scene) return;
  std::vector<SceneObject*> stack{this};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->scene_ = scene;
    for (const auto& c : o->children_) stack.push_back(c.get());
  }
}

void SceneObject::invalidateWorld() {
  noteChange();
  // An unread object has its subtree marked already, so the walk can stop here. The version was
  // still raised above; on a full walk the top object's rises twice, so compare versions for
  // equality and don't count changes by them.
  if (!worldValid_) return;
  std::vector<SceneObject*> stack{this};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->worldValid_ = false;
    ++o->version_;
    for (const auto& c : o->children_) {
      if (c->worldValid_) stack.push_back(c.get());
    }
  }
}

const SceneObject::WorldCache& SceneObject::cachedWorld() const {
  if (worldValid_) return cache_;
  // The marked objects from here up to the first valid ancestor, then computed downwards.
  std::vector<const SceneObject*> chain{this};
  // With A valid above B above C, a read of C collects C and B. The reverse loop then fills B from
  // A's cache and C from B's, so each parent's cache is ready when used.
  for (auto p = parent_.lock(); p && !p->worldValid_; p = p->parent_.lock()) chain.push_back(p.get());
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const SceneObject& o = **it;
    const auto p = o.parent_.lock();
    if (p) {
      o.cache_.transform = p->cache_.transform * o.localTransform();
      // Normalizing at each level keeps rounding errors from growing down a deep tree.
      o.cache_.rotation = (p->cache_.rotation * o.localRotation_.quaternion()).normalized();
      o.cache_.scale = p->cache_.scale * o.localScale_;
      o.cache_.inverseKnown = false;
    } else {
      o.cache_ = {o.localTransform(), o.localRotation_.quaternion(), o.localScale_, std::nullopt, false};
    }
    o.worldValid_ = true;
  }
  return cache_;
}

// Scale has no entry in WatchedField, so this write notifies nobody.
void SceneObject::setLocalScale(const Vec3& s) {
  localScale_ = s;
  invalidateWorld();
}

void SceneObject::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  invalidateWorld();
  notify(WatchedField::LocalPosition);
}

void SceneObject::setLocalRotation(const EulerRotation& r) {
  localRotation_ = Rotation(r);
  invalidateWorld();
  notify(WatchedField::LocalRotation);
}

void SceneObject::setLocalRotation(const Quaternion& q) {
  localRotation_ = Rotation(q);
  invalidateWorld();
  notify(WatchedField::LocalRotation);
}

Affine SceneObject::localTransform() const {
  return Affine::compose(localPosition_, localRotation_.quaternion(), localScale_);
}

Affine SceneObject::worldTransform() const { return cachedWorld().transform; }

void SceneObject::computeWorldInverse() const {
  // This must come first, since a refill clears inverseKnown. A transform without an inverse is
  // marked known too, so it isn't tried again on each read.
  cachedWorld();
  if (cache_.inverseKnown) return;
  cache_.inverse = cache_.transform.inverse();
  cache_.inverseKnown = true;
}

Vec3 SceneObject::localToWorld(const Vec3& p) const { return worldTransform().point(p); }

// Recursion undoes the topmost ancestor first and this object last. With no parent, x at 10 and
// scale 2, world x 16 gives (16 - 10) / 2 = 3. Working in steps instead of using worldInverse
// gives a result even when a scale is 0.
Vec3 SceneObject::worldToLocal(const Vec3& p) const {
  auto parentObject = parent();
  const Vec3 inParent = parentObject ? parentObject->worldToLocal(p) : p;
  // Undo translation, rotation, then scale; a zero scale flattens that axis to 0.
  return divide(localRotation_.quaternion().inverse().rotate(inParent - localPosition_), localScale_);
}

Vec3 SceneObject::position() const {
  auto p = parent();
  return p ? p->localToWorld(localPosition_) : localPosition_;
}

// Only Position watchers hear of this, not LocalPosition ones, although the local field is what
// gets stored.
void SceneObject::setPosition(const Vec3& world) {
  auto p = parent();
  localPosition_ = p ? p->worldToLocal(world) : world;
  invalidateWorld();
  notify(WatchedField::Position);
}

EulerRotation SceneObject::rotation() const {
  auto p = parent();
  // The test is on the parent's world rotation, so a turn further up counts as well.
  if (!p || p->worldQuaternion() == Quaternion()) return localRotation_.euler();
  return worldQuaternion().toEuler();
}

Quaternion SceneObject::worldQuaternion() const { return cachedWorld().rotation; }

void SceneObject::setRotation(const EulerRotation& r) {
  auto p = parent();
  // Directly under no parent or an unturned one, the written angles are kept as written.
  if (!p || p->worldQuaternion() == Quaternion()) {
    localRotation_ = Rotation(r);
  } else {
    // cachedWorld multiplies parent by local, so the local rotation is the parent's inverse times
    // the world one, in that order.
    localRotation_ = Rotation(p->worldQuaternion().inverse() * Quaternion::fromEuler(r));
  }
  invalidateWorld();
  notify(WatchedField::Rotation);
}

void SceneObject::setRotation(const Quaternion& q) {
  auto p = parent();
  localRotation_ = Rotation(p ? p->worldQuaternion().inverse() * q : q);
  invalidateWorld();
  notify(WatchedField::Rotation);
}

Vec3 SceneObject::lossyScale() const { return cachedWorld().scale; }

Vec3 SceneObject::forward() const { return worldQuaternion().rotate(Vec3::forward()); }
Vec3 SceneObject::right() const { return worldQuaternion().rotate(Vec3::right()); }
Vec3 SceneObject::up() const { return worldQuaternion().rotate(Vec3::up()); }

// A direction that normalizes to zero leaves the rotation alone. The clamp stops rounding just
// past 1 from making asin return NaN. For (1, 0, 0) the pitch is 0 and the yaw atan2(1, 0), a
// quarter turn.
void SceneObject::setForward(const Vec3& d) {
  Vec3 n = d.normalized();
  if (n == Vec3::zero()) return;
  setRotation(EulerRotation(std::asin(std::clamp(-n.y, -1.0, 1.0)), std::atan2(n.x, n.z), 0));
}

void SceneObject::setRight(const Vec3& d) {
  Vec3 n = d.normalized();
  if (n == Vec3::zero()) return;
  setRotation(EulerRotation(0, std::atan2(-n.z, n.x), std::asin(std::clamp(n.y, -1.0, 1.0))));
}

void SceneObject::setUp(const Vec3& d) {
  Vec3 n = d.normalized();
  if (n == Vec3::zero()) return;
  const double pitch = std::acos(std::clamp(n.y, -1.0, 1.0));
  // Straight up or down has no heading; atan2 on signed zeros could return a half turn, so yaw is
  // fixed at 0.
  const double yaw = (n.x == 0 && n.z == 0) ? 0 : std::atan2(n.x, n.z);
  setRotation(EulerRotation(pitch, yaw, 0));
}

std::optional<AxisBox> SceneObject::worldBoundingBox(bool withDescendants) const {
  std::optional<AxisBox> out;
  auto join = [&out](const AxisBox& b) {
    if (!out) {
      // The first box is taken whole, since growing from a zero box would pull in the origin.
      out = b;
      return;
    }
    out->min = {std::min(out->min.x, b.min.x), std::min(out->min.y, b.min.y), std::min(out->min.z, b.min.z)};
    out->max = {std::max(out->max.x, b.max.x), std::max(out->max.y, b.max.y), std::max(out->max.z, b.max.z)};
  };
  if (auto box = localBoundingBox()) join(transformBox(worldTransform(), *box));
  if (withDescendants) {
    for (const auto& c : children_) {
      // A child's box is already in world space and must not be transformed again.
      if (auto box = c->worldBoundingBox(true)) join(*box);
    }
  }
  return out;
}

// Drawing.

bool SceneObject::isVisibleInTree() const {
  if (hidden_) return false;
  for (auto p = parent(); p; p = p->parent()) {
    if (p->hidden_) return false;
  }
  return true;
}

void SceneObject::setLayers(const RenderLayers& layers) {
  // Thrown before the write, so the old layers stay in place.
  if (layers.has(kElevatedLayer)) throw ScriptError("render layer 13 needs the privileged system interface");
  layers_ = layers;
}

void SceneObject::setLayers(const RenderLayers& layers, const SystemAccess&) { layers_ = layers; }

// Physics.

std::optional<AxisBox> SceneObject::collisionBox() const { return physics_.box ? physics_.box : localBoundingBox(); }

void SceneObject::setVelocity(const Vec3& v) {
  physics_.velocity = v;
  notify(WatchedField::Velocity);
}

void SceneObject::setMotion(const Vec3& m) {
  physics_.motion = m;
  notify(WatchedField::Motion);
}

// Change notification.

std::size_t SceneObject::addOnSet(WatchedField field, ChangeCallback callback) {
  // Ids are unique across all fields of this object, but removeOnSet needs the field the callback
  // was registered on.
  const std::size_t id = nextWatchId_++;
  watchers_[field].emplace_back(id, std::move(callback));
  return id;
}

void SceneObject::removeOnSet(WatchedField field, std::size_t id) {
  auto it = watchers_.find(field);
  if (it == watchers_.end()) return;
  std::erase_if(it->second, [id](const auto& w) { return w.first == id; });
}

std::vector<SceneObject::ChangeCallback> SceneObject::onSetCallbacks(WatchedField field) const {
  std::vector<ChangeCallback> out;
  auto it = watchers_.find(field);
  if (it != watchers_.end()) {
    for (const auto& [id, cb] : it->second) out.push_back(cb);
  }
  return out;
}

void SceneObject::notify(WatchedField field) {
  auto it = watchers_.find(field);
  if (it == watchers_.end() || it->second.empty()) return;
  // Callbacks may add, remove or write again: run over a copy.
  for (const auto& cb : onSetCallbacks(field)) {
    if (cb) cb(*this);
  }
}

// Extras.

Value SceneObject::extra(std::string_view key) const {
  auto it = extras_.find(key);
  return it == extras_.end() ? Value() : it->second;
}

// Storing nil erases the key, so extra() reads nil either way and setField then refuses the name.
void SceneObject::setExtra(std::string key, Value v) {
  if (v.isNil()) {
    extras_.erase(key);
  } else {
    extras_.insert_or_assign(std::move(key), std::move(v));
  }
}

// Copies.

std::shared_ptr<SceneObject> SceneObject::cloneSelf() const { return std::shared_ptr<SceneObject>(new SceneObject(*this)); }

void SceneObject::copyChildrenTo(SceneObject& target) const {
  // addChild keeps local values by default, so the copied subtree retains its layout relative to
  // the target.
  for (const auto& c : children_) target.addChild(c->copy(true));
}

std::shared_ptr<SceneObject> SceneObject::copy(bool withChildren) const {
  // cloneSelf is virtual, so the copy can be of the derived kind.
  auto out = cloneSelf();
  if (withChildren) copyChildrenTo(*out);
  return out;
}

}  // namespace oblar
