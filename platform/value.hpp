// A small dynamic value for data that is heterogeneous by nature: event arguments, network
// payloads, decoded JSON and script-side records.
//
// Lists and maps are shared references, like tables of a script runtime: copying a Value that
// holds one copies the reference, and equality of two lists or maps is identity.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/values.hpp"

namespace oblar {

class Value;
struct ValueList;
struct ValueMap;
using ListPtr = std::shared_ptr<ValueList>;
using MapPtr = std::shared_ptr<ValueMap>;
using Args = std::vector<Value>;
using Function = std::function<Value(const Args&)>;
using FunctionPtr = std::shared_ptr<const Function>;

// Base of engine and app objects carried inside a Value (players, pointer events, nodes).
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string_view typeName() const = 0;
};
using ObjectPtr = std::shared_ptr<Object>;

class Value {
 public:
  enum class Kind { Nil, Bool, Number, Text, Vec2, Vec3, Rotation, Color, List, Map, Function, Object };

  Value() = default;
  Value(std::nullopt_t) {}
  Value(bool b) : data_(b) {}
  Value(int n) : data_(static_cast<double>(n)) {}
  Value(long n) : data_(static_cast<double>(n)) {}
  Value(long long n) : data_(static_cast<double>(n)) {}
  Value(unsigned n) : data_(static_cast<double>(n)) {}
  Value(unsigned long n) : data_(static_cast<double>(n)) {}
  Value(unsigned long long n) : data_(static_cast<double>(n)) {}
  Value(double n) : data_(n) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(const oblar::Vec2& v) : data_(v) {}
  Value(const oblar::Vec3& v) : data_(v) {}
  Value(const EulerRotation& v) : data_(v) {}
  Value(const RgbaColor& v) : data_(v) {}
  Value(ListPtr l) : data_(std::move(l)) {}
  Value(MapPtr m) : data_(std::move(m)) {}
  Value(FunctionPtr f) : data_(std::move(f)) {}
  Value(ObjectPtr o) : data_(std::move(o)) {}
  template <class T, class = std::enable_if_t<std::is_base_of_v<oblar::Object, T>>>
  Value(std::shared_ptr<T> o) : data_(ObjectPtr(std::move(o))) {}

  static Value list(std::vector<Value> items = {});
  static Value map(std::initializer_list<std::pair<const std::string, Value>> fields = {});
  static Value function(Function f);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNil() const { return kind() == Kind::Nil; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isText() const { return kind() == Kind::Text; }
  bool isList() const { return kind() == Kind::List; }
  bool isMap() const { return kind() == Kind::Map; }
  bool isFunction() const { return kind() == Kind::Function; }
  bool isObject() const { return kind() == Kind::Object; }
  // A table is a list or a map.
  bool isTable() const { return isList() || isMap(); }
  // Exactly the boolean true (what captures an event).
  bool isTrue() const { return isBool() && std::get<bool>(data_); }
  // Anything but nil and false.
  bool truthy() const { return !isNil() && !(isBool() && !std::get<bool>(data_)); }
  explicit operator bool() const = delete;

  // Typed reads give absent (or null) for any other kind.
  std::optional<bool> asBool() const;
  std::optional<double> asNumber() const;
  // A number with no fractional part that fits an int64.
  std::optional<std::int64_t> asInteger() const;
  const std::string* asText() const;
  std::optional<oblar::Vec2> asVec2() const;
  std::optional<oblar::Vec3> asVec3() const;
  std::optional<EulerRotation> asRotation() const;
  std::optional<RgbaColor> asColor() const;
  ListPtr asList() const;
  MapPtr asMap() const;
  FunctionPtr asFunction() const;
  ObjectPtr asObject() const;
  template <class T>
  std::shared_ptr<T> asObjectOf() const {
    return std::dynamic_pointer_cast<T>(asObject());
  }

  // Field read on a map (nil for anything else or a missing key).
  Value get(std::string_view key) const;
  // Element read on a list, 0-based (nil when out of range or not a list).
  Value at(std::size_t index) const;
  // Calls a function value; calling anything else gives nil.
  Value call(const Args& args = {}) const;

  // Numbers and texts, vectors, rotations and colours compare by value; tables, functions and
  // objects by identity.
  friend bool operator==(const Value& a, const Value& b);
  std::string kindName() const;
  // A short readable form for logs and tests.
  std::string debugString() const;

 private:
  using Data = std::variant<std::monostate, bool, double, std::string, oblar::Vec2, oblar::Vec3,
                            EulerRotation, RgbaColor, ListPtr, MapPtr, FunctionPtr, ObjectPtr>;
  Data data_;
};

struct ValueList {
  std::vector<Value> items;
};

// A map of text keys; `meta` is an attached record of behaviour, emptied along with the map.
struct ValueMap {
  std::map<std::string, Value, std::less<>> fields;
  MapPtr meta;

  Value get(std::string_view key) const;
  void set(std::string key, Value v);
};

}  // namespace oblar
