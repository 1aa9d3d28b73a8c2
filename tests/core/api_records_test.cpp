#include <gtest/gtest.h>

#include "core/api_answer.hpp"
#include "core/time.hpp"
#include "platform/json.hpp"
#include "tests/core/api_fixture.hpp"

namespace oblar::testing {
namespace {

constexpr const char* kDate = "2023-01-31T13:03:01.681Z";
constexpr std::int64_t kDateSeconds = 1675170181;

TEST(ApiRecordsTest, DatesOfTheServiceBecomeEpochSeconds) {
  EXPECT_EQ(iso8601_to_os_time(kDate), kDateSeconds);
  EXPECT_EQ(iso8601_to_os_time("2023-01-31T15:03:01+02:00"), kDateSeconds);
  EXPECT_EQ(iso8601_to_os_time("2023-01-31T08:03:01-0500"), kDateSeconds);
  EXPECT_EQ(iso8601_to_os_time("created 1999-12-31T23:59:59Z"), 946684799);
  EXPECT_EQ(iso8601_to_os_time("2024-02-29T00:00:00Z"), 1709164800);
  EXPECT_FALSE(iso8601_to_os_time("not a date"));
  EXPECT_FALSE(iso8601_to_os_time("2023-01-31"));
  EXPECT_FALSE(iso8601_to_os_time("2023-13-31T13:03:01Z"));
}

TEST(ApiRecordsTest, FieldsOfTheWrongTypeReadAsAbsent) {
  auto d = JsonCodec::decode(R"({"id": 7, "title": "T", "likes": "many", "liked": "yes", "author-name": ["x"]})");
  WorldRecord w = WorldRecord::fromValue(d.value);
  EXPECT_FALSE(w.id);
  EXPECT_EQ(w.title, "T");
  EXPECT_FALSE(w.likes);
  EXPECT_FALSE(w.liked);
  EXPECT_FALSE(w.authorName);
  EXPECT_FALSE(ColorRecord::fromValue(JsonCodec::decode(R"({"r": 1, "g": "2", "b": 3})").value));
  EXPECT_FALSE(CredentialsRecord::fromValue(JsonCodec::decode(R"({"user-id": "u", "token": ""})").value));
}

// Lists read straight from the parser give what the decoded value gives.
TEST(ApiRecordsTest, ListsReadFromTheParserMatchTheDecodedValue) {
  auto viaValue = [](std::string_view text, std::string_view key) {
    auto d = JsonCodec::decode(text);
    return std::make_pair(d.error, apianswer::records<WorldRecord>(key.empty() ? d.value : d.value.get(key)));
  };
  auto same = [](const WorldRecord& a, const WorldRecord& b) {
    return a.id == b.id && a.title == b.title && a.description == b.description && a.created == b.created &&
           a.likes == b.likes && a.views == b.views && a.liked == b.liked && a.authorName == b.authorName &&
           a.authorId == b.authorId;
  };
  const std::pair<const char*, const char*> cases[] = {
      {R"({"results": [{"id": "a", "title": "T", "likes": 3.5, "views": 18446744073709551615, "liked": true,
          "author-name": "sam", "author-id": null, "created": 5}, 7, {"title": ["x"], "likes": -2}]})", "results"},
      {R"([{"id": "b", "description": "\u00e9\ud83d\ude00"}, null, {}])", ""},
      {R"({"results": {"id": "not a list"}})", "results"},
      {R"({"other": []})", "results"},
      {R"([1, 2])", "results"},
      {R"({"results": [)", "results"},
      {"", ""},
      {R"({"id": "a", "id": "b"})", ""},
  };
  for (const auto& [text, key] : cases) {
    auto [error, list] = viaValue(text, key);
    RecordList<WorldRecord> read = recordListFromJson<WorldRecord>(text, key);
    EXPECT_EQ(read.error, error) << text;
    ASSERT_EQ(read.records.has_value(), list.has_value()) << text;
    if (!list) continue;
    ASSERT_EQ(read.records->size(), list->size()) << text;
    for (std::size_t i = 0; i < list->size(); ++i) EXPECT_TRUE(same((*read.records)[i], (*list)[i])) << text << " " << i;
  }
  const std::string withNul("[{\"id\": \"a\"}]\0[]", 16);
  EXPECT_EQ(recordListFromJson<UserRecord>(withNul, "").error, JsonCodec::decode(withNul).error);
  EXPECT_TRUE(recordListFromJson<UserRecord>(withNul, "").error);
  std::string deep(JsonCodec::kMaxDepth + 5, '[');
  EXPECT_EQ(recordListFromJson<UserRecord>(deep, "").error, JsonCodec::decode(deep).error);
}

