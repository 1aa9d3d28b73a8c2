/*
 * Checks how JSON answers become typed records, in three stages. Dates and single records are read
 * directly; lists read straight from the parser are compared with the same text decoded first and
 * converted afterwards; and whole operations are run against canned answers to see which defaults,
 * roundings and date conversions they add. Those additions differ between operations, even for the
 * same kind of record, so the expectations of one test do not carry over to another.
 */
#include <gtest/gtest.h>

#include "core/api_answer.hpp"
#include "core/time.hpp"
#include "platform/json.hpp"
#include "tests/core/api_fixture.hpp"

namespace oblar::testing {
namespace {

constexpr const char* kDate = "2023-01-31T13:03:01.681Z";
// The same moment as kDate in whole seconds; the fraction .681 is dropped.
constexpr std::int64_t kDateSeconds = 1675170181;

TEST(ApiRecordsTest, DatesOfTheServiceBecomeEpochSeconds) {
  EXPECT_EQ(iso8601_to_os_time(kDate), kDateSeconds);
  // The offset is taken off to reach UTC: 15:03:01 at +02:00 and 08:03:01 at -0500 are both
  // 13:03:01. The offset is accepted with or without its colon.
  EXPECT_EQ(iso8601_to_os_time("2023-01-31T15:03:01+02:00"), kDateSeconds);
  EXPECT_EQ(iso8601_to_os_time("2023-01-31T08:03:01-0500"), kDateSeconds);
  // Text ahead of the date is skipped. The result is one second before the year 2000 began.
  EXPECT_EQ(iso8601_to_os_time("created 1999-12-31T23:59:59Z"), 946684799);
  EXPECT_EQ(iso8601_to_os_time("2024-02-29T00:00:00Z"), 1709164800);
  EXPECT_FALSE(iso8601_to_os_time("not a date"));
  // A date without a time is refused, and so is month 13 in the next line; neither is completed or
  // carried over.
  EXPECT_FALSE(iso8601_to_os_time("2023-01-31"));
  EXPECT_FALSE(iso8601_to_os_time("2023-13-31T13:03:01Z"));
}

TEST(ApiRecordsTest, FieldsOfTheWrongTypeReadAsAbsent) {
  // Only the title has the type its field wants. The others must read as absent, and one bad field
  // must not spoil the record.
  auto d = JsonCodec::decode(R"({"id": 7, "title": "T", "likes": "many", "liked": "yes", "author-name": ["x"]})");
  WorldRecord w = WorldRecord::fromValue(d.value);
  EXPECT_FALSE(w.id);
  EXPECT_EQ(w.title, "T");
  EXPECT_FALSE(w.likes);
  EXPECT_FALSE(w.liked);
  EXPECT_FALSE(w.authorName);
  // A colour needs all three parts as numbers; the text "2" for green makes the whole colour
  // absent, unlike a bad field in a world record.
  EXPECT_FALSE(ColorRecord::fromValue(JsonCodec::decode(R"({"r": 1, "g": "2", "b": 3})").value));
  EXPECT_FALSE(CredentialsRecord::fromValue(JsonCodec::decode(R"({"user-id": "u", "token": ""})").value));
}

// A list read straight from the parser gives what the decoded value gives: the same error,
// or the same records (of each kind).
template <class R>
void expectAsDecoded(std::string_view text, std::string_view key) {
  // The decoded value is the reference: nothing is spelled out in the cases, so a change that
  // alters both ways of reading alike passes here unnoticed.
  auto d = JsonCodec::decode(text);
  // An empty key means that the list is the root value itself and not a member with an empty name.
  auto list = apianswer::records<R>(key.empty() ? d.value : d.value.get(key));
  RecordList<R> read = recordListFromJson<R>(text, key);
  EXPECT_EQ(read.error, d.error) << text;
  if (d.error) {
    // With an error there must be no records at all, not even those read before the error was met.
    // Nothing remains to compare after that.
    EXPECT_FALSE(read.records) << text;
    return;
  }
  // Both may be absent without an error, as when the key is missing or holds something other than
  // a list. That differs from an empty list, which is present.
  EXPECT_EQ(read.records.has_value(), list.has_value()) << text;
  if (read.records && list) {
    // Asserted, since the loop below indexes both lists by the same position.
    ASSERT_EQ(read.records->size(), list->size()) << text;
    for (std::size_t i = 0; i < list->size(); ++i) EXPECT_TRUE((*read.records)[i] == (*list)[i]) << text << " " << i;
  }
}

// Runs one text through four record kinds. They know different field names, so a name that one
// kind reads is an unknown one to be skipped for another.
void expectAsDecodedForEveryRecord(std::string_view text, std::string_view key) {
  expectAsDecoded<UserRecord>(text, key);
  expectAsDecoded<ItemRecord>(text, key);
  expectAsDecoded<WorldRecord>(text, key);
  expectAsDecoded<ServerRecord>(text, key);
}

TEST(ApiRecordsTest, ListsReadFromTheParserMatchTheDecodedValue) {
  // Pairs of a text and the key to read. They aim at places where reading in one pass could drift
  // from decoding first: a repeated key that must undo what was already read, names inside nested
  // values, and errors that come after complete records. In the last "results" case one record is
  // finished before the text breaks off, and the outcome must still be an error.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"results": [{"id": "a", "title": "T", "likes": 3.5, "views": 18446744073709551615, "liked": true,
          "author-name": "sam", "author-id": null, "created": 5}, 7, {"title": ["x"], "likes": -2}]})", "results"},
      {R"([{"id": "b", "description": "\u00e9\ud83d\ude00"}, null, {}])", ""},
      {R"({"results": {"id": "not a list"}})", "results"},
      {R"({"other": []})", "results"},
      {R"([1, 2])", "results"},
      {R"({"results": [)", "results"},
      {"", ""},
      {R"({"id": "a", "id": "b"})", ""},
      // Escapes and characters beyond ASCII, as texts and as keys.
      {R"([{"id": "q\"b\\s\/n\n\t\b\f\r\u0000\u20ac", "title": "é😀", "n\u0061me": "escaped key"}])", ""},
      {R"([{"id": "\ud83d"}])", ""},
      {"[{\"id\": \"\xff\"}]", ""},
      {"[{\"id\": \"tab\tinside\"}]", ""},
      // Numbers: integers, negative, fractions, exponents, past 64 bits, out of range.
      {R"([{"likes": 0, "views": -0, "nbFriends": -9223372036854775808, "players": 1.5e3, "max-players": -2.5E-3,
          "currentSupply": 18446744073709551616, "maxSupply": 1e308, "listingPrice": 123456789012345678901234567890}])", ""},
      {R"([{"likes": 1e400}])", ""},
      {R"([{"likes": 01}])", ""},
      {R"([{"likes": "3", "liked": 1, "id": true, "address": 80, "dev-mode": "true"}])", ""},
      // Nulls in every kind of field.
      {R"([{"id": null, "likes": null, "liked": null, "address": null, "players": null, "dev-mode": null}])", ""},
      // Known names inside nested values belong to them, not to the record.
      {R"({"results": [{"meta": {"id": "inner", "title": "x", "results": [{"id": "deeper"}]}, "id": "outer",
          "tags": [{"title": "t"}, [], [[{"likes": 9}]]], "title": {"title": "y"}}]})", "results"},
      {R"({"results": [[{"id": "in a list"}], {"id": "kept"}, "text", [{"id": "x"}]]})", "results"},
      {R"({"data": {"results": [{"id": "a"}]}, "results": [{"id": "b"}]})", "results"},
      {R"({"data": {"results": [{"id": "a"}]}})", "results"},
      {R"({"": [{"id": "a"}]})", ""},
      // Repeated keys: the last one holds, whatever its kind.
      {R"([{"id": "a", "id": 5, "title": 5, "title": "b", "likes": 1, "likes": {"n": 2}, "liked": true, "liked": null}])", ""},
      {R"({"results": [{"id": "a"}], "results": [{"id": "b"}, {"id": "c"}]})", "results"},
      {R"({"results": [{"id": "a"}], "results": 5})", "results"},
      {R"({"results": 5, "results": [{"id": "a"}]})", "results"},
      {R"({"results": [{"id": "a"}], "results": {"id": "b"}})", "results"},
      // Empty lists, whitespace, text after the value, comments.
      {" \n\t{\"results\": [ ]}\r\n", "results"},
      {"[]", ""},
      {R"([{"id": "a"}] [])", ""},
      {R"([{"id": "a"}],)", ""},
      {R"([{"id": "a", }])", ""},
      {R"([/* no */ {"id": "a"}])", ""},
      {R"({"results": [{"id": "a"}, {"id": )", "results"},
      {"nul", ""},
  };
  for (const auto& [text, key] : cases) expectAsDecodedForEveryRecord(text, key);
  // The length is given so that the zero byte and the "[]" after it stay in the text: 13
  // characters of list, 1 zero byte and 2 brackets. Without it the text would end as a valid list.
  const std::string withNul("[{\"id\": \"a\"}]\0[]", 16);
  expectAsDecodedForEveryRecord(withNul, "");
  // Stated outright, because the comparison above would also hold if both readers ignored what
  // follows the zero byte.
  EXPECT_TRUE(recordListFromJson<UserRecord>(withNul, "").error);
}

