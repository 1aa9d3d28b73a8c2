// Registers the routes and runs them: a handler's writes are kept only when it succeeds and
// its answer waits until they are durable; whatever it raises becomes a JSON error answer.
#pragma once

#include <httplib.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "devserver/service.hpp"

namespace oblar::devserver {

class Router {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit Router(Service& service) : service_(service) {}
  Service& service() { return service_; }

  // Patterns are regular expressions over the whole path; req.matches holds their groups.
  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);
  void patch(const std::string& pattern, Handler handler);
  // PUT routes also take file bodies (another type than JSON), up to maxUploadBytes.
  void put(const std::string& pattern, Handler handler);

  // Runs the route of the request's method and path; 404 when there is none.
  void handle(httplib::Request& req, httplib::Response& res);

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
  };
  void add(const char* method, const std::string& pattern, Handler handler);
  void run(const Route& route, const httplib::Request& req, httplib::Response& res);

  Service& service_;
  std::vector<Route> routes_;
};

// The routes of each area, in routes_*.cpp.
void addAccountRoutes(Router& router);
void addProfileRoutes(Router& router);
void addFriendRoutes(Router& router);
void addItemRoutes(Router& router);
void addItemFileRoutes(Router& router);
void addWorldRoutes(Router& router);
void addAiRoutes(Router& router);

}  // namespace oblar::devserver
