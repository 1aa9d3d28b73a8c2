// Scene objects: a tree with names, ordered children, a local transform and a tick function.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/field_access.hpp"
#include "platform/values.hpp"

namespace oblar {

class SceneObject : public Object, public FieldAccess, public std::enable_shared_from_this<SceneObject> {
 public:
  using TickFunction = std::function<void(SceneObject&, double dt)>;

  static std::shared_ptr<SceneObject> create(std::string name = {});
  ~SceneObject() override;
  std::string_view typeName() const override { return "Object"; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // Tree. Attaching detaches from the previous parent first; an object cannot be attached to
  // itself or to one of its descendants.
  std::shared_ptr<SceneObject> parent() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<SceneObject>>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  std::shared_ptr<SceneObject> child(std::size_t index) const;
  void addChild(const std::shared_ptr<SceneObject>& child);
  void removeChild(const std::shared_ptr<SceneObject>& child);
  void removeFromParent();
  // Depth-first search of the descendants for the first with this name.
  std::shared_ptr<SceneObject> findDescendant(std::string_view name) const;
  bool isAncestorOf(const SceneObject& other) const;

  // Local transform.
  const Vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vec3& p) { localPosition_ = p; }
  const EulerRotation& localRotation() const { return localRotation_; }
  void setLocalRotation(const EulerRotation& r) { localRotation_ = r; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s) { localScale_ = s; }

  // Called once a frame by the world while the object is in its scene.
  const TickFunction& tick() const { return tick_; }
  void setTick(TickFunction fn) { tick_ = std::move(fn); }

  // Extra fields scripts store on an object.
  Value extra(std::string_view key) const;
  void setExtra(std::string key, Value v);

  std::optional<Value> getField(std::string_view name) const override;
  bool setField(std::string_view name, const Value& value) override;

 protected:
  explicit SceneObject(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
  std::weak_ptr<SceneObject> parent_;
  std::vector<std::shared_ptr<SceneObject>> children_;
  Vec3 localPosition_;
  EulerRotation localRotation_;
  Vec3 localScale_ = Vec3::one();
  TickFunction tick_;
  std::map<std::string, Value, std::less<>> extras_;
};

using SceneObjectPtr = std::shared_ptr<SceneObject>;

}  // namespace oblar
