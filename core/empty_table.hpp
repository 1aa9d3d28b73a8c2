// Placeholders that stand in for something withdrawn and print a message on first use.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/value.hpp"

namespace oblar {

class Console;
class World;

// Every use first runs the first-use rule: a "log" placeholder prints its message once, a
// "warning" one prints "⚠️ " and the message once, an "error" one raises the message on every
// use. Then reads give the placeholder itself, writes store nothing, calls and iteration give
// nothing, arithmetic gives the placeholder, equality with another record is false and the text
// form is "". A placeholder prints on its world's console and lives within that world.
class Placeholder {
 public:
  enum class Kind { Log, Warning, Error };

  Placeholder(Console& console, std::string message, Kind kind)
      : console_(console), message_(std::move(message)), kind_(kind) {}
  Placeholder(const Placeholder&) = delete;
  Placeholder& operator=(const Placeholder&) = delete;

  const std::string& message() const { return message_; }
  Kind kind() const { return kind_; }
  bool used() const { return used_; }

  Placeholder& get(std::string_view field);
  void set(std::string_view field, const Value& value);
  Value call(const Args& args = {});
  std::vector<std::pair<std::string, Value>> entries();
  std::string toString();
  // False with any other record (list or map); false without the first-use rule for anything else.
  bool equals(const Value& other);
  bool equals(Placeholder& other);

  // Addition, subtraction, multiplication, division, integer division, power and negation.
  Placeholder& operator+(const Value&) { return self(); }
  Placeholder& operator-(const Value&) { return self(); }
  Placeholder& operator*(const Value&) { return self(); }
  Placeholder& operator/(const Value&) { return self(); }
  Placeholder& floorDivide(const Value&) { return self(); }
  Placeholder& power(const Value&) { return self(); }
  Placeholder& operator-() { return self(); }

 private:
  void firstUse();
  Placeholder& self() {
    firstUse();
    return *this;
  }

  Console& console_;
  std::string message_;
  Kind kind_;
  bool used_ = false;
};

class EmptyTable {
 public:
  static constexpr std::string_view kName = "empty_table";

  explicit EmptyTable(World& world) : world_(world) {}

  // messageType "log" or "error"; anything else, or nothing, means "warning".
  std::shared_ptr<Placeholder> create(std::string message, std::string_view messageType = "warning") const;

 private:
  World& world_;
};

}  // namespace oblar
