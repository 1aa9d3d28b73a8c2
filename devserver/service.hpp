// What every route shares: the options, the database and the per-address limits. The
// database takes care of its own threads (sqlite_db.hpp).
#pragma once

#include <string>
#include <string_view>

#include "devserver/crypto.hpp"
#include "devserver/devserver.hpp"
#include "devserver/rate_limits.hpp"
#include "devserver/sqlite_db.hpp"

namespace oblar::devserver {

struct Service {
  explicit Service(DevServerOptions opts)
      : options(std::move(opts)), db(options.dbPath), limiter(options.rateLimits) {}
  DevServerOptions options;
  SqliteDb db;
  RateLimiter limiter;

  // The password hashes of the routes (crypto.hpp). They run on the slow-work pool (the
  // routes are marked slow in DevServer), so they never take a worker of the other requests.
  std::string hashPassword(std::string_view password) const {
    if (options.beforePasswordHash) options.beforePasswordHash();
    return devserver::hashPassword(password);
  }
  bool passwordMatches(std::string_view password, std::string_view stored) const {
    if (options.beforePasswordHash) options.beforePasswordHash();
    return devserver::passwordMatches(password, stored);
  }
};

}  // namespace oblar::devserver
