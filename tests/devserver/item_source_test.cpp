// Items through the app's item store and HTTP item source over libcurl, against the local web
// service in-process, stepped by a world.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bundle/bundle.hpp"
#include "devserver_fixture.hpp"
#include "platform/accounts.hpp"
#include "platform/curl_http.hpp"
#include "platform/http_item_source.hpp"
#include "platform/item_store.hpp"
#include "tests/support/test_http_server.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

using oblar::testing::WorldFixture;

// Builds an item of one shape, a row of blocks along x in a single colour. The length is also the
// block count, so bar(7, ...) has 7 blocks, and bars of different lengths or colours compare
// unequal.
VoxelItemData bar(int length, RgbaColor colour) {
  VoxelItemData item;
  VoxelShapeData s;
  s.name = "bar";
  s.palette = {colour};
  s.resize({0, 0, 0}, {length, 1, 1});
  for (int x = 0; x < length; ++x) s.setBlock(x, 0, 0, 1);
  item.shapes = {s};
  return item;
}

// The exact bytes of the item's voxel file as a string, for comparing with response bodies or
// sending by hand.
std::string fileText(const VoxelItemData& item) {
  ByteData bytes = writeVoxelFile(item);
  return std::string(bytes.begin(), bytes.end());
}

// Puts the real HTTP client and item source into a test world's platform and points them at the
// in-process service. The helpers start a request, step the world until its callback has run, and
// return the outcome, so the tests read as if the calls were synchronous.
class ItemSourceTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    auto client = std::make_unique<CurlHttpClient>(CurlHttpOptions{.connectTimeoutMs = 2000, .timeoutMs = 5000});
    // The plain pointer is taken before ownership moves to the platform below; it is good until
    // TearDown replaces the client.
    http_ = client.get();
    http_->setApiOrigin("http://127.0.0.1:" + std::to_string(port_));
    f_.platform.setHttpClient(std::move(client));
    f_.platform.setItemSource(std::make_shared<HttpItemSource>(
        f_.platform, std::make_unique<ItemCache>(dir_ / "cache", 1 << 20)));
    store_ = &f_.world.require<ItemStore>();
    sam_ = signUp("sam");
    bo_ = signUp("bo");
    signIn(sam_);
    // The draft has to exist before a test saves to it, since the service answers 404 for a file
    // of an unknown item.
    ASSERT_EQ(post("/itemdrafts", json{{"name", "bar"}}, &sam_).status, 200);
  }

  void TearDown() override {
    // The platform lets go of the item source before the HTTP client, and of both before the base
    // fixture is torn down.
    f_.platform.setItemSource(nullptr);
    f_.platform.setHttpClient(nullptr);
    DevServerTest::TearDown();
  }

  // The stored user is whom the item store saves for; the web client takes the identity.
  void signIn(const Account& a) {
    f_.platform.accounts().storeCredentials(f_.access(), {a.id, a.token, a.username});
  }

  // Steps the world until the flag is set (a bounded number of frames).
  void pump(const bool& done) {
    // The flag comes in by reference and the condition reads it anew each time. Passed by value,
    // it would stay false and the wait would run to its limit.
    EXPECT_TRUE(oblar::testing::pumpUntil(*http_, [&] { f_.world.step(1.0 / 60); }, [&] { return done; }))
        << "no answer";
  }

  // Returns empty when the store reports no item. A load that is never answered returns empty too,
  // but pump has then recorded a failure.
  std::optional<VoxelItemData> load(const std::string& reference) {
    bool done = false;
    std::optional<VoxelItemData> got;
    store_->load(reference, [&](std::optional<VoxelItemData> item) {
      got = std::move(item);
      done = true;
    });
    pump(done);
    return got;
  }

  // Returns an empty string on success and the error otherwise. The store can refuse at once
  // through its return value, in which case no callback is awaited; otherwise the error comes from
  // the callback.
  std::string save(const std::string& reference, const VoxelItemData& item) {
    bool done = false;
    std::string outcome = "not answered";
    std::string now = store_->save(reference, item, [&](const std::string& error) {
      outcome = error;
      done = true;
    });
    if (!now.empty()) return now;
    pump(done);
    return outcome;
  }

  // Goes straight to the item source, past the store's ownership check, so that the service's own
  // refusals and malformed bytes can be tested.
  std::string upload(const std::string& reference, const ByteData& bytes) {
    bool done = false;
    std::string outcome;
    f_.platform.itemSource().upload(ItemReference::require(reference), bytes, [&](std::string error) {
      outcome = std::move(error);
      done = true;
    });
    pump(done);
    return outcome;
  }

  WorldFixture f_;
  CurlHttpClient* http_ = nullptr;
  ItemStore* store_ = nullptr;
  Account sam_, bo_;
};

