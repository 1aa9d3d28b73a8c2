// The privileged capability. Only the platform creates it; code that needs privilege takes it
// as a parameter and compares it by identity.
#pragma once

namespace oblar {

class SystemAccess {
 public:
  SystemAccess(const SystemAccess&) = delete;
  SystemAccess& operator=(const SystemAccess&) = delete;
  bool operator==(const SystemAccess& o) const { return this == &o; }

 private:
  friend class Platform;
  SystemAccess() = default;
};

}  // namespace oblar
