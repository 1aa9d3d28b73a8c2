#include <cmath>

#include <gtest/gtest.h>

#include "platform/json.hpp"
#include "tests/support/fake_http.hpp"

namespace oblar::testing {
namespace {

TEST(JsonCodecTest, RoundTripsTheJsonKinds) {
  Value v = Value::map({{"n", 3}, {"f", 2.5}, {"s", "é\"x"}, {"b", true}, {"l", Value::list({1, "a"})}});
  EXPECT_EQ(JsonCodec::encode(v), R"({"b":true,"f":2.5,"l":[1,"a"],"n":3,"s":"é\"x"})");
  auto d = JsonCodec::decode(R"({"n": 3, "z": null, "l": [1, {"k": false}]})");
  ASSERT_FALSE(d.error);
  EXPECT_EQ(d.value.get("n"), Value(3));
  EXPECT_TRUE(d.value.get("z").isNil());
  EXPECT_FALSE(d.value.asMap()->fields.contains("z"));
  EXPECT_EQ(d.value.get("l").at(1).get("k"), Value(false));
  EXPECT_EQ(JsonCodec::encode(Value(std::nan(""))), "null");
}

TEST(JsonCodecTest, BadTextGivesAnErrorNeverAThrow) {
  using namespace std::string_view_literals;
  // Text after the value is refused, a NUL byte and what follows it included.
  for (std::string_view text : {""sv, "{"sv, "<html>"sv, "[1,]"sv, "\"\xff\""sv, "{\"a\":1} x"sv, "1 2"sv,
                                "1\0"sv, "1\0 2"sv, "{\"a\":1}\0{\"b\":2}"sv, "[\"a\0\"]"sv}) {
    auto d = JsonCodec::decode(text);
    EXPECT_TRUE(d.error) << text;
    EXPECT_TRUE(d.value.isNil()) << text;
  }
  EXPECT_FALSE(JsonCodec::decode("nope").error->starts_with("[json"));
  EXPECT_EQ(JsonCodec::decode(" 12 \n").value, Value(12));
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_TRUE(JsonCodec::decode(deep).error);
  const std::string fine = std::string(100, '[') + std::string(100, ']');
  EXPECT_FALSE(JsonCodec::decode(fine).error);
}

TEST(JsonCodecTest, SelfReferenceAndSharedPartsCannotMakeTheTextEndless) {
  Value self = Value::map({{"n", 1}});
  self.asMap()->set("a", self);
  self.asMap()->set("b", self);
  EXPECT_EQ(JsonCodec::encode(self), R"({"a":null,"b":null,"n":1})");
  self.asMap()->fields.clear();  // breaks the cycle
  Value doubled = Value::list({1});
  for (int i = 0; i < 60; ++i) doubled = Value::list({doubled, doubled});  // 2^60 leaves when written out
  std::string text = JsonCodec::encode(doubled);
  EXPECT_LE(text.size(), 8 * JsonCodec::kMaxNodes);
}

TEST(HttpClientTest, TheIdentityGoesToTheApiOriginOnly) {
  FakeHttpFixture f;
  FakeHttpClient& http = *f.http;
  http.get("https://api.test/users/self", {});
  http.get("https://API.test?x=1", {});
  http.get("https://api.test.evil.example/users", {});
  http.get("https://api.test@evil.example/users", {});
  http.get("http://api.test/users", {});
  http.get("https://api.test:444/users", {});
  const auto& s = http.sent();
  EXPECT_TRUE(s[0].identity && s[1].identity);
  for (std::size_t i = 2; i < s.size(); ++i) EXPECT_FALSE(s[i].identity) << s[i].url;
  EXPECT_EQ(s[0].identity->userId, FakeHttpFixture::kUserId);
  auto wire = wireHeaders(s[0]);
  ASSERT_EQ(wire.size(), 2u);
  EXPECT_EQ(wire[0], (std::pair<std::string, std::string>{"X-Oblar-User-Id", std::string(FakeHttpFixture::kUserId)}));
  EXPECT_EQ(wire[1], (std::pair<std::string, std::string>{"X-Oblar-Token", std::string(FakeHttpFixture::kToken)}));
  http.setApiOrigin("http://api.test");
  http.get("http://api.test/users/self", {});
  EXPECT_FALSE(http.lastSent().identity) << "a token never travels over plain HTTP to another machine";
  http.setApiOrigin("http://127.0.0.1:8080");
  http.get("http://127.0.0.1:8080/users/self", {});
  EXPECT_TRUE(http.lastSent().identity);
  http.setApiOrigin("https://api.test");
  http.setIdentity(std::nullopt);
  http.get("https://api.test/users/self", {});
  EXPECT_FALSE(http.lastSent().identity);
}

TEST(HttpClientTest, TheRequestLogMasksSecrets) {
  FakeHttpFixture f;
  std::vector<std::string> log;
  f.http->setLog([&](const std::string& line) { log.push_back(line); });
  f.http->post(f.access(), "https://api.test/users?token=abc&page=2&%74oken=zq9",
               Value::map({{"username", "ada"}, {"password", "hunter2"}, {"key", "k-1"},
                           {"nested", Value::map({{"secret", "s3"}})}}),
               {});
  f.http->get("https://elsewhere.test/x", {});
  f.http->get("https://ada:pw1@elsewhere.test/x?q=1#access=pw2", {});
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "GET https://***@elsewhere.test/x?q=1#***");
  for (const char* secret : {"hunter2", "k-1", "s3", "abc", "zq9", FakeHttpFixture::kToken.data()}) {
    EXPECT_EQ(log[0].find(secret), std::string::npos) << secret << " in " << log[0];
  }
  EXPECT_NE(log[0].find("ada"), std::string::npos);
  EXPECT_NE(log[0].find("page=2"), std::string::npos);
  EXPECT_NE(log[0].find("X-Oblar-Token: ***"), std::string::npos);
  EXPECT_NE(log[0].find("(privileged)"), std::string::npos);
  EXPECT_EQ(log[1], "GET https://elsewhere.test/x");
}

