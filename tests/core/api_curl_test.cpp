// The web-API clients over the real libcurl client and a local test server.
#include <gtest/gtest.h>

#include "core/system_api.hpp"
#include "platform/curl_http.hpp"
#include "tests/core/api_capture.hpp"
#include "tests/support/test_http_server.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::testing {
namespace {

TEST(ApiCurlTest, ClientsOverRealHttp) {
  // The routes mix good answers with a 500, a 200 whose body is not JSON, and a 200 that the
  // client must still report as failed.
  TestHttpServer server{{
      {"GET", "/worlds/w1", 200, R"({"world": {"id": "w1", "likes": 4.6}})"},
      {"POST", "/checks/username", 200, R"({"format": true, "available": true, "key": "k"})"},
      {"GET", "/servers", 500, "down"},
      {"GET", "/itemdrafts", 200, "<html>"},
      {"GET", "/min-version", 200, "{}", true},
  }};
  WorldFixture f;
  auto client = std::make_unique<CurlHttpClient>(CurlHttpOptions{.connectTimeoutMs = 2000, .timeoutMs = 400});
  // Taken before the pointer is moved into the platform. The move changes the owner and not the
  // object, so the reference stays usable for the origin, the identity and the pumping.
  CurlHttpClient& http = *client;
  http.setApiOrigin(server.origin());
  http.setIdentity(HttpIdentity{"u-1", "t-1"});
  f.platform.setHttpClient(std::move(client));
  Api& api = f.world.require<Api>();
  SystemApi& systemApi = f.world.require<SystemApi>(f.access());

  std::optional<WorldRecord> world;
  std::optional<UsernameCheckRecord> check;
  Outcome servers, items, slow;
  api.getWorld("w1", [&](auto, std::optional<WorldRecord> w) { world = w; });
  systemApi.checkUsername("ada", [&](bool, std::optional<UsernameCheckRecord> c, auto) { check = c; });
  api.getServers("w1", Capture{&servers});
  api.getItems({}, Capture{&items});
  api.getMinAppVersion(Capture{&slow});
  // The callbacks write to locals by reference, so the test waits until all five have reported.
  // The world is stepped while pumping, and the assertion stops the test before an empty optional
  // is read.
  ASSERT_TRUE(pumpUntil(http, [&] { f.world.step(0); }, [&] {
    return world && check && servers.calls && items.calls && slow.calls;
  }));

  // 4.6 is rounded down to 4, and liked, which the answer omits, becomes false.
  EXPECT_EQ(world->likes, 4);
  EXPECT_EQ(world->liked, false);
  EXPECT_EQ(check->key, "k");
  EXPECT_EQ(servers.statusCode, 500);
  // The operation's own text is reported; the server's body "down" does not appear in it.
  EXPECT_EQ(servers.text, "could not get servers");
  EXPECT_TRUE(items.text.starts_with("json decode error:"));
  // The route answers with 200, but the client gives up after 400 ms, and a request without an
  // answer is reported like a wrong status.
  EXPECT_EQ(slow.text, "http status not 200");
  for (const auto& seen : server.seen()) {
    EXPECT_EQ(seen.header("x-oblar-user-id"), "u-1") << seen.path;
    if (seen.path == "/checks/username") {
      EXPECT_EQ(seen.body, R"({"username":"ada"})");
    }
  }
}

}  // namespace
}  // namespace oblar::testing
