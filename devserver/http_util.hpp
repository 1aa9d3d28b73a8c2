// Request reading and JSON answers shared by the routes. Bad input raises HttpError, which
// the router turns into a JSON error answer.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace oblar::devserver {

using nlohmann::json;

struct HttpError : std::runtime_error {
  HttpError(int status, const std::string& message, int retryAfter = 0)
      : std::runtime_error(message), status(status), retryAfterSeconds(retryAfter) {}
  int status;
  int retryAfterSeconds;  // sent as Retry-After when not 0
};

[[noreturn]] void fail(int status, const std::string& message);
// 429 with Retry-After.
[[noreturn]] void failTooMany(const std::string& message, int retryAfterSeconds);

void sendJson(httplib::Response& res, const json& body, int status = 200);
// {"error": {"status": <status>, "message": <message>}}
void sendError(httplib::Response& res, int status, const std::string& message);

// The body as a JSON record; 415 when a body is not sent as application/json, 400 when it is
// not a record. An empty body reads as {} when allowed.
json jsonBody(const httplib::Request& req, bool emptyIsRecord = false);
// 400 for a key of body not in known.
void onlyKeys(const json& body, std::initializer_list<std::string_view> known);

// Fields of a JSON record: absent or null gives nullopt, another type 400.
std::optional<std::string> textField(const json& body, const char* key);
std::string requiredText(const json& body, const char* key);
std::optional<bool> boolField(const json& body, const char* key);
std::optional<double> numberField(const json& body, const char* key);

// Query values: one at most (400 when repeated), or every value of the key.
std::optional<std::string> queryValue(const httplib::Request& req, const char* key);
std::vector<std::string> queryValues(const httplib::Request& req, const char* key);
// A whole number in [low, high], fallback when absent; 400 otherwise.
std::int64_t queryInteger(const httplib::Request& req, const char* key, std::int64_t fallback,
                          std::int64_t low, std::int64_t high);

// A search text: "+" reads as a space, outer spaces dropped; nullopt when nothing is left.
std::optional<std::string> searchText(std::string text);

// Whether a Content-Type value names JSON: "application/json", parameters allowed.
bool isJsonType(std::string_view contentType);

// Whether a Host header names the address the service listens on (and its port): that
// address itself, "localhost" for a loopback one, any IP address for a wildcard one. Names
// other than localhost never match, so a page that rebinds a name to this machine is refused.
bool hostMatches(std::string_view host, std::string_view listenHost, int port);

// The current UTC time as an ISO 8601 text, "2024-05-01T12:00:00Z".
std::string isoNow();

// A list as a JSON array text, to bind as one SQL parameter (read with json_each).
std::string jsonArrayText(const std::vector<std::string>& values);

}  // namespace oblar::devserver
