// The local web service of the platform: every endpoint of the web API over HTTP, with its
// data in one SQLite file. Start it in-process (tests) or from oblar-devserver (main.cpp).
//
//   DevServer server({.dbPath = "/tmp/x.db"});
//   int port = server.start();   // serving on 127.0.0.1:port on background threads
//   ...
//   server.stop();
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "devserver/http_server.hpp"
#include "devserver/sqlite_db.hpp"

namespace oblar::devserver {

enum class SeedMode {
  WhenNew,  // seed a database file that is created now
  Always,   // also add the missing seed entries to an existing database
  Never,
};

// A token bucket: burst requests at once, then one more every refill.
struct RateLimit {
  double burst;
  std::chrono::milliseconds refill;
};

// Per client address.
struct RateLimits {
  RateLimit signUp{10, std::chrono::minutes(1)};
  RateLimit usernameCheck{60, std::chrono::seconds(1)};
  RateLimit failedIdentity{20, std::chrono::seconds(6)};
  std::size_t maxAddresses = 65'536;  // addresses past it share one bucket
};

struct DevServerOptions {
  std::string dbPath;  // the database file; created when missing
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  SeedMode seed = SeedMode::WhenNew;
  std::size_t maxBodyBytes = 64 * 1024;     // a JSON body
  std::size_t maxUploadBytes = 4 << 20;     // a file body (an item file or thumbnail) of a PUT route
  std::size_t maxUsernameKeys = 10'000;     // stored keys of the username check; the oldest go
  HttpServerLimits http;
  RateLimits rateLimits;
  PlanObserver queryPlans;  // sees the plan of each statement (tests)
  std::function<void()> beforePasswordHash;  // runs before each password hash (tests)
  std::string minVersion = "0.0.1";  // the answer of GET /min-version
  // One line a request (method, path, status); never headers, bodies or query strings.
  std::function<void(const std::string&)> log;
};

class DevServer {
 public:
  // Opens (and if needed creates and seeds) the database; throws std::runtime_error on failure.
  explicit DevServer(DevServerOptions options);
  ~DevServer();  // stops
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Binds and serves on background threads; gives the port. Throws when it cannot bind.
  int start();
  // Stops serving: running requests finish (until the shutdown deadline), then the threads
  // are joined; nothing when not started.
  void stop();
  int port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace oblar::devserver
