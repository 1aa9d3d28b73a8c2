// Reading and writing an object's fields by name, as easing and scripts do.
#pragma once

#include <optional>
#include <string_view>

#include "platform/value.hpp"

namespace oblar {

class FieldAccess {
 public:
  virtual ~FieldAccess() = default;
  // The field's current value; absent when the object has no such field.
  virtual std::optional<Value> getField(std::string_view name) const = 0;
  // Writes the field; false when the object has no such field or the value does not fit it.
  virtual bool setField(std::string_view name, const Value& value) = 0;
};

}  // namespace oblar
