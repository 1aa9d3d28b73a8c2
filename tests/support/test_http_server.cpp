/*
 * Serves canned replies on a background thread while the test thread drives the client. A GET,
 * POST or PATCH goes through Impl::handle, which records it, looks for a route and replies. The
 * mutex guards the record and the stopping flag, which the two sides share. Destruction must
 * release held requests before it joins the thread.
 */
#include "tests/support/test_http_server.hpp"

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/curl_http.hpp"

namespace oblar::testing {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string TestHttpSeen::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

struct TestHttpServer::Impl {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  std::condition_variable released;
  bool stopping = false;
  std::vector<TestHttpSeen> seen;
  std::vector<TestHttpRoute> routes;

  void handle(const httplib::Request& req, httplib::Response& res) {
    TestHttpSeen s{req.method, req.path, req.body, {}};
    for (const auto& [k, v] : req.headers) s.headers[lower(k)] = v;
    const TestHttpRoute* route = nullptr;
    {
      std::unique_lock lock(mutex);
      seen.push_back(std::move(s));
      for (const auto& r : routes) {
        // There is no break, so the last of several routes with the same method and path wins.
        if (r.method == req.method && r.path == req.path) route = &r;
      }
      // Waiting gives up the mutex, so seen() and other requests go on meanwhile. After ten
      // seconds the reply goes out even if the server has not stopped.
      if (route && route->hold) released.wait_for(lock, std::chrono::seconds(10), [this] { return stopping; });
    }
    if (!route) {
      res.status = 404;
      return;
    }
    res.status = route->status;
    res.set_content(route->body, "application/json");
  }
};

TestHttpServer::TestHttpServer(std::vector<TestHttpRoute> routes) : impl_(std::make_unique<Impl>()) {
  // The table is filled before the thread starts and stays unchanged, so handle can use its route
  // pointer after unlocking.
  impl_->routes = std::move(routes);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
  impl_->server.Get(".*", handler);
  impl_->server.Post(".*", handler);
  impl_->server.Patch(".*", handler);
  const int port = impl_->server.bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("test server could not bind");
  origin_ = "http://127.0.0.1:" + std::to_string(port);
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::yield();
}

TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard lock(impl_->mutex);
    // Set under the mutex so that a request about to wait cannot miss the wake-up.
    impl_->stopping = true;
  }
  impl_->released.notify_all();
  impl_->server.stop();
  impl_->thread.join();
}

std::vector<TestHttpSeen> TestHttpServer::seen() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->seen;
}

bool pumpUntil(CurlHttpClient& http, const std::function<void()>& frame, const std::function<bool()>& done,
               int rounds) {
  for (int i = 0; i < rounds && !done(); ++i) {
    // A second check follows the frame, so a result that it delivered skips the wait.
    frame();
    if (done()) break;
    http.waitForActivity(25);
  }
  return done();
}

}  // namespace oblar::testing
