#include "devserver/devserver.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "devserver/http_util.hpp"
#include "devserver/router.hpp"
#include "devserver/schema.hpp"
#include "devserver/seed.hpp"
#include "devserver/service.hpp"

namespace oblar::devserver {

namespace {

constexpr time_t kKeepAliveSeconds = 1;

const char* reason(int status) {
  switch (status) {
    case 404:
      return "no such route";
    case 413:
      return "the body is too large";
    case 400:
      return "bad request";
    default:
      return "the request failed";
  }
}

}  // namespace

struct DevServer::Impl {
  explicit Impl(DevServerOptions options) : service(std::move(options)) {
    bool created = prepareSchema(service.db);
    SeedMode seed = service.options.seed;
    if (seed == SeedMode::Always || (seed == SeedMode::WhenNew && created)) seedCatalogue(service.db);
    configure();
  }

  void configure() {
    server.set_payload_max_length(std::max(service.options.maxBodyBytes, service.options.maxItemFileBytes));
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    // Headers and body go out as separate writes; without this each answer waits for an ACK.
    server.set_tcp_nodelay(true);
    // Answers that a route did not fill (unknown routes, oversized bodies) get a JSON error.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (res.body.empty()) sendError(res, res.status, reason(res.status));
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
      sendError(res, 500, "internal error");
    });
    if (auto log = service.options.log) {
      server.set_logger([log](const httplib::Request& req, const httplib::Response& res) {
        log(fmt::format("{} {} {}", req.method, req.path, res.status));
      });
    }
    Router router(server, service);
    addAccountRoutes(router);
    addProfileRoutes(router);
    addFriendRoutes(router);
    addItemRoutes(router);
    addWorldRoutes(router);
    addAiRoutes(router);
    addItemFileRoutes(router);
  }

  Service service;
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> finished{false};
  int port = 0;
};

DevServer::DevServer(DevServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

DevServer::~DevServer() { stop(); }

int DevServer::start() {
  if (impl_->thread.joinable()) return impl_->port;
  auto& o = impl_->service.options;
  auto& server = impl_->server;
  int port = o.port;
  if (port == 0) {
    port = server.bind_to_any_port(o.host);
  } else if (!server.bind_to_port(o.host, port)) {
    port = -1;
  }
  if (port < 0) throw std::runtime_error(fmt::format("cannot listen on {}:{}", o.host, o.port));
  impl_->port = port;
  impl_->finished = false;
  impl_->thread = std::thread([impl = impl_.get()] {
    impl->server.listen_after_bind();
    impl->finished = true;
  });
  // stop() only takes effect once the server runs, so wait for that here.
  while (!server.is_running() && !impl_->finished) std::this_thread::yield();
  if (impl_->finished && !server.is_running()) {
    impl_->thread.join();
    throw std::runtime_error("the server stopped at once");
  }
  return port;
}

void DevServer::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  impl_->thread.join();
}

int DevServer::port() const { return impl_->port; }

}  // namespace oblar::devserver
