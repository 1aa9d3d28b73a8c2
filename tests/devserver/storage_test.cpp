#include "devserver_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

using StorageTest = DevServerTest;

TEST_F(StorageTest, DataOutlivesARestartAndTheSeedIsNotRepeated) {
  Account sam = signUp("sam");
  std::string id = post("/worlddrafts", json{{"title", "Keep Me"}}, &sam).value()["id"];
  patch("/worlds/" + std::string(kSeedSkyIslands) + "/likes", json{{"value", true}}, &sam);
  restartServer();
  EXPECT_EQ(get("/worlds/" + id, &sam).value()["world"]["title"], "Keep Me");
  EXPECT_EQ(get("/worlds/" + std::string(kSeedSkyIslands), &sam).value()["world"]["likes"], 4);
  EXPECT_EQ(get("/worlds?category=featured").value()["worlds"].size(), 3u);
}

class UnseededTest : public DevServerTest {
 protected:
  DevServerOptions options() override {
    DevServerOptions o = DevServerTest::options();
    o.seed = seed;
    return o;
  }
  SeedMode seed = SeedMode::Never;
};

TEST_F(UnseededTest, NeverSeedsThenAlwaysAddsTheCatalogue) {
  EXPECT_EQ(get("/worlds").value(), json({{"worlds", json::array()}}));
  Account nova = signUp("nova");  // a seed name, taken before seeding
  seed = SeedMode::Always;
  restartServer();
  EXPECT_EQ(get("/users?username=nova").value()["id"], nova.id);
  EXPECT_EQ(get("/worlds?category=featured").value()["worlds"].size(), 2u);  // nova's seed worlds stay out
  EXPECT_EQ(get("/itemdrafts?repo=nova").value()["results"].size(), 0u);
}

}  // namespace
}  // namespace oblar::devserver::testing