TEST_F(ItemSourceTest, UploadReadBackAndBlockCount) {
  EXPECT_EQ(save("sam.bar", bar(7, RgbaColor(200, 40, 40))), "");
  EXPECT_EQ(load("sam.bar"), bar(7, RgbaColor(200, 40, 40)));
  Answer raw = get("/item-files/sam/bar");
  EXPECT_EQ(raw.body, fileText(bar(7, RgbaColor(200, 40, 40))));
  EXPECT_EQ(raw.contentType, "application/octet-stream");
  // The block count follows the file: the bar of 7 now lists among items of 5 blocks or more.
  json listed = get("/itemdrafts?repo=sam&minBlock=5").value();
  ASSERT_EQ(listed["results"].size(), 1u);
  EXPECT_EQ(listed["results"][0]["name"], "bar");

  // The thumbnail goes the same way.
  ByteData png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};
  bool done = false;
  // Starts as something other than the empty string, because empty means success and must come
  // from the callback.
  std::string outcome = "none";
  f_.platform.itemSource().uploadThumbnail(ItemReference::require("sam.bar"), png, [&](std::string e) {
    outcome = std::move(e);
    done = true;
  });
  pump(done);
  EXPECT_EQ(outcome, "");
  Answer thumbnail = get("/item-files/sam/bar/thumbnail");
  EXPECT_EQ(thumbnail.body, std::string(png.begin(), png.end()));
  EXPECT_EQ(thumbnail.contentType, "image/png");
}

TEST_F(ItemSourceTest, RefusedUploadsAreErrorsAndKeepTheOldFile) {
  ASSERT_EQ(save("sam.bar", bar(3, RgbaColor(1, 2, 3))), "");

  // The repository is sam's own, so the store lets the save through and the 404 comes from the
  // service.
  EXPECT_EQ(save("sam.nothing", bar(1, RgbaColor(1, 1, 1))), "Error (404): no such item");
  EXPECT_EQ(f_.lines().back(), "❌ item store: can't save sam.nothing: Error (404): no such item");
  signIn(bo_);
  // The item store refuses another user's item before asking; the service refuses it too.
  EXPECT_EQ(save("sam.bar", bar(9, RgbaColor(9, 9, 9))), "sam.bar is not in your repository (bo)");
  EXPECT_EQ(upload("sam.bar", writeVoxelFile(bar(9, RgbaColor(9, 9, 9)))),
            "Error (403): this item belongs to another user");
  // With the identity removed the request carries no user headers, so the answer is 401 and not
  // the 403 given to bo; signing in as sam below sets it again.
  http_->setIdentity(std::nullopt);
  EXPECT_EQ(upload("sam.bar", writeVoxelFile(bar(9, RgbaColor(9, 9, 9)))),
            "Error (401): this request needs the user ID and token headers");

  signIn(sam_);
  // The input is five bytes long, and the error names offset 5, the point where the data runs out.
  EXPECT_EQ(upload("sam.bar", {'O', 'B', 'V', 'X', 1}), "Error (400): voxel file: truncated at byte 5");
  // 5 << 20 is 5,242,880 bytes. The zeros are no voxel file either, so the 413 shows that the size
  // is judged before the content.
  ByteData large(5 << 20, 0);
  EXPECT_EQ(upload("sam.bar", large), "Error (413): the body is too large");
  EXPECT_EQ(upload("sam.nothing", writeVoxelFile(bar(1, RgbaColor(1, 1, 1)))), "Error (404): no such item");
  EXPECT_EQ(get("/item-files/sam/bar").body, fileText(bar(3, RgbaColor(1, 2, 3))));  // the old file stays
}

TEST_F(ItemSourceTest, NewDraftsStartWithTheirTemplateAndDuplicatesWithTheOriginal) {
  // A bundle apart from the platform's, used only to work out the expected contents.
  AppBundle templates;
  bundle::addTemplateItems(templates);
  bundle::addWearableItems(templates);
  // "sam.bar" was made without a category: the one-cube template.
  EXPECT_EQ(load("sam.bar"), templates.load("official.one_cube_template"));

  ASSERT_EQ(post("/itemdrafts", json{{"name", "cap"}, {"category", "hair"}}, &sam_).status, 200);
  auto hairTemplate = templates.load("official.hair_template");
  // Holds whether or not the bundle has a hair template: without one, the draft is expected to
  // start as the one-cube template.
  EXPECT_EQ(load("sam.cap"), hairTemplate ? hairTemplate : templates.load("official.one_cube_template"));

  ASSERT_EQ(post("/itemdrafts", json{{"name", "lamp"}, {"original", "nova.lantern"}}, &sam_).status, 200);
  auto lantern = bundle::seededItemContent("nova.lantern");
  ASSERT_TRUE(lantern);
  EXPECT_EQ(load("sam.lamp"), lantern);
  // Compares the stored files byte for byte, which is stricter than the comparison of decoded
  // items above.
  EXPECT_EQ(get("/item-files/sam/lamp").body, get("/item-files/nova/lantern").body);
}

