// An event-driven HTTP/1.1 server: a connection holds no thread while it is idle or slow,
// only a socket and a small buffer. A few I/O threads read and write every connection; whole
// requests go to a bounded pool of workers. Requests are answered in order, one at a time a
// connection.
//
// Limits: a deadline on the idle wait, the whole header and the whole body; the header's size
// and field count (431); the body's size whatever its transfer encoding (413); connections in
// all and per client address; requests waiting for a worker (503 with Retry-After), slow ones
// on workers of their own. Stopping
// lets running requests finish until the shutdown deadline, then cuts them off.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace oblar::devserver {

struct HttpServerLimits {
  std::size_t maxHeaderBytes = 16 * 1024;  // request line and header fields together
  std::size_t maxHeaderFields = 64;
  std::size_t maxConnections = 4096;
  std::size_t maxConnectionsPerAddress = 512;
  std::size_t workers = 0;  // 0: twice the cores, at least 4
  std::size_t ioThreads = 2;
  std::size_t maxQueued = 1024;  // requests waiting for a worker
  // Slow requests (admitted as slow: a password hash, a generated image) have workers of their
  // own, so a flood of them leaves the others' workers and cores free.
  std::size_t slowWorkers = 0;  // 0: half the cores, at least 1
  std::size_t maxSlowQueued = 256;
  std::chrono::milliseconds idle{30'000};    // between requests of a connection
  std::chrono::milliseconds header{10'000};  // from its first byte to its end
  std::chrono::milliseconds body{30'000};
  std::chrono::milliseconds write{30'000};
  std::chrono::milliseconds shutdown{5'000};
};

// The verdict on a request whose header has arrived: the largest body it may send and whether
// it is slow work, or an error answer (status and message) given without reading the body.
struct Admission {
  std::size_t maxBody = 0;
  int status = 0;
  std::string message;
  bool slow = false;
};

struct HttpHandlers {
  // On an I/O thread, with the method, path, query and headers filled in (no body).
  std::function<Admission(const httplib::Request&)> admit;
  // On a worker, with the body.
  std::function<void(httplib::Request&, httplib::Response&)> handle;
  // Once a request is answered.
  std::function<void(const httplib::Request&, int status)> log;
  // When stopping reaches its deadline with requests still running.
  std::function<void()> cutOff;
};

class HttpServer {
 public:
  HttpServer(HttpServerLimits limits, HttpHandlers handlers);
  ~HttpServer();  // stops
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds (port 0: any free one), starts the threads and gives the port; throws on failure.
  int listen(const std::string& host, int port);
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace oblar::devserver
