#include "devserver/router.hpp"

#include "devserver/http_util.hpp"

namespace oblar::devserver {

void Router::get(const std::string& pattern, Handler handler) {
  server_.Get(pattern, guarded(std::move(handler)));
}

void Router::post(const std::string& pattern, Handler handler) {
  server_.Post(pattern, guarded(std::move(handler)));
}

void Router::patch(const std::string& pattern, Handler handler) {
  server_.Patch(pattern, guarded(std::move(handler)));
}

void Router::put(const std::string& pattern, Handler handler) {
  server_.Put(pattern, guarded(std::move(handler), service_.options.maxItemFileBytes));
}

// The server reads bodies up to the larger of the two caps; each route keeps its own.
httplib::Server::Handler Router::guarded(Handler handler, std::size_t maxBody) {
  if (maxBody == 0) maxBody = service_.options.maxBodyBytes;
  return [&service = service_, handler = std::move(handler), maxBody](const httplib::Request& req,
                                                                      httplib::Response& res) {
    if (req.body.size() > maxBody) return sendError(res, 413, "the body is too large");
    std::lock_guard lock(service.mutex);
    try {
      handler(req, res);
    } catch (const HttpError& e) {
      sendError(res, e.status, e.what());
    } catch (const std::exception& e) {
      if (service.options.log)
        service.options.log("internal error on " + req.method + " " + req.path + ": " + e.what());
      sendError(res, 500, "internal error");
    }
  };
}

}  // namespace oblar::devserver
