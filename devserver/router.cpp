/*
 * Matches each request to a registered handler and turns the outcome into an answer. handle picks
 * the route, and run calls its handler, maps exceptions to status codes and then ends the database
 * request, telling it whether the handler succeeded. Handlers can therefore simply throw to refuse
 * a request and have their writes dropped.
 */
#include "devserver/router.hpp"

#include "devserver/http_util.hpp"

namespace oblar::devserver {

namespace {

constexpr const char* kStorageMessage =
    "the service cannot store data right now (its database is full, read-only or busy); nothing was "
    "changed, try again later";

}  // namespace

void Router::add(const char* method, const std::string& pattern, Handler handler) {
  // The pattern is compiled once here, so a malformed one throws at registration and not during a
  // request.
  routes_.push_back({method, std::regex(pattern), std::move(handler)});
}

void Router::get(const std::string& pattern, Handler handler) { add("GET", pattern, std::move(handler)); }
void Router::post(const std::string& pattern, Handler handler) { add("POST", pattern, std::move(handler)); }
void Router::patch(const std::string& pattern, Handler handler) { add("PATCH", pattern, std::move(handler)); }
void Router::put(const std::string& pattern, Handler handler) { add("PUT", pattern, std::move(handler)); }

void Router::handle(httplib::Request& req, httplib::Response& res) {
  // The first match in order of registration wins. A known path with another method matches
  // nothing and gets the 404 too.
  for (const auto& route : routes_) {
    if (route.method == req.method && std::regex_match(req.path, req.matches, route.pattern)) {
      return run(route, req, res);
    }
  }
  sendError(res, 404, "no such route");
}

void Router::run(const Route& route, const httplib::Request& req, httplib::Response& res) {
  auto& log = service_.options.log;
  // Stays false unless the handler returns normally, so any exception caught below makes
  // endRequest discard the writes.
  bool ok = false;
  try {
    route.handler(req, res);
    ok = true;
  } catch (const HttpError& e) {
    sendError(res, e.status, e.what());
    if (e.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(e.retryAfterSeconds));
  } catch (const DbError& e) {
    // The details go to the log alone; the client gets a general message.
    if (log) log("database error on " + req.method + " " + req.path + ": " + e.what());
    if (e.storageFailure()) {
      sendError(res, 503, kStorageMessage);
      res.set_header("Retry-After", "5");
    } else if (e.alreadyTaken()) {
      sendError(res, 409, "that name is already taken");
    } else {
      sendError(res, 500, "internal error");
    }
  } catch (const std::exception& e) {
    if (log) log("internal error on " + req.method + " " + req.path + ": " + e.what());
    sendError(res, 500, "internal error");
  }
  try {
    // Runs after failures as well as successes. If the commit fails, the 503 takes the place of
    // the answer the handler had prepared, so a client isn't told of success for writes that were
    // not kept.
    service_.db.endRequest(ok);
  } catch (const DbError& e) {
    if (log) log("commit failed on " + req.method + " " + req.path + ": " + e.what());
    sendError(res, 503, kStorageMessage);
    res.set_header("Retry-After", "5");
  }
}

}  // namespace oblar::devserver
