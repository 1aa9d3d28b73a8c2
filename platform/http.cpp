/*
 * Turns a caller's web request into one for the transport and hands its answer back at most once.
 * The get, put, post and patch calls fill an HttpRequest and pass it to send, which checks the
 * headers, attaches the identity when the target is the API origin, logs a redacted line and calls
 * start. The caller's handle and the pending request share one State, so deliver sees a cancel and
 * drops the answer. The redaction helpers build new text and leave the request as it was.
 */
#include "platform/http.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "platform/json.hpp"
#include "platform/script.hpp"

namespace oblar {

namespace {

constexpr std::string_view kMask = "***";

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char may hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Names whose values never appear in a log.
bool isSecretName(std::string_view name) {
  // Matches parts of names in any case, so "X-Api-Key" is masked, and so is "monkey".
  const std::string n = lower(name);
  for (std::string_view word : {"password", "token", "key", "secret", "authorization"}) {
    if (n.find(word) != std::string::npos) return true;
  }
  return false;
}

// A query name with its %XX escapes decoded.
std::string unescaped(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits are checked first because std::stoi throws on text that is no number. An
    // incomplete escape such as "%4" is kept as it stands, while "%41" becomes "A".
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A line break in a value would end the header early and let the rest pass as another header.
bool fitsHeader(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// A header name: visible characters other than ":".
bool isHeaderName(std::string_view s) {
  // Bytes above 127 are refused whether char is signed or not: they are either negative or not
  // below 127.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c < 127 && c != ':'; });
}

Value redactValue(const Value& v) {
  if (auto m = v.asMap()) {
    auto out = std::make_shared<ValueMap>();
    // A secret name masks its whole value, even a map or list; other values are searched further
    // down.
    for (const auto& [k, item] : m->fields) out->set(k, isSecretName(k) ? Value(kMask) : redactValue(item));
    return Value(std::move(out));
  }
  if (auto l = v.asList()) {
    std::vector<Value> items;
    for (const auto& item : l->items) items.push_back(redactValue(item));
    return Value::list(std::move(items));
  }
  return v;
}

// Masks secret values pair by pair and keeps order and spelling: "?a=1&api%5Fkey=9" becomes
// "?a=1&api%5Fkey=***". The name is decoded only for the test, so an escaped letter doesn't hide
// it. A pair without "=" is copied unchanged.
std::string redactQuery(std::string_view url) {
  auto q = url.find('?');
  if (q == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, q + 1));
  std::string_view rest = url.substr(q + 1);
  bool first = true;
  while (true) {
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    auto eq = pair.find('=');
    if (!first) out += '&';
    first = false;
    if (eq != std::string_view::npos && isSecretName(unescaped(pair.substr(0, eq)))) {
      out.append(pair.substr(0, eq + 1)).append(kMask);
    } else {
      out.append(pair);
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return out;
}

// The URL with its user info, secret query values and fragment masked.
std::string redactUrl(std::string_view url) {
  std::string fragment;
  // The fragment is cut off first, so that a "?" or "@" inside it isn't taken for a query or user
  // info.
  if (auto hash = url.find('#'); hash != std::string_view::npos) {
    fragment = "#" + std::string(kMask);
    url = url.substr(0, hash);
  }
  std::string out = redactQuery(url);
  if (auto scheme = out.find("://"); scheme != std::string::npos) {
    auto start = scheme + 3;
    auto at = out.find('@', start);
    if (at != std::string::npos && at < out.find_first_of("/?", start)) {
      out.replace(start, at - start, kMask);
    }
  }
  return out + fragment;
}

// Shows a body only when it decodes as JSON, since masking goes by field names; raw bytes and
// undecodable text are logged as a size.
std::string redactBody(const HttpRequest& r) {
  if (r.body.empty()) return {};
  if (r.bodyKind == HttpBodyKind::Bytes) return fmt::format("<{} bytes>", r.body.size());
  auto decoded = JsonCodec::decode(r.body);
  if (decoded.error) return fmt::format("<{} bytes>", r.body.size());
  return JsonCodec::encode(redactValue(decoded.value));
}

}  // namespace

std::string_view methodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Patch: return "PATCH";
    case HttpMethod::Put: return "PUT";
  }
  return "GET";
}

HttpResponse HttpResponse::make(int status, std::string_view body) {
  HttpResponse r;
  r.status = status;
  r.body.assign(body.begin(), body.end());
  return r;
}

// When a header occurs more than once, the first one received wins.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [n, value] : headers) {
    if (lower(n) == lower(name)) return value;
  }
  return std::nullopt;
}