TEST_F(ItemSourceTest, TheCacheServesWhileTheServiceIsAwayAndFollowsNewerFiles) {
  ASSERT_EQ(save("sam.bar", bar(2, RgbaColor(10, 20, 30))), "");
  EXPECT_EQ(load("sam.bar"), bar(2, RgbaColor(10, 20, 30)));

  server_->stop();
  EXPECT_EQ(load("sam.bar"), bar(2, RgbaColor(10, 20, 30)));
  ASSERT_FALSE(f_.lines().empty());
  // rfind with position 0 tests for a prefix; the reason after the bracket is left open, and the
  // rest of the line is checked separately.
  EXPECT_EQ(f_.lines().back().rfind("⚠️ item store: the web service can't be reached (", 0), 0u) << f_.lines().back();
  EXPECT_NE(f_.lines().back().find("using the cached copy of sam.bar"), std::string::npos);
  EXPECT_FALSE(load("sam.never_cached"));

  // Back on, a file changed elsewhere replaces the cached one.
  startServer();
  // The origin is built again from port_, so the client follows the service even if the restart
  // gave it another port.
  http_->setApiOrigin("http://127.0.0.1:" + std::to_string(port_));
  httplib::Client raw = client();
  // This upload goes round the item store, whose cache still holds the bar of 2. The load after it
  // must fetch the bar of 4, and the load after the second stop shows that the cache was replaced
  // as well.
  auto put = raw.Put("/item-files/sam/bar", identity(&sam_), fileText(bar(4, RgbaColor(5, 5, 5))),
                     "application/octet-stream");
  ASSERT_TRUE(put && put->status == 200);
  EXPECT_EQ(load("sam.bar"), bar(4, RgbaColor(5, 5, 5)));
  server_->stop();
  EXPECT_EQ(load("sam.bar"), bar(4, RgbaColor(5, 5, 5)));
}

TEST_F(ItemSourceTest, UnchangedFilesAreAnsweredFromTheCache) {
  ASSERT_EQ(save("sam.bar", bar(2, RgbaColor(10, 20, 30))), "");
  httplib::Client raw = client();
  auto first = raw.Get("/item-files/sam/bar");
  ASSERT_TRUE(first);
  const std::string tag = first->get_header_value("ETag");
  ASSERT_FALSE(tag.empty());
  // Sending the tag back asks for the file only if it changed; the service answers 304 with no
  // body.
  auto again = raw.Get("/item-files/sam/bar", {{"If-None-Match", tag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  EXPECT_EQ(load("sam.bar"), bar(2, RgbaColor(10, 20, 30)));  // the cached copy, confirmed
}

TEST_F(ItemSourceTest, ACancelledLoadCallsNothingAndBuiltInItemsNeedNoRequest) {
  AppBundle& bundle = f_.platform.appBundle();
  bundle::addTemplateItems(bundle);
  int calls = 0;
  RequestHandle handle = store_->load("sam.bar", [&](auto) { ++calls; });
  EXPECT_TRUE(handle.isActive());
  handle.cancel();
  std::vector<std::string> sent;
  // The log is attached after the cancelled load was started, so that request isn't counted among
  // the lines the built-in load must not cause.
  http_->setLog([&](const std::string& line) { sent.push_back(line); });
  bool builtIn = false;
  // The flag is set only if an item arrives, so an empty answer fails in pump.
  store_->load("official.one_cube_template", [&](std::optional<VoxelItemData> item) { builtIn = item.has_value(); });
  pump(builtIn);
  EXPECT_TRUE(sent.empty());  // the built-in item asked nothing of the service
  // Let the cancelled request's answer come in too.
  for (int i = 0; i < 60 && http_->inFlight() > 0; ++i) {
    // Each round waits up to 20 ms, so 60 rounds spend at most about 1.2 s on waiting before the
    // checks run.
    http_->waitForActivity(20);
    f_.world.step(1.0 / 60);
  }
  f_.world.step(1.0 / 60);
  EXPECT_EQ(http_->inFlight(), 0u);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(handle.isActive());

  // The same counter is used again, so it must still be 0 after cancelling a shape load too.
  auto shape = store_->loadShape("sam.bar", false, [&](auto) { ++calls; });
  shape.cancel();
  for (int i = 0; i < 60 && http_->inFlight() > 0; ++i) {
    http_->waitForActivity(20);
    f_.world.step(1.0 / 60);
  }
  f_.world.step(1.0 / 60);
  EXPECT_EQ(calls, 0);
}

TEST_F(ItemSourceTest, SeedItemsHaveTheirContent) {
  for (const char* name : {"nova.lantern", "brick.red_brick", "brick.stone_axe", "ada.teapot", "ada.tiny_sprout",
                           "pixel.pixel_sword"}) {
    auto content = bundle::seededItemContent(name);
    ASSERT_TRUE(content) << name;
    EXPECT_EQ(load(name), content) << name;
  }
  for (const char* name : {"official.hair", "nova.star_hair", "pixel.neon_boots"}) {
    // A name for which the bundle has no wearable is skipped without a failure.
    if (auto wearable = bundle::seededWearable(name)) {
      EXPECT_EQ(load(name), wearable) << name;
    }
  }
}

}  // namespace
}  // namespace oblar::devserver::testing