// The depth limit falls where the decoded value's does: kMaxDepth + 1 containers may nest, the
// innermost empty, and a parse error met before the limit is reported as such.
TEST(ApiRecordsTest, ListsReadFromTheParserRefuseTheSameDepths) {
  const int max = JsonCodec::kMaxDepth;
  // Wraps the inner text in n lists, so nested(2, "1") is [[1]]. An inner object adds one more
  // container to the count.
  auto nested = [](int n, std::string_view inner) {
    return std::string(n, '[') + std::string(inner) + std::string(n, ']');
  };
  // Counted by the rule above, nested(max, "{}") has max + 1 containers with an empty innermost
  // one and is accepted, while the same depth around {"id": "a"} is not. In the last two texts the
  // outer object, the list and the record already make three, so max - 2 more lists reach max + 1
  // and pass, and max more go beyond it.
  const std::string cases[] = {
      std::string(max + 5, '['),
      nested(max, "1"),
      nested(max + 1, ""),
      nested(max + 1, "1"),
      nested(max + 2, ""),
      nested(max, "{}"),
      nested(max, R"({"id": "a"})"),
      nested(max - 1, R"({"id": "a"})"),
      std::string(max + 1, '[') + "x",
      std::string(max + 2, '[') + "x",
      R"({"results": [{"id": "a", "deep": )" + nested(max, "") + "}]}",
      R"({"results": [{"id": "a", "deep": )" + nested(max - 2, "") + "}]}",
  };
  for (const std::string& text : cases) {
    expectAsDecoded<WorldRecord>(text, "");
    // With this key most of the texts hold no such list, yet the depth limit must still apply to
    // the parts that are passed over.
    expectAsDecoded<WorldRecord>(text, "results");
  }
  // The same depth twice: a value in the innermost list is refused, and the empty list is
  // accepted.
  EXPECT_TRUE(recordListFromJson<WorldRecord>(nested(max + 1, "1"), "").error);
  EXPECT_FALSE(recordListFromJson<WorldRecord>(nested(max + 1, ""), "").error);
}

