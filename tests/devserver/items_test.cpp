/*
 * Runs the item routes of the local service over HTTP: drafts are created, patched, copied, liked
 * and listed, and the seeded items are read for their market facts. Each test starts with a fresh
 * sign-up of sam, whose account signs the writes. The list tests go through one helper that turns
 * an answer into "repo.name" strings, so a single comparison checks the filter, the order and the
 * paging together.
 */
#include "devserver_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

class ItemsTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    sam = signUp("sam");
  }
  // The query is appended as it stands, so it must bring its own "?". The answer's order is kept,
  // which lets callers check sorting as well as content.
  std::vector<std::string> names(const std::string& query) {
    std::vector<std::string> out;
    json answer = get("/itemdrafts" + query).value();
    for (const auto& i : answer["results"]) {
      out.push_back(i["repo"].get<std::string>() + "." + i["name"].get<std::string>());
    }
    return out;
  }
  Account sam;
};

TEST_F(ItemsTest, CreatePatchLikeAndRead) {
  Answer created = post("/itemdrafts", json{{"name", "my_sword_2"}}, &sam);
  ASSERT_EQ(created.status, 200) << created.body;
  json item = created.value();
  EXPECT_EQ(item["repo"], "sam");
  EXPECT_EQ(item["name"], "my_sword_2");
  EXPECT_FALSE(item.contains("category"));
  EXPECT_EQ(item["likes"], 0);
  const std::string id = item["id"];

  // A name is taken once its author has a draft of it, so the same post again is a conflict.
  EXPECT_EQ(post("/itemdrafts", json{{"name", "my_sword_2"}}, &sam).status, 409);
  EXPECT_EQ(post("/itemdrafts", json{{"name", "My Sword"}}, &sam).status, 400);  // not a slug
  EXPECT_EQ(post("/itemdrafts", json{{"name", "cap"}, {"category", "hat"}}, &sam).status, 400);

  json patched = patch("/itemdrafts/" + id, json{{"description", "Sharp."}}, &sam).value();
  EXPECT_EQ(patched["description"], "Sharp.");
  Account kim = signUp("kim");
  EXPECT_EQ(patch("/itemdrafts/" + id, json{{"description", "Mine."}}, &kim).status, 403);

  // The like goes by the item's id and belongs to the caller: kim and sam read the same item, yet
  // "liked" is true for kim and false for sam.
  EXPECT_EQ(patch("/items/" + id + "/likes", json{{"value", true}}, &kim).status, 200);
  json read = get("/items/" + id, &kim).value()["item"];
  EXPECT_EQ(read["likes"], 1);
  EXPECT_EQ(read["liked"], true);
  EXPECT_EQ(read["description"], "Sharp.");
  EXPECT_EQ(get("/items/" + id, &sam).value()["item"]["liked"], false);
  EXPECT_EQ(patch("/items/nope/likes", json{{"value", true}}, &kim).status, 404);
}

TEST_F(ItemsTest, CopyTakesTheOriginalsCategory) {
  json copy = post("/itemdrafts", json{{"name", "my_hair"}, {"original", "nova.star_hair"}}, &sam).value();
  EXPECT_EQ(copy["category"], "hair");
  EXPECT_EQ(post("/itemdrafts", json{{"name", "other"}, {"original", "nova.nothing"}}, &sam).status, 404);
}

TEST_F(ItemsTest, DraftFilter) {
  post("/itemdrafts", json{{"name", "hat"}}, &sam);
  post("/itemdrafts", json{{"name", "cape"}, {"category", "jacket"}}, &sam);
  // The hat was posted first and the cape second, so newest first puts the cape ahead.
  EXPECT_EQ(names("?repo=sam"), (std::vector<std::string>{"sam.cape", "sam.hat"}));
  // "null" asks for items without a category, which drops the cape with its "jacket".
  EXPECT_EQ(names("?repo=sam&category=null"), std::vector<std::string>{"sam.hat"});
  EXPECT_EQ(names("?repo=nova&category=hair&category=jacket"),
            (std::vector<std::string>{"nova.cloud_jacket", "nova.star_hair"}));
  // The gallery: plain items of 5 blocks or more, newest first.
  EXPECT_EQ(names("?minBlock=5&category=null&page=1&perpage=250"),
            (std::vector<std::string>{"pixel.pixel_sword", "brick.stone_axe", "ada.teapot", "nova.lantern"}));
  // Of the four matches above, three fill page 1 and the lantern is left for page 2.
  EXPECT_EQ(names("?minBlock=5&category=null&page=2&perpage=3"), std::vector<std::string>{"nova.lantern"});
  EXPECT_EQ(names("?search=stone+axe"), std::vector<std::string>{"brick.stone_axe"});  // "_" matches a space
  EXPECT_EQ(names("?search=PIXEL&category=null"), std::vector<std::string>{"pixel.pixel_sword"});
  EXPECT_EQ(get("/itemdrafts?perpage=0").status, 400);
  EXPECT_EQ(get("/itemdrafts?page=x").status, 400);
  // Unlike category, minBlock may be given once.
  EXPECT_EQ(get("/itemdrafts?minBlock=1&minBlock=2").status, 400);
}

TEST_F(ItemsTest, MarketFactsOfSeededItems) {
  struct Case {
    const char* id;
    std::optional<int> current, max, price;
  };
  const Case cases[] = {
      {"20000000-0000-4000-8000-000000000005", 12, 100, 25},  // the lantern
      {"20000000-0000-4000-8000-000000000009", 0, 0, 0},      // the axe, not for sale yet
      {"20000000-0000-4000-8000-000000000008", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    json item = get(std::string("/items/") + c.id).value()["item"];
    // An item without market facts must lack the key altogether; a zero supply, as on the axe, is
    // still sent.
    EXPECT_EQ(item.contains("currentSupply"), c.current.has_value());
    if (!c.current) continue;
    EXPECT_EQ(item["currentSupply"], *c.current);
    EXPECT_EQ(item["maxSupply"], *c.max);
    EXPECT_EQ(item["listingPrice"], *c.price);
  }
}

}  // namespace
}  // namespace oblar::devserver::testing
