/*
 * Turns request bodies, query strings and headers into checked values, and values into JSON
 * answers. The readers report bad input by throwing through fail, so a route gets either a usable
 * value or no return at all, and absence comes back as nullopt or a fallback. All JSON text passes
 * through dumpJson, and error answers reuse sendJson. The functions share no mutable state and
 * need no order of calls.
 */
#include "devserver/http_util.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>

namespace oblar::devserver {

namespace {

// Bytes that are not valid UTF-8 become the replacement character; the default handler would
// throw, and texts echoed from a request can hold such bytes.
std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The pointer leads into body, so it holds only while body lives unchanged. JSON null counts as
// absent for the readers built on this.
const json* field(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return nullptr;
  return &*it;
}

[[noreturn]] void wrongType(const char* key, const char* type) {
  fail(400, fmt::format("{} should be {}", key, type));
}

}  // namespace

void fail(int status, const std::string& message) { throw HttpError(status, message); }

void failTooMany(const std::string& message, int retryAfterSeconds) {
  throw HttpError(429, message, retryAfterSeconds);
}

void sendJson(httplib::Response& res, const json& body, int status) {
  res.status = status;
  // Headers are a multimap, so a type set earlier is dropped first to leave a single Content-Type.
  res.headers.erase("Content-Type");
  res.set_content(dumpJson(body), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
  sendJson(res, {{"error", {{"status", status}, {"message", message}}}}, status);
}

json jsonBody(const httplib::Request& req, bool emptyIsRecord) {
  if (req.body.empty() && emptyIsRecord) return json::object();
  // An empty body skips the type check and, when not allowed, fails in the parser below: 400, not
  // 415.
  if (!req.body.empty() && !isJsonType(req.get_header_value("Content-Type")))
    fail(415, "the body should be sent as application/json");
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded()) fail(400, "the body is not valid JSON");
  if (!body.is_object()) fail(400, "the body should be a JSON record");
  return body;
}

void onlyKeys(const json& body, std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : body.items()) {
    bool ok = false;
    for (auto k : known) ok = ok || key == k;
    // The key is dumped as JSON, so quotes and control characters in it arrive escaped in the
    // message.
    if (!ok) fail(400, fmt::format("unknown field {}", dumpJson(json(key))));
  }
}

std::optional<std::string> textField(const json& body, const char* key) {
  const json* v = field(body, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(key, "a text");
  return v->get<std::string>();
}

// An empty text passes; absent and null are what count as missing.
std::string requiredText(const json& body, const char* key) {
  auto v = textField(body, key);
  if (!v) fail(400, fmt::format("{} is required", key));
  return *v;
}

std::optional<bool> boolField(const json& body, const char* key) {
  const json* v = field(body, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrongType(key, "a boolean");
  return v->get<bool>();
}

std::optional<double> numberField(const json& body, const char* key) {
  const json* v = field(body, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) wrongType(key, "a number");
  return v->get<double>();
}

std::optional<std::string> queryValue(const httplib::Request& req, const char* key) {
  auto n = req.get_param_value_count(key);
  if (n == 0) return std::nullopt;
  if (n > 1) fail(400, fmt::format("{} is given more than once", key));
  return req.get_param_value(key);
}

std::vector<std::string> queryValues(const httplib::Request& req, const char* key) {
  std::vector<std::string> out;
  auto n = req.get_param_value_count(key);
  for (std::size_t i = 0; i < n; ++i) out.push_back(req.get_param_value(key, i));
  return out;
}

std::int64_t queryInteger(const httplib::Request& req, const char* key, std::int64_t fallback,
                          std::int64_t low, std::int64_t high) {
  auto text = queryValue(req, key);
  if (!text) return fallback;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars stops at the first character it can't use, so the end check refuses "12x"; an empty
  // text, a leading "+" or space and an overflow come back in ec. The fallback above is returned
  // without a range check.
  if (ec != std::errc() || end != text->data() + text->size() || value < low || value > high) {
    fail(400, fmt::format("{} should be a whole number from {} to {}", key, low, high));
  }
  return value;
}

std::optional<std::string> searchText(std::string text) {
  for (char& c : text) {
    if (c == '+') c = ' ';
  }
  // "+world+99+" is " world 99 " by now: first is 1, last is 8, and the 8 characters between them
  // give "world 99".
  auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool isJsonType(std::string_view type) {
  auto end = type.find(';');
  std::string_view media = type.substr(0, end);
  while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.remove_suffix(1);
  while (!media.empty() && (media.front() == ' ' || media.front() == '\t')) media.remove_prefix(1);
  constexpr std::string_view kJson = "application/json";
  // Sizes are compared first, so "application/jsonp" fails and equal can't run past kJson. Only
  // the request's side is lowered, as kJson is already in lower case.
  return media.size() == kJson.size() &&
         std::equal(media.begin(), media.end(), kJson.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

namespace {

bool isLoopback(std::string_view address) {
  return address.starts_with("127.") || address == "::1" || address == "localhost";
}

bool isIpLiteral(std::string_view host) {
  if (host.empty()) return false;
  // IPv6 addresses count only in brackets, as a Host header writes them; callers therefore pass
  // the host before its brackets are removed.
  if (host.front() == '[') return host.back() == ']';
  return std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool hostMatches(std::string_view header, std::string_view listenHost, int port) {
  std::string host = lower(header), listen = lower(listenHost);
  std::string portText;
  auto close = host.rfind(']');
  auto colon = host.rfind(':');
  // A colon before the closing bracket belongs to an IPv6 address. "[::1]:8080" splits into
  // "[::1]" and "8080", while "[::1]" stays whole with no port.
  if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
    portText = host.substr(colon + 1);
    host.resize(colon);
  }
  // Without a port the header means HTTP's default, 80.
  if (portText.empty() ? port != 80 : portText != std::to_string(port)) return false;
  std::string bare = host.size() > 1 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
  if (listen == "0.0.0.0" || listen == "::") return bare == "localhost" || isIpLiteral(host);
  // A listen host that is a name other than localhost fails here even when the header repeats it.
  if (bare == listen) return isIpLiteral(host) || bare == "localhost";
  return bare == "localhost" && isLoopback(listen);
}

std::string isoNow() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  // gmtime_r fills the caller's own struct, where gmtime would share one between threads.
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

std::string jsonArrayText(const std::vector<std::string>& values) { return dumpJson(json(values)); }

}  // namespace oblar::devserver
