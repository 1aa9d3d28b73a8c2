/*
 * Checks the world endpoints over HTTP against the seeded catalogue plus drafts made by each test.
 * Most tests create worlds through the fixture's helper, then compare titles, status codes or
 * whole JSON objects from later requests. Many expected counts and orders come from the seed, so a
 * change to the catalogue changes them too.
 */
#include "devserver_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

class WorldsTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    sam = signUp("sam");
  }
  // Uses EXPECT because the ASSERT macros work only in functions that return void. After a failure
  // it still parses the body, so the printed body tells the cause.
  json create(const json& body, const Account& who) {
    Answer a = post("/worlddrafts", body, &who);
    EXPECT_EQ(a.status, 200) << a.body;
    return a.value();
  }
  // Keeps the order of the answer, so comparing with a vector checks the sorting as well.
  static std::vector<std::string> titles(const json& answer) {
    std::vector<std::string> out;
    for (const auto& w : answer["worlds"]) out.push_back(w["title"]);
    return out;
  }
  Account sam;
};

TEST_F(WorldsTest, DraftCreatedPatchedLikedAndPublished) {
  json world = create({{"title", "Moon Base"}}, sam);
  // The length of a UUID in text form: 32 digits and four hyphens.
  EXPECT_EQ(world["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(world["title"], "Moon Base");
  EXPECT_EQ(world["author-name"], "sam");
  EXPECT_EQ(world["author-id"], sam.id);
  EXPECT_EQ(world["likes"], 0);
  EXPECT_EQ(world["views"], 0);
  EXPECT_EQ(world["liked"], false);
  EXPECT_TRUE(world["created"].is_string());
  const std::string id = world["id"];

  // The patch names only the description, so the title has to survive it.
  json patched = patch("/worlddrafts/" + id, json{{"description", "Low gravity."}}, &sam).value();
  EXPECT_EQ(patched["description"], "Low gravity.");
  EXPECT_EQ(patched["title"], "Moon Base");

  EXPECT_EQ(patch("/worlds/" + id + "/likes", std::string(R"({"value":true})"), &sam).status, 200);
  json fetched = get("/worlds/" + id, &sam).value()["world"];
  // The count is the same for everyone, while liked depends on who asks: true for sam, false
  // without an account.
  EXPECT_EQ(fetched["likes"], 1);
  EXPECT_EQ(fetched["liked"], true);
  EXPECT_EQ(get("/worlds/" + id).value()["world"]["liked"], false);  // anonymous

  json recent = get("/worlds?category=recent").value();
  EXPECT_EQ(titles(recent).front(), "Moon Base");
  // The plus stands for a space, and the words occur only in the description, in other case, so
  // search covers descriptions and ignores case.
  EXPECT_EQ(titles(get("/worlds?category=recent&search=low+gravity").value()),
            std::vector<std::string>{"Moon Base"});

  patch("/worlds/" + id + "/likes", json{{"value", false}}, &sam);
  EXPECT_EQ(get("/worlds/" + id, &sam).value()["world"]["likes"], 0);
}

TEST_F(WorldsTest, TakenTitleIs409AndAnotherUsersWorldIs403) {
  json world = create({{"title", "Moon Base"}}, sam);
  EXPECT_EQ(post("/worlddrafts", json{{"title", "Moon Base"}}, &sam).status, 409);
  json second = create({{"title", "Mars Base"}}, sam);
  // Renaming is held to the same rule as creating: sam's second world cannot take the title of the
  // first.
  EXPECT_EQ(
      patch("/worlddrafts/" + second["id"].get<std::string>(), json{{"title", "Moon Base"}}, &sam).status,
      409);

  Account kim = signUp("kim");
  create({{"title", "Moon Base"}}, kim);  // titles are per author
  Answer refused = patch("/worlddrafts/" + world["id"].get<std::string>(), json{{"title", "Mine"}}, &kim);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.value()["error"]["status"], 403);
  // The refused patch must not have changed the title on its way to the 403.
  EXPECT_EQ(get("/worlds/" + world["id"].get<std::string>()).value()["world"]["title"], "Moon Base");
  // An existing world of someone else gives 403, an unknown id 404.
  EXPECT_EQ(patch("/worlddrafts/" + std::string(kSeedSkyIslands), json{{"title", "Mine"}}, &kim).status, 403);
  EXPECT_EQ(patch("/worlddrafts/nope", json{{"title", "Mine"}}, &kim).status, 404);
}

TEST_F(WorldsTest, PublishedListsAndSearch) {
  auto featured = titles(get("/worlds?category=featured").value());
  EXPECT_EQ(featured, (std::vector<std::string>{"Sky Islands", "Lava Run", "Cozy Village"}));  // by likes
  EXPECT_EQ(titles(get("/worlds").value()).size(), 6u);  // recent by default
  EXPECT_EQ(titles(get("/worlds?category=featured&search=sky+islands").value()),
            std::vector<std::string>{"Sky Islands"});
  // %2B decodes to a real plus sign, unlike the bare plus above, and still has to match the space
  // in the title.
  EXPECT_EQ(titles(get("/worlds?category=recent&search=sky%2Bislands").value()),
            std::vector<std::string>{"Sky Islands"});
  EXPECT_EQ(titles(get("/worlds?category=recent&search=BRICK").value()).size(), 2u);  // the author's name
  // An unknown category is an error, not an empty list.
  EXPECT_EQ(get("/worlds?category=popular").status, 400);
}

TEST_F(WorldsTest, DraftFilter) {
  create({{"title", "Alpha"}, {"category", "race"}}, sam);
  create({{"title", "Beta"}}, sam);
  create({{"title", "Gamma"}}, sam);
  // Newest first, the reverse of the order of creation.
  EXPECT_EQ(titles(get("/worlddrafts?repo=sam").value()),
            (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));
  // Pages count from 1: with two to a page, Gamma and Beta fill the first and Alpha is left for
  // the second.
  EXPECT_EQ(titles(get("/worlddrafts?repo=sam&page=2&perpage=2").value()), std::vector<std::string>{"Alpha"});
  EXPECT_EQ(titles(get("/worlddrafts?repo=sam&category=race").value()), std::vector<std::string>{"Alpha"});
  // The word null selects drafts that have no category, not a category of that name.
  EXPECT_EQ(titles(get("/worlddrafts?repo=sam&category=null").value()),
            (std::vector<std::string>{"Gamma", "Beta"}));
  // Repeated repo parameters add up: sam's three drafts and one of ada's.
  EXPECT_EQ(titles(get("/worlddrafts?repo=sam&repo=ada").value()).size(), 4u);
  EXPECT_EQ(titles(get("/worlddrafts?search=alp").value()), std::vector<std::string>{"Alpha"});
}

TEST_F(WorldsTest, ThumbnailsAndServers) {
  Answer png = get("/world-thumbnail/" + std::string(kSeedSkyIslands));
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.contentType, "image/png");
  EXPECT_EQ(png.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // A world without a picture gives 400, an unknown world 404.
  EXPECT_EQ(get("/world-thumbnail/" + std::string(kSeedCloudGarden)).status, 400);  // has none
  EXPECT_EQ(get("/world-thumbnail/nope").status, 404);

  json servers = get("/servers?worldID=" + std::string(kSeedSkyIslands) + "&tag=any").value()["servers"];
  ASSERT_EQ(servers.size(), 3u);
  // Whole objects are compared, so an extra key fails too: dev-mode must be absent here and
  // present only where it is true.
  EXPECT_EQ(servers[0], json({{"address", "us-1:127.0.0.1:21001"}, {"players", 5}, {"max-players", 16}}));
  EXPECT_EQ(servers[1],
            json({{"address", "eu-1:127.0.0.1:21005"}, {"players", 2}, {"max-players", 16}, {"dev-mode", true}}));
  EXPECT_EQ(servers[2],
            json({{"address", "sg-1:127.0.0.1:21002"}, {"max-players", 16}}));  // zero players left out
  json lava = get("/servers?worldID=10000000-0000-4000-8000-000000000003").value()["servers"];
  EXPECT_EQ(lava[0]["dev-mode"], true);
  json none = get("/servers?worldID=" + std::string(kSeedCloudGarden)).value();
  // A world without servers gives an empty array, not an error or a missing key; leaving out
  // worldID is the error.
  EXPECT_EQ(none, json({{"servers", json::array()}}));
  EXPECT_EQ(get("/servers").status, 400);
}

}  // namespace
}  // namespace oblar::devserver::testing
