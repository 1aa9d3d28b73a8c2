// Field access by name, as easing, synchronisation and scripts use it.
#include "platform/scene_object.hpp"

namespace oblar {

namespace {

// "Rotation.Y" -> ("Rotation", 'Y'); a name without a component gives axis 0.
std::pair<std::string_view, char> splitComponent(std::string_view name) {
  // At least one character must precede the dot, so ".X" stays whole. "Rotation.Y" has size 10,
  // the dot at index 8, and the first 8 characters form the field.
  if (name.size() > 2 && name[name.size() - 2] == '.') {
    char axis = name.back();
    if (axis == 'X' || axis == 'Y' || axis == 'Z') return {name.substr(0, name.size() - 2), axis};
  }
  return {name, 0};
}

template <class T>
double& component(T& v, char axis) {
  // Returns a reference so that setComponent can write through it; an axis other than X or Y means
  // z.
  return axis == 'X' ? v.x : axis == 'Y' ? v.y : v.z;
}

// Keep this list in step with getField and setField: getComponent and setComponent dereference
// getField's result for these names without checking it.
bool isVectorField(std::string_view f) {
  return f == "LocalPosition" || f == "LocalScale" || f == "Position" || f == "Velocity" || f == "Motion";
}

bool isRotationField(std::string_view f) { return f == "LocalRotation" || f == "Rotation"; }

}  // namespace

std::optional<Value> SceneObject::getField(std::string_view name) const {
  auto [field, axis] = splitComponent(name);
  // A name with an axis is settled here and never reaches the extras.
  if (axis) return getComponent(field, axis);
  if (name == "LocalPosition") return Value(localPosition_);
  if (name == "LocalRotation") return Value(localRotation());
  if (name == "LocalScale") return Value(localScale_);
  if (name == "Position") return Value(position());
  if (name == "Rotation") return Value(rotation());
  if (name == "Velocity") return Value(velocity());
  if (name == "Motion") return Value(motion());
  if (name == "IsHidden") return Value(hidden_);
  auto it = extras_.find(name);
  if (it != extras_.end()) return it->second;
  return std::nullopt;
}

// A value that doesn't convert returns false and changes nothing. Position, rotation, velocity and
// motion go through their setters, so invalidation and watchers work as for direct calls.
bool SceneObject::setField(std::string_view name, const Value& value) {
  auto [field, axis] = splitComponent(name);
  if (axis) {
    auto n = value.asNumber();
    return n && setComponent(field, axis, *n);
  }
  if (isVectorField(name)) {
    auto v = value.asVec3();
    if (!v) return false;
    if (name == "LocalPosition") setLocalPosition(*v);
    if (name == "LocalScale") setLocalScale(*v);
    if (name == "Position") setPosition(*v);
    if (name == "Velocity") setVelocity(*v);
    if (name == "Motion") setMotion(*v);
    return true;
  }
  if (isRotationField(name)) {
    auto r = value.asRotation();
    if (!r) return false;
    name == "Rotation" ? setRotation(*r) : setLocalRotation(*r);
    return true;
  }
  if (name == "IsHidden") {
    auto b = value.asBool();
    if (b) hidden_ = *b;
    return b.has_value();
  }
  auto it = extras_.find(name);
  // Only an extra that already exists can be written here; setExtra creates new ones.
  if (it == extras_.end()) return false;
  it->second = value;
  return true;
}

std::optional<Value> SceneObject::getComponent(std::string_view field, char axis) const {
  if (isVectorField(field)) {
    Vec3 v = getField(field)->asVec3().value_or(Vec3{});
    return Value(component(v, axis));
  }
  if (isRotationField(field)) {
    EulerRotation r = field == "Rotation" ? rotation() : localRotation();
    return Value(component(r, axis));
  }
  return std::nullopt;
}

// Reads the whole value, replaces one component and writes it all back through setField, so
// watchers fire once. Setting Y to 5 on a Position of (1, 2, 3) writes (1, 5, 3).
bool SceneObject::setComponent(std::string_view field, char axis, double v) {
  if (isVectorField(field)) {
    Vec3 current = getField(field)->asVec3().value_or(Vec3{});
    component(current, axis) = v;
    return setField(field, Value(current));
  }
  if (isRotationField(field)) {
    // Rotations are edited as Euler angles, read from the same space they are written back to.
    EulerRotation r = field == "Rotation" ? rotation() : localRotation();
    component(r, axis) = v;
    return setField(field, Value(r));
  }
  return false;
}

}  // namespace oblar
