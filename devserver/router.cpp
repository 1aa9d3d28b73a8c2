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

httplib::Server::Handler Router::guarded(Handler handler) {
  return [&service = service_, handler = std::move(handler)](const httplib::Request& req,
                                                             httplib::Response& res) {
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
