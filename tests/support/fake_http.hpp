// A recording web client for tests: it keeps every request (method, URL, headers, body and its
// kind, privilege, attached identity) and answers them when the test says, in any order, or
// from a route table when the frame polls.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.hpp"
#include "platform/value.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::testing {

class FakeHttpClient final : public HttpClient {
 public:
  // Requests neither answered nor cancelled, oldest first.
  std::size_t pendingCount();
  const HttpRequest& pending(std::size_t index = 0);
  // Every request sent, answered or not.
  const std::vector<HttpRequest>& sent() const { return sent_; }
  const HttpRequest& lastSent() const;

  // Answers the pending request at `index` now.
  void respond(std::size_t index, HttpResponse response);
  void respond(std::size_t index, int status, std::string_view body = "") {
    respond(index, HttpResponse::make(status, body));
  }
  // Answers the oldest pending request now.
  void respond(int status, std::string_view body = "") { respond(0, status, body); }

  // poll() answers each pending request whose method and URL match a route; a URL ending in
  // "*" matches every URL that starts with the text before it.
  void route(HttpMethod method, std::string url, int status, std::string body);
  void poll() override;

 protected:
  void start(Pending pending) override;

 private:
  struct Route {
    HttpMethod method;
    std::string url;
    HttpResponse response;
  };
  const Route* match(const HttpRequest& request) const;
  void prune();

  std::vector<Pending> pending_;
  std::vector<HttpRequest> sent_;
  std::vector<Route> routes_;
};

// The decoded JSON body of a request (nil when it is not JSON).
Value bodyOf(const HttpRequest& request);

// A world whose platform sends through a FakeHttpClient for the API origin kOrigin, with a
// signed-in identity.
struct FakeHttpFixture : WorldFixture {
  static constexpr std::string_view kOrigin = "https://api.test";
  static constexpr std::string_view kUserId = "11111111-2222-3333-4444-555555555555";
  static constexpr std::string_view kToken = "tok-secret";
  FakeHttpClient* http;

  FakeHttpFixture();
};

}  // namespace oblar::testing