// One answer through the operation that reads it, normalised as that operation says.
class NormalisationTest : public ::testing::Test, public ApiFixture {
 protected:
  template <class T>
  std::optional<T> answer(std::string_view body, const std::function<void(ErrCallback<T>)>& op) {
    std::optional<T> got;
    op([&](std::optional<ApiError> err, std::optional<T> result) {
      EXPECT_FALSE(err) << (err ? err->message : "");
      got = std::move(result);
    });
    http->respond(200, body);
    return got;
  }
};

TEST_F(NormalisationTest, ItemListsConvertDatesAndDefaultLikesWithoutFlooring) {
  auto items = answer<std::vector<ItemRecord>>(
      R"({"results": [{"id": "i1", "created": "2023-01-31T13:03:01.681Z", "views": 2.5},
                      {"id": "i2", "likes": 3.7, "liked": true, "category": "hair", "updated": "soon"},
                      5, "x"]})",
      [&](auto cb) { api().getItems({}, cb); });
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].createdTime, kDateSeconds);
  EXPECT_FALSE((*items)[0].updatedTime);
  EXPECT_EQ((*items)[0].likes, 0);
  EXPECT_EQ((*items)[0].views, 2.5);
  EXPECT_FALSE((*items)[0].liked);
  EXPECT_EQ((*items)[1].likes, 3.7);
  EXPECT_EQ((*items)[1].liked, true);
  EXPECT_EQ((*items)[1].category, "hair");
  EXPECT_EQ((*items)[1].updated, "soon");
  EXPECT_FALSE((*items)[1].updatedTime);
}

TEST_F(NormalisationTest, WorldListsFloorLikesAndViews) {
  const char* body = R"({"worlds": [{"id": "w1", "likes": 2.9, "updated": "2023-01-31T13:03:01Z",
                                     "author-name": "ada", "author-id": "a1"}]})";
  for (bool published : {false, true}) {
    auto worlds = answer<std::vector<WorldRecord>>(body, [&](auto cb) {
      if (published) {
        api().getPublishedWorlds({}, cb);
      } else {
        api().getWorlds({}, cb);
      }
    });
    ASSERT_TRUE(worlds && worlds->size() == 1);
    const WorldRecord& w = worlds->front();
    EXPECT_EQ(w.likes, 2);
    EXPECT_EQ(w.views, 0);
    EXPECT_EQ(w.updatedTime, kDateSeconds);
    EXPECT_FALSE(w.liked);
    EXPECT_EQ(w.authorName, "ada");
    EXPECT_EQ(w.authorId, "a1");
  }
}

TEST_F(NormalisationTest, OneWorldAlsoDefaultsLiked) {
  auto w = answer<WorldRecord>(R"({"world": {"id": "w1", "views": 10.6, "created": "2023-01-31T13:03:01Z"}})",
                               [&](auto cb) { api().getWorld("w1", cb); });
  ASSERT_TRUE(w);
  EXPECT_EQ(w->liked, false);
  EXPECT_EQ(w->views, 10);
  EXPECT_EQ(w->likes, 0);
  EXPECT_EQ(w->createdTime, kDateSeconds);
}