// One answer through the operation that reads it, normalised as that operation says.
class NormalisationTest : public ::testing::Test, public ApiFixture {
 protected:
  // Starts the operation with a callback that stores the result, then answers it with status 200.
  // The callback has run when respond returns, so the local can be returned at once. The operation
  // must send a single request that depends on no other, because only one answer is given. An
  // absent result comes back as an empty optional, which the tests check before using it.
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
  // The 5 and the "x" in the list are not records and are left out without an error.
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].createdTime, kDateSeconds);
  EXPECT_FALSE((*items)[0].updatedTime);
  // Missing likes become 0, but missing liked stays absent in a list. Fractions are kept, as views
  // 2.5 and likes 3.7 show.
  EXPECT_EQ((*items)[0].likes, 0);
  EXPECT_EQ((*items)[0].views, 2.5);
  EXPECT_FALSE((*items)[0].liked);
  EXPECT_EQ((*items)[1].likes, 3.7);
  EXPECT_EQ((*items)[1].liked, true);
  EXPECT_EQ((*items)[1].category, "hair");
  EXPECT_EQ((*items)[1].updated, "soon");
  // "soon" is no date, so the text is kept and no time is set; the answer as a whole still
  // succeeds.
  EXPECT_FALSE((*items)[1].updatedTime);
}