// Leaves status at 0, by which callers tell a missing answer from an HTTP error.
HttpResponse HttpResponse::failure(std::string error) {
  HttpResponse r;
  r.error = std::move(error);
  return r;
}

HttpHeaders wireHeaders(const HttpRequest& request) {
  HttpHeaders out = request.headers;
  if (request.identity) {
    out.emplace_back(kUserIdHeader, request.identity->userId);
    out.emplace_back(kTokenHeader, request.identity->token);
  }
  return out;
}

std::string redactedLogLine(const HttpRequest& request) {
  std::string line = std::string(methodName(request.method)) + " " + redactUrl(request.url);
  std::string body = redactBody(request);
  if (!body.empty()) line += " " + body;
  // Uses the wire headers, so attached identity headers are listed too; the token's value is
  // masked because its header name contains "token".
  const HttpHeaders headers = wireHeaders(request);
  if (!headers.empty()) {
    line += " [";
    for (std::size_t i = 0; i < headers.size(); ++i) {
      const auto& [name, value] = headers[i];
      line += (i ? ", " : "") + name + ": " + (isSecretName(name) ? std::string(kMask) : value);
    }
    line += "]";
  }
  if (request.privileged) line += " (privileged)";
  return line;
}

std::string urlOrigin(std::string_view url) {
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return {};
  auto end = url.find_first_of("/?#", scheme + 3);
  return lower(url.substr(0, end));
}

bool carriesSecretsSafely(std::string_view origin) {
  if (origin.starts_with("https://")) return true;
  for (std::string_view local : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    if (origin == local || (origin.starts_with(local) && origin[local.size()] == ':')) return true;
  }
  return false;
}

// Only sets the shared flag; the transport isn't told here, and an answer that still arrives is
// dropped by deliver.
void RequestHandle::cancel() {
  if (state_) state_->cancelled = true;
}

RequestHandle RequestGroup::add(const RequestHandle& handle) {
  // Drops finished and cancelled handles on each add, so a long-lived group doesn't grow with
  // every request made.
  std::erase_if(handles_, [](const RequestHandle& h) { return !h.isActive(); });
  handles_.push_back(handle);
  return handle;
}

void RequestGroup::cancelAll() {
  for (auto& h : handles_) h.cancel();
  handles_.clear();
}

std::size_t RequestGroup::active() const {
  return static_cast<std::size_t>(std::count_if(handles_.begin(), handles_.end(),
                                                [](const RequestHandle& h) { return h.isActive(); }));
}

RequestHandle HttpClient::get(std::string url, HttpCallback callback) {
  HttpRequest r;
  r.url = std::move(url);
  return send(std::move(r), std::move(callback));
}

RequestHandle HttpClient::get(std::string url, HttpHeaders headers, HttpCallback callback) {
  HttpRequest r;
  r.url = std::move(url);
  r.headers = std::move(headers);
  return send(std::move(r), std::move(callback));
}

RequestHandle HttpClient::put(std::string url, HttpHeaders headers, const ByteData& body, HttpCallback callback) {
  HttpRequest r;
  r.method = HttpMethod::Put;
  r.url = std::move(url);
  r.headers = std::move(headers);
  r.body.assign(body.begin(), body.end());
  // Marks the body as raw, so the log shows its size and not its content.
  r.bodyKind = HttpBodyKind::Bytes;
  return send(std::move(r), std::move(callback));
}

