// A small HTTP server on 127.0.0.1 for integration tests of the real web client: it answers
// from a fixed route table on a thread of its own and records every request it received.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace oblar {
class CurlHttpClient;
}

namespace oblar::testing {

struct TestHttpRoute {
  std::string method;  // "GET", "POST", "PATCH"
  std::string path;
  int status = 200;
  std::string body;
  // Keeps the request waiting until the server stops (for time-outs).
  bool hold = false;
};

struct TestHttpSeen {
  std::string method, path, body;
  std::map<std::string, std::string> headers;  // names in lower case

  std::string header(const std::string& lowerName) const;
};

class TestHttpServer {
 public:
  explicit TestHttpServer(std::vector<TestHttpRoute> routes);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // "http://127.0.0.1:<port>"
  const std::string& origin() const { return origin_; }
  std::vector<TestHttpSeen> seen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string origin_;
};

// Runs `frame` (which polls the client) until done() or the rounds run out, waiting on the
// client's sockets between rounds; gives done().
bool pumpUntil(CurlHttpClient& http, const std::function<void()>& frame, const std::function<bool()>& done,
               int rounds = 400);
}  // namespace oblar::testing
