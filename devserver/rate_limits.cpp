/*
 * Keeps token buckets by client address and kind of request, and answers whether another request
 * may go ahead. take and allows both lock the mutex and go through bucket, which finds or creates
 * the address's entry and refills it for the time passed, so no timer is needed. When the table is
 * full, prune makes room, and if that isn't enough new addresses share one entry.
 */
#include "devserver/rate_limits.hpp"

#include <algorithm>
#include <cmath>

namespace oblar::devserver {

namespace {

// Addresses past the table's bound share this one.
const std::string kOverflow = "*";

}  // namespace

const RateLimit& RateLimiter::limit(Limited kind) const {
  switch (kind) {
    case Limited::SignUp:
      return limits_.signUp;
    case Limited::UsernameCheck:
      return limits_.usernameCheck;
    default:
      return limits_.failedIdentity;
  }
}

// Drops the addresses whose buckets have all filled up again.
void RateLimiter::prune(Clock::time_point now) {
  // An erased address starts again with full buckets, so only entries that are already full may
  // go; an unused bucket (negative tokens) counts as full.
  std::erase_if(addresses_, [&](const auto& entry) {
    for (std::size_t k = 0; k < entry.second.size(); ++k) {
      const Bucket& b = entry.second[k];
      const RateLimit& l = limit(static_cast<Limited>(k));
      if (b.tokens < 0) continue;
      double refilled = b.tokens + std::chrono::duration<double>(now - b.at) / l.refill;
      if (refilled < l.burst) return false;
    }
    return true;
  });
}

RateLimiter::Bucket& RateLimiter::bucket(Limited kind, const std::string& address, Clock::time_point now) {
  auto it = addresses_.find(address);
  if (it == addresses_.end()) {
    if (addresses_.size() >= limits_.maxAddresses) prune(now);
    // If pruning freed nothing, the address gets the shared entry, so the table grows to at most
    // maxAddresses + 1 entries.
    const std::string& key = addresses_.size() >= limits_.maxAddresses ? kOverflow : address;
    it = addresses_.try_emplace(key).first;
  }
  // The kind's enum value is the index, so a new kind needs a larger Buckets array and its own
  // case in limit().
  Bucket& b = it->second[static_cast<std::size_t>(kind)];
  const RateLimit& l = limit(kind);
  if (b.tokens < 0) {
    b.tokens = l.burst;
  } else {
    // Dividing by refill, the time for one token, gives fractions: 90 seconds at 60 seconds a
    // token adds 1.5, capped at burst.
    b.tokens = std::min<double>(l.burst, b.tokens + std::chrono::duration<double>(now - b.at) / l.refill);
  }
  b.at = now;
  return b;
}

bool RateLimiter::take(Limited kind, const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Bucket& b = bucket(kind, address, now);
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

bool RateLimiter::allows(Limited kind, const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  return bucket(kind, address, now).tokens >= 1;
}

// Rounds up and gives at least 1: a refill of 1.5 seconds answers 2.
int RateLimiter::retryAfterSeconds(Limited kind) const {
  return std::max(1, static_cast<int>(std::ceil(std::chrono::duration<double>(limit(kind).refill).count())));
}

}  // namespace oblar::devserver