TEST_F(NormalisationTest, WorldListsFloorLikesAndViews) {
  const char* body = R"({"worlds": [{"id": "w1", "likes": 2.9, "updated": "2023-01-31T13:03:01Z",
                                     "author-name": "ada", "author-id": "a1"}]})";
  // Both list operations read the same body and must normalise it alike.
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
    // Here 2.9 is rounded down to 2, unlike the likes in item lists, and the omitted views become
    // 0.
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
  // A single world sets a missing liked to false, where the world lists leave it absent.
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
  // Unlike item lists, a single item does not fill createdTime; the date stays available only as
  // text. Its likes of 4.5 are not rounded either, but liked does get its default.
  EXPECT_FALSE(item->createdTime);
  EXPECT_EQ(item->likes, 4.5);
  EXPECT_EQ(item->liked, false);
}

TEST_F(NormalisationTest, DraftAnswersOfThePrivilegedClient) {
  // The privileged operations expect the record as the root of the answer, not under "world" or
  // "item" as the public ones do.
  auto world = answer<WorldRecord>(R"({"id": "w1", "likes": 2.9})",
                                   [&](auto cb) { systemApi().createWorld({.title = "T"}, cb); });
  ASSERT_TRUE(world);
  EXPECT_EQ(world->likes, 2);
  EXPECT_EQ(world->views, 0);
  auto item = answer<ItemRecord>(R"({"id": "i1", "views": 7.8, "created": "2023-01-31T13:03:01Z"})",
                                 [&](auto cb) { systemApi().patchItem("i1", {.description = "d"}, cb); });
  ASSERT_TRUE(item);
  EXPECT_EQ(item->likes, 0);
  // 7.8 becomes 7 and the date is converted, so an item answered by patchItem is normalised
  // differently from one read with getItem.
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
  // An answer without servers gives an empty list and not an absent one, so this result can be
  // used without a test, in contrast to getItems.
  auto none = answer<std::vector<ServerRecord>>("{}", [&](auto cb) { api().getServers("w1", cb); });
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(NormalisationTest, AvatarsFallBackToTheOfficialWearables) {
  // 36 characters, so it is taken as an id and the one answer goes to the avatar request itself.
  const std::string id(36, 'a');
  auto avatar = answer<AvatarRecord>(
      R"({"hair": "", "pants": "bob.jeans", "boots": 3, "eyesColor": {"r": 10, "g": 20, "b": 30}})",
      [&](auto cb) { api().getAvatar(id, cb); });
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->hair, "official.hair");
  EXPECT_EQ(avatar->jacket, "official.jacket");
  EXPECT_EQ(avatar->pants, "bob.jeans");
  // The number 3 is not a name, so boots fall back just like the jacket that the answer omits.
  EXPECT_EQ(avatar->boots, "official.boots");
  EXPECT_EQ(avatar->eyesColor, (ColorRecord{10, 20, 30}));
  // Only wearables have a fallback; a colour that was not sent stays absent.
  EXPECT_FALSE(avatar->skinColor);
}

TEST_F(NormalisationTest, UserInfoFloorsTheFriendCount) {
  std::optional<UserRecord> user;
  // Written without the answer helper, because this callback reports a flag and a text where the
  // helper expects an ApiError.
  api().getUserInfo("u1", [&](bool ok, std::optional<UserRecord> u, std::optional<std::string>) {
    EXPECT_TRUE(ok);
    user = u;
  });
  http->respond(200, R"({"id": "u1", "username": "ada", "nbFriends": 3.7, "x": "ada_x", "created": "2020"})");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->nbFriends, 3);
  EXPECT_EQ(user->x, "ada_x");
  // The creation date is passed on as the text received, even though "2020" alone is not a date
  // that the conversion accepts.
  EXPECT_EQ(user->created, "2020");
}

}  // namespace
}  // namespace oblar::testing
