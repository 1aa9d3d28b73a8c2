// Web requests: the client interface every world's requests go through, its answers and
// cancellable handles. The client attaches the signed-in identity to requests for the API
// origin only; its request log masks passwords, tokens and keys.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/system_access.hpp"
#include "platform/value.hpp"
#include "platform/values.hpp"

namespace oblar {

enum class HttpMethod { Get, Post, Patch, Put };
std::string_view methodName(HttpMethod method);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The signed-in user, as the web service knows them.
struct HttpIdentity {
  std::string userId;
  std::string token;
};

// The headers that carry the identity to the API server.
inline constexpr std::string_view kUserIdHeader = "X-Oblar-User-Id";
inline constexpr std::string_view kTokenHeader = "X-Oblar-Token";

struct HttpResponse {
  // 0 when no answer came (refused connection, time-out, body too large, cancelled transport).
  int status = 0;
  ByteData body;
  // Why no answer came; empty when one did.
  std::string error;

  // The answer's headers as received (libcurl's client fills them).
  HttpHeaders headers;

  std::string text() const { return std::string(body.begin(), body.end()); }
  // The value of a header, its name matched without regard to case; absent when missing.
  std::optional<std::string> header(std::string_view name) const;
  static HttpResponse make(int status, std::string_view body);
  static HttpResponse failure(std::string error);
};

// The body of a privileged request: a record sent as JSON, or a JSON text sent unchanged.
using HttpBody = std::variant<Value, std::string>;

enum class HttpBodyKind { None, Record, JsonText, Bytes };

// A request as it goes to the transport.
struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  HttpHeaders headers;  // the caller's own
  std::string body;     // the bytes sent
  HttpBodyKind bodyKind = HttpBodyKind::None;
  bool privileged = false;
  // Attached by the client for requests to the API origin only.
  std::optional<HttpIdentity> identity;
};

// The headers on the wire: the caller's, then the identity headers when attached.
HttpHeaders wireHeaders(const HttpRequest& request);
// One line for a request log, with passwords, tokens, keys and secrets masked in the query,
// the headers and a JSON body, and the URL's user info and fragment masked.
std::string redactedLogLine(const HttpRequest& request);
// "scheme://authority" of a URL in lower case; empty when the URL has no scheme.
std::string urlOrigin(std::string_view url);
// True for https, and for http to 127.0.0.1, localhost or [::1].
bool carriesSecretsSafely(std::string_view origin);

using HttpCallback = std::function<void(const HttpResponse&)>;

// A pending request. Cancelling guarantees that its callback is never called. A
// default-constructed handle refers to no request.
class RequestHandle {
 public:
  struct State {
    bool cancelled = false;
    bool done = false;
  };

  RequestHandle() = default;
  explicit RequestHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void cancel();
  // True while the answer may still come.
  bool isActive() const { return state_ && !state_->cancelled && !state_->done; }
  bool refersToRequest() const { return state_ != nullptr; }

 private:
  std::shared_ptr<State> state_;
};

// The requests a module started, cancelled together when the module goes.
class RequestGroup {
 public:
  RequestGroup() = default;
  RequestGroup(const RequestGroup&) = delete;
  RequestGroup& operator=(const RequestGroup&) = delete;
  ~RequestGroup() { cancelAll(); }
  RequestHandle add(const RequestHandle& handle);
  void cancelAll();
  std::size_t active() const;

 private:
  std::vector<RequestHandle> handles_;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Plain requests.
  RequestHandle get(std::string url, HttpCallback callback);
  RequestHandle get(std::string url, HttpHeaders headers, HttpCallback callback);
  // Sends bytes as they are; the caller's headers name their Content-Type.
  RequestHandle put(std::string url, HttpHeaders headers, const ByteData& body, HttpCallback callback);
  RequestHandle post(std::string url, HttpHeaders headers, const Value& body, HttpCallback callback);
  // Privileged requests, made on behalf of the signed-in user.
  RequestHandle post(const SystemAccess& access, std::string url, HttpHeaders headers, HttpBody body,
                     HttpCallback callback);
  RequestHandle post(const SystemAccess& access, std::string url, HttpBody body, HttpCallback callback) {
    return post(access, std::move(url), {}, std::move(body), std::move(callback));
  }
  RequestHandle patch(const SystemAccess& access, std::string url, HttpHeaders headers, HttpBody body,
                      HttpCallback callback);
  RequestHandle patch(const SystemAccess& access, std::string url, HttpBody body, HttpCallback callback) {
    return patch(access, std::move(url), {}, std::move(body), std::move(callback));
  }

  // Delivers finished answers; the frame loop calls it. A callback that fails does not stop
  // the others; the first failure is raised again once all were delivered.
  virtual void poll() = 0;

  // The API origin ("https://host[:port]"), the only one that receives the identity; over plain
  // HTTP only when the host is this machine.
  void setApiOrigin(std::string origin) { apiOrigin_ = std::move(origin); }
  const std::string& apiOrigin() const { return apiOrigin_; }
  void setIdentity(std::optional<HttpIdentity> identity) { identity_ = std::move(identity); }
  const std::optional<HttpIdentity>& identity() const { return identity_; }
  // Receives one redacted line for each request sent.
  void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

 protected:
  struct Pending {
    HttpRequest request;
    std::shared_ptr<RequestHandle::State> state;
    HttpCallback callback;
  };
  // Takes a request ready to go; its answer is handed to `deliver` during a later poll.
  virtual void start(Pending pending) = 0;
  // Calls the callback unless the request was cancelled; marks it done.
  static void deliver(Pending& pending, const HttpResponse& response);
  // Delivers each answer in turn, then raises the first failure of a callback.
  static void deliverAll(std::vector<std::pair<Pending, HttpResponse>> finished);

 private:
  RequestHandle privileged(HttpMethod method, std::string url, HttpHeaders headers, HttpBody body,
                           HttpCallback callback);
  RequestHandle send(HttpRequest request, HttpCallback callback);
  static void setBody(HttpRequest& request, HttpBody body);

  std::string apiOrigin_;
  std::optional<HttpIdentity> identity_;
  std::function<void(const std::string&)> log_;
};

// The client of a platform that was given none: every request fails at the next poll.
class OfflineHttpClient final : public HttpClient {
 public:
  void poll() override;

 protected:
  void start(Pending pending) override { queue_.push_back(std::move(pending)); }

 private:
  std::vector<Pending> queue_;
};

}  // namespace oblar
