// Registers the routes: each handler runs under the service lock, and whatever it raises
// becomes a JSON error answer.
#pragma once

#include <httplib.h>

#include <functional>
#include <string>

#include "devserver/service.hpp"

namespace oblar::devserver {

class Router {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  Router(httplib::Server& server, Service& service) : server_(server), service_(service) {}
  Service& service() { return service_; }

  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);
  void patch(const std::string& pattern, Handler handler);
  // Bodies up to the item-file cap (the others take up to the JSON body cap).
  void put(const std::string& pattern, Handler handler);

 private:
  httplib::Server::Handler guarded(Handler handler, std::size_t maxBody = 0);
  httplib::Server& server_;
  Service& service_;
};

// The routes of each area, in routes_*.cpp.
void addAccountRoutes(Router& router);
void addProfileRoutes(Router& router);
void addFriendRoutes(Router& router);
void addItemRoutes(Router& router);
void addWorldRoutes(Router& router);
void addAiRoutes(Router& router);
void addItemFileRoutes(Router& router);

}  // namespace oblar::devserver
