#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/curl_http.hpp"
#include "platform/json.hpp"
#include "platform/platform.hpp"
#include "tests/support/test_http_server.hpp"

namespace oblar::testing {
namespace {

class CurlHttpTest : public ::testing::Test {
 protected:
  TestHttpServer server{{
      {"GET", "/worlds/w1", 200, R"({"world": {"id": "w1", "title": "Hub"}})"},
      {"POST", "/checks/username", 200, R"({"available": true, "key": "k"})"},
      {"PATCH", "/worlds/w1/likes", 200, "{}"},
      {"GET", "/boom", 500, "boom"},
      {"GET", "/slow", 200, "{}", true},
      {"GET", "/malformed", 200, "{not json"},
      {"GET", "/big", 200, std::string(4096, 'x')},
  }};
  Platform platform;
  CurlHttpClient http{{.connectTimeoutMs = 2000, .timeoutMs = 3000, .maxBodyBytes = 1024}};

  CurlHttpTest() {
    http.setApiOrigin(server.origin());
    http.setIdentity(HttpIdentity{"u-1", "t-1"});
  }

  // Sends through `start` and runs the frame loop until the answer came.
  std::optional<HttpResponse> roundTrip(const std::function<RequestHandle(HttpCallback)>& start) {
    std::optional<HttpResponse> got;
    start([&](const HttpResponse& r) { got = r; });
    EXPECT_TRUE(pumpUntil(http, [&] { http.poll(); }, [&] { return got.has_value(); }));
    return got;
  }
};

TEST_F(CurlHttpTest, GetRoundTripCarriesTheIdentity) {
  auto r = roundTrip([&](HttpCallback cb) { return http.get(server.origin() + "/worlds/w1", cb); });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(JsonCodec::decode(r->text()).value.get("world").get("title"), Value("Hub"));
  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].header("x-oblar-user-id"), "u-1");
  EXPECT_EQ(seen[0].header("x-oblar-token"), "t-1");
  EXPECT_EQ(http.inFlight(), 0u);
}

TEST_F(CurlHttpTest, PrivilegedPostAndPatchSendTheirBodies) {
  auto post = roundTrip([&](HttpCallback cb) {
    return http.post(platform.systemAccess(), server.origin() + "/checks/username", Value::map({{"username", "ada"}}), cb);
  });
  auto patch = roundTrip([&](HttpCallback cb) {
    return http.patch(platform.systemAccess(), server.origin() + "/worlds/w1/likes", std::string(R"({"value":true})"),
                      cb);
  });
  ASSERT_TRUE(post && patch);
  EXPECT_EQ(post->status, 200);
  EXPECT_EQ(JsonCodec::decode(post->text()).value.get("key"), Value("k"));
  EXPECT_EQ(patch->status, 200);
  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, R"({"username":"ada"})");
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].header("x-oblar-token"), "t-1");
  EXPECT_EQ(seen[1].method, "PATCH");
  EXPECT_EQ(seen[1].body, R"({"value":true})");
}

TEST_F(CurlHttpTest, ServerErrorsAndBadBodiesArriveAsAnswers) {
  auto boom = roundTrip([&](HttpCallback cb) { return http.get(server.origin() + "/boom", cb); });
  auto bad = roundTrip([&](HttpCallback cb) { return http.get(server.origin() + "/malformed", cb); });
  ASSERT_TRUE(boom && bad);
  EXPECT_EQ(boom->status, 500);
  EXPECT_EQ(boom->text(), "boom");
  EXPECT_EQ(bad->status, 200);
  EXPECT_TRUE(JsonCodec::decode(bad->text()).error);
}

TEST_F(CurlHttpTest, TimeOutsAndOversizedBodiesFailWithAReason) {
  CurlHttpClient quick{{.connectTimeoutMs = 2000, .timeoutMs = 300}};
  std::optional<HttpResponse> slow;
  quick.get(server.origin() + "/slow", [&](const HttpResponse& r) { slow = r; });
  ASSERT_TRUE(pumpUntil(quick, [&] { quick.poll(); }, [&] { return slow.has_value(); }));
  EXPECT_EQ(slow->status, 0);
  EXPECT_NE(slow->error.find("timed out"), std::string::npos) << slow->error;

  auto big = roundTrip([&](HttpCallback cb) { return http.get(server.origin() + "/big", cb); });
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 0);
  EXPECT_EQ(big->error, "body too large");
}

TEST_F(CurlHttpTest, OtherOriginsAndOtherSchemesGetNoIdentity) {
  http.setApiOrigin("http://127.0.0.1:1");
  auto r = roundTrip([&](HttpCallback cb) { return http.get(server.origin() + "/worlds/w1", cb); });
  ASSERT_TRUE(r);
  EXPECT_EQ(server.seen().at(0).header("x-oblar-token"), "");
  auto file = roundTrip([&](HttpCallback cb) { return http.get("file:///etc/passwd", cb); });
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 0);
  EXPECT_TRUE(file->body.empty());
}

TEST_F(CurlHttpTest, APlainHttpIdentityNeverGoesThroughAProxy) {
  const char* before = std::getenv("http_proxy");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  setenv("http_proxy", "http://127.0.0.1:1", 1);
  auto r = roundTrip([&](HttpCallback cb) { return http.get(server.origin() + "/worlds/w1", cb); });
  if (saved) {
    setenv("http_proxy", saved->c_str(), 1);
  } else {
    unsetenv("http_proxy");
  }
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->error;
  EXPECT_EQ(server.seen().at(0).header("x-oblar-token"), "t-1");
}

TEST_F(CurlHttpTest, ACancelledTransferNeverCallsBack) {
  bool called = false;
  RequestHandle h = http.get(server.origin() + "/slow", [&](const HttpResponse&) { called = true; });
  http.poll();
  h.cancel();
  http.poll();
  EXPECT_EQ(http.inFlight(), 0u);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace oblar::testing
