/*
 * Builds, reads, compares and prints a dynamic value held in one variant. Typed reads probe the
 * variant with std::get_if and answer a kind mismatch with an empty optional or a null pointer;
 * get, at and call build on them and answer nil instead. Kind names and printing rest on the
 * variant index, so Kind, the variant's alternatives and the name table must keep the same order.
 */
#include "platform/value.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace oblar {

Value Value::list(std::vector<Value> items) {
  auto l = std::make_shared<ValueList>();
  l->items = std::move(items);
  return Value(std::move(l));
}

Value Value::map(std::initializer_list<std::pair<const std::string, Value>> fields) {
  auto m = std::make_shared<ValueMap>();
  // emplace keeps the first of two equal keys, so fields a = 1 and a = 2 leave a = 1. A nil value
  // is stored as a field here, whereas ValueMap::set would erase the key.
  for (const auto& [k, v] : fields) m->fields.emplace(k, v);
  return Value(std::move(m));
}

Value Value::function(Function f) { return Value(std::make_shared<const Function>(std::move(f))); }

std::optional<bool> Value::asBool() const {
  if (auto p = std::get_if<bool>(&data_)) return *p;
  return std::nullopt;
}

std::optional<double> Value::asNumber() const {
  if (auto p = std::get_if<double>(&data_)) return *p;
  return std::nullopt;
}

std::optional<std::int64_t> Value::asInteger() const {
  auto n = asNumber();
  // Infinity equals its own floor, so the finite test must reject it before the cast; 2.5 fails
  // because its floor is 2.
  if (!n || !std::isfinite(*n) || std::floor(*n) != *n) return std::nullopt;
  // The bound is 2^53 inclusive, up to which a double holds each integer exactly; 1e17 gives
  // absent although an int64 could hold it.
  if (std::fabs(*n) > 9.007199254740992e15) return std::nullopt;
  return static_cast<std::int64_t>(*n);
}

// The pointer leads into this Value's own storage, so it must not outlive the Value or an
// assignment to it.
const std::string* Value::asText() const { return std::get_if<std::string>(&data_); }

std::optional<Vec2> Value::asVec2() const {
  if (auto p = std::get_if<oblar::Vec2>(&data_)) return *p;
  return std::nullopt;
}

std::optional<Vec3> Value::asVec3() const {
  if (auto p = std::get_if<oblar::Vec3>(&data_)) return *p;
  return std::nullopt;
}

std::optional<EulerRotation> Value::asRotation() const {
  if (auto p = std::get_if<EulerRotation>(&data_)) return *p;
  return std::nullopt;
}

std::optional<RgbaColor> Value::asColor() const {
  if (auto p = std::get_if<RgbaColor>(&data_)) return *p;
  return std::nullopt;
}

ListPtr Value::asList() const {
  if (auto p = std::get_if<ListPtr>(&data_)) return *p;
  return nullptr;
}

MapPtr Value::asMap() const {
  if (auto p = std::get_if<MapPtr>(&data_)) return *p;
  return nullptr;
}

FunctionPtr Value::asFunction() const {
  if (auto p = std::get_if<FunctionPtr>(&data_)) return *p;
  return nullptr;
}

ObjectPtr Value::asObject() const {
  if (auto p = std::get_if<ObjectPtr>(&data_)) return *p;
  return nullptr;
}

Value Value::get(std::string_view key) const {
  auto m = asMap();
  return m ? m->get(key) : Value();
}

Value Value::at(std::size_t index) const {
  auto l = asList();
  if (!l || index >= l->items.size()) return {};
  return l->items[index];
}

Value Value::call(const Args& args) const {
  auto f = asFunction();
  // Calling an empty std::function throws, so that is tested besides the pointer. The local `f`
  // shares ownership and keeps the function alive even if the call replaces this Value.
  if (!f || !*f) return {};
  return (*f)(args);
}

bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

std::string Value::kindName() const {
  // Indexed by data_.index(); "table" stands twice because lists and maps share that name.
  static constexpr const char* names[] = {"nil",      "boolean", "number", "string", "Number2", "Number3",
                                          "Rotation", "Color",   "table",  "table",  "function", "object"};
  if (kind() == Kind::Object) {
    auto o = asObject();
    return o ? std::string(o->typeName()) : "object";
  }
  return names[data_.index()];
}

std::string Value::debugString() const {
  switch (kind()) {
    case Kind::Nil: return "nil";
    case Kind::Bool: return std::get<bool>(data_) ? "true" : "false";
    case Kind::Number: {
      double n = std::get<double>(data_);
      // Whole numbers take the integer path, so 3.0 prints as 3; fractions and values beyond 2^53
      // fall through to fmt.
      if (auto i = asInteger()) return std::to_string(*i);
      return fmt::format("{}", n);
    }
    case Kind::Text: return std::get<std::string>(data_);
    case Kind::Vec2: {
      auto v = std::get<oblar::Vec2>(data_);
      return fmt::format("[Number2 X: {} Y: {}]", v.x, v.y);
    }
    case Kind::Vec3: {
      auto v = std::get<oblar::Vec3>(data_);
      return fmt::format("[Number3 X: {} Y: {} Z: {}]", v.x, v.y, v.z);
    }
    case Kind::Rotation: {
      auto v = std::get<EulerRotation>(data_);
      return fmt::format("[Rotation X: {} Y: {} Z: {}]", v.x, v.y, v.z);
    }
    case Kind::Color: return std::get<RgbaColor>(data_).toString();
    case Kind::List: {
      std::string out = "[";
      const auto& items = asList()->items;
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += items[i].debugString();
      }
      return out + "]";
    }
    case Kind::Map: {
      std::string out = "{";
      bool first = true;
      // std::map iterates in key order, so the text does not depend on insertion order.
      for (const auto& [k, v] : asMap()->fields) {
        if (!first) out += ", ";
        out += k;
        out += " = ";
        out += v.debugString();
        first = false;
      }
      return out + "}";
    }
    case Kind::Function: return "function";
    case Kind::Object: return fmt::format("[{}]", kindName());
  }
  return "?";
}

Value ValueMap::get(std::string_view key) const {
  auto it = fields.find(key);
  return it == fields.end() ? Value() : it->second;
}

void ValueMap::set(std::string key, Value v) {
  // Storing nil removes the key, so set never leaves a nil field behind; erasing a missing key
  // does nothing.
  if (v.isNil()) {
    fields.erase(key);
  } else {
    fields.insert_or_assign(std::move(key), std::move(v));
  }
}

}  // namespace oblar
