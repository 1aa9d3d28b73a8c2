// What the engine layer needs of the event bus: event names and a way to send.
//
// The bus itself lives in core/ (LocalEvent); the world holds it through this interface so
// that engine services can announce reserved events without depending on core/.
#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "platform/value.hpp"

namespace oblar {

class SystemAccess;

// An event name: a number or a text. The whole numbers 1 to 43 are the reserved names.
class EventName {
 public:
  EventName(int n) : data_(static_cast<double>(n)) {}
  EventName(double n) : data_(n) {}
  EventName(const char* s) : data_(std::string(s)) {}
  EventName(std::nullptr_t) = delete;  // an event name must be present
  EventName(std::string s) : data_(std::move(s)) {}

  // The reserved number this name stands for, if any.
  std::optional<int> reserved() const;
  const std::string* text() const { return std::get_if<std::string>(&data_); }
  std::string debugString() const;
  auto operator<=>(const EventName&) const = default;
  bool operator==(const EventName&) const = default;

 private:
  std::variant<double, std::string> data_;
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Delivers the event; `access` proves privilege when present. Gives true when captured.
  virtual bool sendEvent(const EventName& name, const SystemAccess* access, Args args) = 0;
};

}  // namespace oblar