TEST_F(NormalisationTest, OneItemKeepsItsDatesAsTexts) {
  auto item = answer<ItemRecord>(R"({"item": {"id": "i1", "created": "2023-01-31T13:03:01Z", "likes": 4.5}})",
                                 [&](auto cb) { api().getItem("i1", cb); });
  ASSERT_TRUE(item);
  EXPECT_EQ(item->created, "2023-01-31T13:03:01Z");
  EXPECT_FALSE(item->createdTime);
  EXPECT_EQ(item->likes, 4.5);
  EXPECT_EQ(item->liked, false);
}

TEST_F(NormalisationTest, DraftAnswersOfThePrivilegedClient) {
  auto world = answer<WorldRecord>(R"({"id": "w1", "likes": 2.9})",
                                   [&](auto cb) { systemApi().createWorld({.title = "T"}, cb); });
  ASSERT_TRUE(world);
  EXPECT_EQ(world->likes, 2);
  EXPECT_EQ(world->views, 0);
  auto item = answer<ItemRecord>(R"({"id": "i1", "views": 7.8, "created": "2023-01-31T13:03:01Z"})",
                                 [&](auto cb) { systemApi().patchItem("i1", {.description = "d"}, cb); });
  ASSERT_TRUE(item);
  EXPECT_EQ(item->likes, 0);
  EXPECT_EQ(item->views, 7);
  EXPECT_EQ(item->createdTime, kDateSeconds);
}

TEST_F(NormalisationTest, ServersGetTheirOmittedCounts) {
  auto servers = answer<std::vector<ServerRecord>>(
      R"({"servers": [{"address": "eu-1:80"}, {"address": "us-2:80", "players": 3, "max-players": 8, "dev-mode": true}]})",
      [&](auto cb) { api().getServers("w1", cb); });
  ASSERT_TRUE(servers && servers->size() == 2);
  EXPECT_EQ((*servers)[0].address, "eu-1:80");
  EXPECT_EQ((*servers)[0].players, 0);
  EXPECT_EQ((*servers)[0].maxPlayers, 0);
  EXPECT_EQ((*servers)[0].devMode, false);
  EXPECT_EQ((*servers)[1].players, 3);
  EXPECT_EQ((*servers)[1].maxPlayers, 8);
  EXPECT_EQ((*servers)[1].devMode, true);
  auto none = answer<std::vector<ServerRecord>>("{}", [&](auto cb) { api().getServers("w1", cb); });
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(NormalisationTest, AvatarsFallBackToTheOfficialWearables) {
  const std::string id(36, 'a');
  auto avatar = answer<AvatarRecord>(
      R"({"hair": "", "pants": "bob.jeans", "boots": 3, "eyesColor": {"r": 10, "g": 20, "b": 30}})",
      [&](auto cb) { api().getAvatar(id, cb); });
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->hair, "official.hair");
  EXPECT_EQ(avatar->jacket, "official.jacket");
  EXPECT_EQ(avatar->pants, "bob.jeans");
  EXPECT_EQ(avatar->boots, "official.boots");
  EXPECT_EQ(avatar->eyesColor, (ColorRecord{10, 20, 30}));
  EXPECT_FALSE(avatar->skinColor);
}

TEST_F(NormalisationTest, UserInfoFloorsTheFriendCount) {
  std::optional<UserRecord> user;
  api().getUserInfo("u1", [&](bool ok, std::optional<UserRecord> u, std::optional<std::string>) {
    EXPECT_TRUE(ok);
    user = u;
  });
  http->respond(200, R"({"id": "u1", "username": "ada", "nbFriends": 3.7, "x": "ada_x", "created": "2020"})");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->nbFriends, 3);
  EXPECT_EQ(user->x, "ada_x");
  EXPECT_EQ(user->created, "2020");
}

}  // namespace
}  // namespace oblar::testing
