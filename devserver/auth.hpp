// Who makes a request: the user ID and token headers that sign-up hands out.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>

#include "devserver/service.hpp"

namespace oblar::devserver {

inline constexpr const char* kUserIdHeader = "X-Oblar-User-Id";
inline constexpr const char* kTokenHeader = "X-Oblar-Token";

struct Caller {
  std::string id;
  std::string username;
};

// The caller, or nullopt when the request carries neither header; 401 when it carries
// them and they do not match an account, 429 once its address sent too many such.
std::optional<Caller> optionalCaller(Service& service, const httplib::Request& req);
// The caller's ID, if any.
inline std::optional<std::string> idOf(const std::optional<Caller>& caller) {
  return caller ? std::optional(caller->id) : std::nullopt;
}

// As above, but 401 without identity too.
Caller requireCaller(Service& service, const httplib::Request& req);

// A new token for userId, stored hashed; gives the token itself.
std::string issueToken(Service& service, const std::string& userId);

}  // namespace oblar::devserver