RequestHandle HttpClient::post(std::string url, HttpHeaders headers, const Value& body, HttpCallback callback) {
  HttpRequest r;
  r.method = HttpMethod::Post;
  r.url = std::move(url);
  r.headers = std::move(headers);
  setBody(r, body);
  return send(std::move(r), std::move(callback));
}

// The SystemAccess argument is not read; it selects the privileged overload.
RequestHandle HttpClient::post(const SystemAccess&, std::string url, HttpHeaders headers, HttpBody body,
                               HttpCallback callback) {
  return privileged(HttpMethod::Post, std::move(url), std::move(headers), std::move(body), std::move(callback));
}

RequestHandle HttpClient::patch(const SystemAccess&, std::string url, HttpHeaders headers, HttpBody body,
                                HttpCallback callback) {
  return privileged(HttpMethod::Patch, std::move(url), std::move(headers), std::move(body), std::move(callback));
}

RequestHandle HttpClient::privileged(HttpMethod method, std::string url, HttpHeaders headers, HttpBody body,
                                     HttpCallback callback) {
  HttpRequest r;
  r.method = method;
  r.url = std::move(url);
  r.headers = std::move(headers);
  r.privileged = true;
  setBody(r, std::move(body));
  return send(std::move(r), std::move(callback));
}

void HttpClient::setBody(HttpRequest& request, HttpBody body) {
  if (auto* text = std::get_if<std::string>(&body)) {
    request.body = std::move(*text);
    request.bodyKind = HttpBodyKind::JsonText;
  } else {
    request.body = JsonCodec::encode(std::get<Value>(body));
    request.bodyKind = HttpBodyKind::Record;
  }
}

RequestHandle HttpClient::send(HttpRequest request, HttpCallback callback) {
  // Runs before anything is logged or started, so a refused header leaves no trace of a request.
  for (const auto& [name, value] : request.headers) {
    if (!isHeaderName(name) || !fitsHeader(value)) throw ScriptError("invalid HTTP header: " + name);
  }
  const std::string origin = urlOrigin(request.url);
  // Both sides go through urlOrigin, so letter case or a path in the configured origin doesn't
  // matter. Without a match the request still goes out, only without identity.
  const bool toApi = !origin.empty() && origin == urlOrigin(apiOrigin_) && carriesSecretsSafely(origin);
  if (toApi && identity_ && fitsHeader(identity_->userId) && fitsHeader(identity_->token)) {
    request.identity = identity_;
  }
  // Calls a copy, so a log function that replaces itself through setLog isn't destroyed while it
  // runs.
  if (auto log = log_) log(redactedLogLine(request));
  auto state = std::make_shared<RequestHandle::State>();
  RequestHandle handle(state);
  start({std::move(request), std::move(state), std::move(callback)});
  return handle;
}

void HttpClient::deliver(Pending& pending, const HttpResponse& response) {
  if (pending.state->cancelled || pending.state->done) return;
  // Set before the callback runs, so the handle is already inactive inside it and a callback that
  // throws isn't called again.
  pending.state->done = true;
  auto callback = std::move(pending.callback);
  if (callback) callback(response);
}

void HttpClient::deliverAll(std::vector<std::pair<Pending, HttpResponse>> finished) {
  std::exception_ptr first;
  for (auto& [pending, response] : finished) {
    try {
      deliver(pending, response);
    } catch (...) {
      // Keeps the first failure only; later ones are dropped so the remaining answers still get
      // delivered.
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void OfflineHttpClient::poll() {
  std::vector<std::pair<Pending, HttpResponse>> finished;
  for (auto& p : queue_) finished.emplace_back(std::move(p), HttpResponse::failure("no web client"));
  // The queue is emptied before delivery, so a request started by a callback waits for the next
  // poll and doesn't disturb this loop.
  queue_.clear();
  deliverAll(std::move(finished));
}

}  // namespace oblar
