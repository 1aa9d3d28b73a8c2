/*
 * Puts the database, the routes and the HTTP server together and controls when they run. The
 * constructor of Impl prepares and perhaps seeds the database, then registers the routes; nothing
 * listens until start. For each request the server calls admit on the header alone, then
 * router.handle on a worker thread. Each start makes a fresh HttpServer and stop discards it, so
 * no server state carries over to the next start.
 */
#include "devserver/devserver.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "devserver/http_server.hpp"
#include "devserver/http_util.hpp"
#include "devserver/router.hpp"
#include "devserver/schema.hpp"
#include "devserver/seed.hpp"
#include "devserver/service.hpp"

namespace oblar::devserver {

namespace {

bool hasBody(const httplib::Request& req) {
  if (req.has_header("Transfer-Encoding")) return true;
  auto length = req.get_header_value("Content-Length");
  // A length of zeros only, such as "0", counts as no body, so such a POST needs no content type.
  return !length.empty() && length.find_first_not_of('0') != std::string::npos;
}

// The routes that hash a password or draw an image: they run on the slow-work pool.
bool isSlowWork(const httplib::Request& req) {
  return req.method == "POST" && (req.path == "/users" || req.path == "/login" || req.path == "/ai/imagegenerations");
}

}  // namespace

struct DevServer::Impl {
  explicit Impl(DevServerOptions options) : service(std::move(options)), router(service) {
    service.db.observePlans(service.options.queryPlans);
    bool created = prepareSchema(service.db);
    SeedMode seed = service.options.seed;
    if (seed == SeedMode::Always || (seed == SeedMode::WhenNew && created)) seedCatalogue(service.db);
    addAccountRoutes(router);
    addLoginRoutes(router);
    addProfileRoutes(router);
    addFriendRoutes(router);
    addItemRoutes(router);
    addWorldRoutes(router);
    addAiRoutes(router);
    addItemFileRoutes(router);
  }

  // On the header alone: the Host, the body's type and its limit, slow work.
  Admission admit(const httplib::Request& req) const {
    Admission a = admitBody(req);
    a.slow = a.status == 0 && isSlowWork(req);
    return a;
  }

  Admission admitBody(const httplib::Request& req) const {
    const auto& o = service.options;
    if (!req.has_header("Host")) return {0, 400, "the request needs a Host header"};
    if (!hostMatches(req.get_header_value("Host"), o.host, req.local_port))
      return {0, 421, "this service answers only requests for " + o.host + ":" + std::to_string(req.local_port)};
    if (!hasBody(req)) return {0, 0, ""};
    bool json = isJsonType(req.get_header_value("Content-Type"));
    // The type is tested before the method, so a PUT with a JSON body falls under maxBodyBytes,
    // not maxUploadBytes.
    if (json) return {o.maxBodyBytes, 0, ""};
    if (req.method == "PUT") return {o.maxUploadBytes, 0, ""};
    return {0, 415, "the body should be sent as application/json"};
  }

  HttpHandlers handlers() {
    HttpHandlers h;
    h.admit = [this](const httplib::Request& req) { return admit(req); };
    h.handle = [this](httplib::Request& req, httplib::Response& res) { router.handle(req, res); };
    if (auto log = service.options.log) {
      h.log = [log](const httplib::Request& req, int status) {
        log(fmt::format("{} {} {}", req.method.empty() ? "-" : req.method, req.path.empty() ? "-" : req.path,
                        status));
      };
    }
    // The server calls this when requests outlast the shutdown deadline.
    h.cutOff = [this] { service.db.interrupt(); };
    return h;
  }

  // The router is built from service, and the server's handlers use both, so the order matters:
  // server is destroyed first.
  Service service;
  Router router;
  std::unique_ptr<HttpServer> server;
  int port = 0;
};

DevServer::DevServer(DevServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

DevServer::~DevServer() { stop(); }

int DevServer::start() {
  if (impl_->server) return impl_->port;
  auto& o = impl_->service.options;
  auto server = std::make_unique<HttpServer>(o.http, impl_->handlers());
  // The server stays in a local until listen succeeds. If listen throws, startServing is undone
  // and impl_->server stays empty, so a later start tries again.
  impl_->service.db.startServing();
  try {
    impl_->port = server->listen(o.host, o.port);
  } catch (...) {
    impl_->service.db.stopServing();
    throw;
  }
  impl_->server = std::move(server);
  return impl_->port;
}

void DevServer::stop() {
  if (!impl_->server) return;
  // The server goes first: its stop joins the worker threads, so no handler is still using the
  // database when stopServing runs.
  impl_->server->stop();
  impl_->server.reset();
  impl_->service.db.stopServing();
}

int DevServer::port() const { return impl_->port; }

}  // namespace oblar::devserver
