// The local web service of the platform: every endpoint of the web API over HTTP, with its
// data in one SQLite file. Start it in-process (tests) or from oblar-devserver (main.cpp).
//
//   DevServer server({.dbPath = "/tmp/x.db"});
//   int port = server.start();   // serving on 127.0.0.1:port on a background thread
//   ...
//   server.stop();
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace oblar::devserver {

enum class SeedMode {
  WhenNew,  // seed a database file that is created now
  Always,   // also add the missing seed entries to an existing database
  Never,
};

struct DevServerOptions {
  std::string dbPath;  // the database file; created when missing
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  SeedMode seed = SeedMode::WhenNew;
  std::size_t maxBodyBytes = 64 * 1024;
  // The cap of an item file or thumbnail upload.
  std::size_t maxItemFileBytes = 4 * 1024 * 1024;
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

  // Binds and serves on a background thread; gives the port. Throws when it cannot bind.
  int start();
  // Stops serving and joins the thread; nothing when not started.
  void stop();
  int port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace oblar::devserver
