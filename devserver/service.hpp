// What every route shares: the options, the database and the per-address limits. The
// database takes care of its own threads (sqlite_db.hpp).
#pragma once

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
};

}  // namespace oblar::devserver
