/*
 * Runs the placeholder's message rule before giving each operation's fixed result, and builds
 * placeholders that print on the world's console. Operations lead to firstUse, which returns at
 * once when the placeholder is already used.
 */
#include "core/empty_table.hpp"

#include "platform/script.hpp"
#include "platform/world.hpp"

namespace oblar {

void Placeholder::firstUse() {
  if (used_) return;
  switch (kind_) {
    case Kind::Error:
      // Thrown before used_ is set, so used() stays false and the next use throws again.
      throw ScriptError(message_);
    case Kind::Log:
      console_.print(message_);
      break;
    case Kind::Warning:
      console_.print("⚠️ " + message_);
      break;
  }
  used_ = true;
}

Placeholder& Placeholder::get(std::string_view) { return self(); }

void Placeholder::set(std::string_view, const Value&) { firstUse(); }

Value Placeholder::call(const Args&) {
  firstUse();
  return {};
}

std::vector<std::pair<std::string, Value>> Placeholder::entries() {
  firstUse();
  return {};
}

std::string Placeholder::toString() {
  firstUse();
  return {};
}

bool Placeholder::equals(const Value& other) {
  if (other.isTable()) firstUse();
  return false;
}

bool Placeholder::equals(Placeholder& other) {
  // A placeholder equals itself, and finding that out neither prints nor throws.
  if (&other == this) return true;
  firstUse();
  return false;
}

std::shared_ptr<Placeholder> EmptyTable::create(std::string message, std::string_view messageType) const {
  // The match is exact, so "Log" with a capital gives a warning.
  const auto kind = messageType == "log"     ? Placeholder::Kind::Log
                    : messageType == "error" ? Placeholder::Kind::Error
                                             : Placeholder::Kind::Warning;
  return std::make_shared<Placeholder>(world_.console(), std::move(message), kind);
}

}  // namespace oblar
