// What every route shares: the options and the database, used under one lock.
#pragma once

#include <mutex>

#include "devserver/devserver.hpp"
#include "devserver/sqlite_db.hpp"

namespace oblar::devserver {

struct Service {
  explicit Service(DevServerOptions opts) : options(std::move(opts)), db(options.dbPath) {}
  DevServerOptions options;
  SqliteDb db;
  std::mutex mutex;
};

}  // namespace oblar::devserver