TEST(HttpClientTest, PrivilegedBodiesAreRecordsOrTextsSentUnchanged) {
  FakeHttpFixture f;
  f.http->patch(f.access(), "https://api.test/a", std::string(R"({"value": true})"), {});
  f.http->post(f.access(), "https://api.test/b", Value::map({{"value", true}}), {});
  EXPECT_EQ(f.http->sent()[0].bodyKind, HttpBodyKind::JsonText);
  EXPECT_EQ(f.http->sent()[0].body, R"({"value": true})");
  EXPECT_EQ(f.http->sent()[0].method, HttpMethod::Patch);
  EXPECT_EQ(f.http->sent()[1].bodyKind, HttpBodyKind::Record);
  EXPECT_EQ(f.http->sent()[1].body, R"({"value":true})");
  EXPECT_TRUE(f.http->sent()[1].privileged);
}

TEST(HttpClientTest, HeadersThatWouldSplitTheRequestAreRefused) {
  FakeHttpFixture f;
  EXPECT_THROW(f.http->post("https://api.test/a", {{"X-A", "1\r\nX-B: 2"}}, Value::map(), {}), ScriptError);
  for (const char* name : {"", "X-A: 1", "X A", "X-\x7f"}) {
    EXPECT_THROW(f.http->post("https://api.test/a", {{name, "1"}}, Value::map(), {}), ScriptError) << name;
  }
  EXPECT_TRUE(f.http->sent().empty());
  f.http->setIdentity(HttpIdentity{"u1", "t\r\nX-Evil: 1"});
  f.http->get("https://api.test/a", {});
  EXPECT_FALSE(f.http->lastSent().identity);
}

TEST(HttpClientTest, APlatformWithoutAClientFailsEveryRequestAtTheNextPoll) {
  WorldFixture f;
  std::optional<HttpResponse> got;
  f.platform.http().get("https://api.test/x", [&](const HttpResponse& r) { got = r; });
  EXPECT_FALSE(got);
  f.platform.http().poll();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 0);
  EXPECT_EQ(got->error, "no web client");
}

}  // namespace
}  // namespace oblar::testing
