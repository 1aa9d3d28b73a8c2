// Per client address limits on what anyone can do without an account: sign-ups, username
// checks and identity headers that do not match. One token bucket an address and kind, in
// memory; the table of addresses is bounded.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "devserver/devserver.hpp"

namespace oblar::devserver {

enum class Limited { SignUp, UsernameCheck, FailedIdentity };

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RateLimiter(RateLimits limits) : limits_(limits) {}

  // Takes one of the address's tokens of that kind; false when none is left.
  bool take(Limited kind, const std::string& address, Clock::time_point now = Clock::now());
  // Whether one is left, without taking it.
  bool allows(Limited kind, const std::string& address, Clock::time_point now = Clock::now());
  // Whole seconds until the next token of that kind.
  int retryAfterSeconds(Limited kind) const;

 private:
  struct Bucket {
    double tokens = -1;  // -1: full, never used
    Clock::time_point at;
  };
  using Buckets = std::array<Bucket, 3>;
  const RateLimit& limit(Limited kind) const;
  Bucket& bucket(Limited kind, const std::string& address, Clock::time_point now);
  void prune(Clock::time_point now);

  RateLimits limits_;
  std::mutex mutex_;
  std::unordered_map<std::string, Buckets> addresses_;
};

}  // namespace oblar::devserver
