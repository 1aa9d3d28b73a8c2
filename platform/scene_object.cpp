#include "platform/scene_object.hpp"

#include <algorithm>

namespace oblar {

std::shared_ptr<SceneObject> SceneObject::create(std::string name) {
  return std::shared_ptr<SceneObject>(new SceneObject(std::move(name)));
}

SceneObject::~SceneObject() {
  for (auto& c : children_) c->parent_.reset();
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

void SceneObject::addChild(const std::shared_ptr<SceneObject>& c) {
  if (!c || c.get() == this || c->isAncestorOf(*this)) return;
  c->removeFromParent();
  c->parent_ = weak_from_this();
  children_.push_back(c);
}

void SceneObject::removeChild(const std::shared_ptr<SceneObject>& c) {
  auto it = std::find(children_.begin(), children_.end(), c);
  if (it == children_.end()) return;
  (*it)->parent_.reset();
  children_.erase(it);
}

void SceneObject::removeFromParent() {
  if (auto p = parent()) p->removeChild(shared_from_this());
}

std::shared_ptr<SceneObject> SceneObject::findDescendant(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c;
    if (auto found = c->findDescendant(name)) return found;
  }
  return nullptr;
}

Value SceneObject::extra(std::string_view key) const {
  auto it = extras_.find(key);
  return it == extras_.end() ? Value() : it->second;
}

void SceneObject::setExtra(std::string key, Value v) {
  if (v.isNil()) {
    extras_.erase(key);
  } else {
    extras_.insert_or_assign(std::move(key), std::move(v));
  }
}

std::optional<Value> SceneObject::getField(std::string_view name) const {
  if (name == "LocalPosition") return Value(localPosition_);
  if (name == "LocalRotation") return Value(localRotation_);
  if (name == "LocalScale") return Value(localScale_);
  auto it = extras_.find(name);
  if (it != extras_.end()) return it->second;
  return std::nullopt;
}

bool SceneObject::setField(std::string_view name, const Value& value) {
  if (name == "LocalPosition" || name == "LocalScale") {
    auto v = value.asVec3();
    if (!v) return false;
    (name == "LocalPosition" ? localPosition_ : localScale_) = *v;
    return true;
  }
  if (name == "LocalRotation") {
    auto r = value.asRotation();
    if (!r) return false;
    localRotation_ = *r;
    return true;
  }
  auto it = extras_.find(name);
  if (it == extras_.end()) return false;
  it->second = value;
  return true;
}

}  // namespace oblar
