/*
 * Checks the profile routes of the local service: the avatar, the public information and the coin
 * balance of a user. A change is sent as a patch by the signed-in caller and then read back by
 * user id, which shows that patches add up and that bad fields are refused. The balance test
 * covers who may read what, using a fresh user beside the seeded one.
 */
#include "devserver_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

using ProfileTest = DevServerTest;

TEST_F(ProfileTest, AvatarPatchedAndRead) {
  Account sam = signUp("sam");
  EXPECT_EQ(get("/users/" + sam.id + "/avatar").value(), json::object());
  json change = {{"hair", "nova.star_hair"}, {"eyesColor", {{"r", 10}, {"g", 20}, {"b", 30}}}};
  EXPECT_EQ(patch("/users/self/avatar", change, &sam).status, 200);
  // The second patch names just the jacket; the hair and eye colour from the first must survive
  // it.
  EXPECT_EQ(patch("/users/self/avatar", json{{"jacket", "official.jacket"}}, &sam).status, 200);
  json avatar = get("/users/" + sam.id + "/avatar").value();
  EXPECT_EQ(avatar["hair"], "nova.star_hair");
  EXPECT_EQ(avatar["jacket"], "official.jacket");
  EXPECT_EQ(avatar["eyesColor"], json({{"r", 10}, {"g", 20}, {"b", 30}}));
  patch("/users/self/avatar", json{{"hair", ""}}, &sam);  // back to the fallback
  EXPECT_FALSE(get("/users/" + sam.id + "/avatar").value().contains("hair"));

  EXPECT_EQ(patch("/users/self/avatar", json{{"hair", "no reference"}}, &sam).status, 400);
  // A colour part of 300 is out of range, and the whole patch is refused.
  EXPECT_EQ(patch("/users/self/avatar", json{{"noseColor", {{"r", 300}, {"g", 0}, {"b", 0}}}}, &sam).status,
            400);
  EXPECT_EQ(patch("/users/self/avatar", json{{"noseColor", "red"}}, &sam).status, 400);
  EXPECT_EQ(patch("/users/self/avatar", json{{"hat", "a.b"}}, &sam).status, 400);
  EXPECT_EQ(get("/users/nope/avatar").status, 404);
}

TEST_F(ProfileTest, InfoPatchedAndReadByField) {
  Account sam = signUp("sam");
  EXPECT_EQ(patch("/users/self", json{{"bio", "Hi there"}, {"x", "samx"}}, &sam).status, 200);
  EXPECT_EQ(patch("/users/self", json{{"github", "samgh"}}, &sam).status, 200);
  EXPECT_EQ(patch("/users/self", json::object(), &sam).status, 200);  // nothing changed
  // Discord was never set, so it is missing from the answer, while id and username come without
  // being asked for.
  json info = get("/users/" + sam.id + "?f=bio&f=x&f=github&f=discord").value();
  EXPECT_EQ(
      info,
      json({{"id", sam.id}, {"username", "sam"}, {"bio", "Hi there"}, {"x", "samx"}, {"github", "samgh"}}));
  EXPECT_EQ(patch("/users/self", json{{"bio", 3}}, &sam).status, 400);
  EXPECT_EQ(patch("/users/self", json{{"website", "x"}}, &sam).status, 400);
  EXPECT_EQ(patch("/users/self", json{{"bio", std::string(2000, 'a')}}, &sam).status, 400);
  // Fields are picked from a fixed set, and asking for one outside it is an error, not an empty
  // answer.
  EXPECT_EQ(get("/users/" + sam.id + "?f=password").status, 400);
  EXPECT_EQ(get("/users/nope").status, 404);
}

TEST_F(ProfileTest, BalancesAreTheirOwnersOnly) {
  Account sam = signUp("sam");
  EXPECT_EQ(get("/users/" + sam.id + "/balance", &sam).value(), json({{"total", 0}}));
  // A known caller asking for someone else's balance gets 403; without a caller the answer is 401.
  EXPECT_EQ(get("/users/" + std::string(kSeedNova) + "/balance", &sam).status, 403);
  EXPECT_EQ(get("/users/" + std::string(kSeedNova) + "/balance").status, 401);
  EXPECT_EQ(get("/users?username=nova").value()["id"], kSeedNova);
  EXPECT_EQ(get("/users?username=nobody").status, 404);
  EXPECT_EQ(get("/users").status, 400);
}

}  // namespace
}  // namespace oblar::devserver::testing
