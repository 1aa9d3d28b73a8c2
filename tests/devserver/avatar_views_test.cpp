// Seeded users' bodies and heads built through the real web client against the local web
// service: records from its avatar routes, the seed's wearables from its item files, the
// official ones from the app bundle.
#include <memory>
#include <optional>
#include <string>

#include "bundle/bundle.hpp"
#include "devserver_fixture.hpp"
#include "platform/curl_http.hpp"
#include "platform/http_item_source.hpp"
#include "platform/item_store.hpp"
#include "play/equipments.hpp"
#include "play/ui_avatar.hpp"
#include "tests/support/test_http_server.hpp"
#include "tests/support/ui_fixture.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

// Connects a test world to the running server: the platform gets a real HTTP client and item
// source, and http_ stays at hand so that tests can drive the transfers themselves.
class AvatarViewsTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    auto client = std::make_unique<CurlHttpClient>(CurlHttpOptions{.connectTimeoutMs = 2000, .timeoutMs = 5000});
    // The raw pointer is taken before the move below, which hands ownership of the client to the
    // platform.
    http_ = client.get();
    http_->setApiOrigin("http://127.0.0.1:" + std::to_string(port_));
    f_.platform.setHttpClient(std::move(client));
    bundle::addBuiltInItems(f_.platform.appBundle());
    f_.platform.setItemSource(std::make_shared<HttpItemSource>(f_.platform, nullptr));
    oblar::testing::UIFixture::loadKit(f_.world);
  }

  // Takes the item source away before the HTTP client, and both before the server stops. http_
  // must not be used after this.
  void TearDown() override {
    f_.platform.setItemSource(nullptr);
    f_.platform.setHttpClient(nullptr);
    DevServerTest::TearDown();
  }

  // Steps the world a 60th of a second at a time while the client works, until done() holds.
  // Loading moves on only inside this loop, so a test has to pump before it looks at results.
  bool pump(const std::function<bool()>& done) {
    return oblar::testing::pumpUntil(*http_, [&] { f_.world.step(1.0 / 60); }, done);
  }

  // A seeded user's body once loaded, and the error if it failed.
  std::pair<AvatarBodyPtr, std::optional<std::string>> body(const std::string& user) {
    auto b = f_.world.require<AvatarModule>().get(user);
    // The outer optional tells whether the callback has run, the inner one holds its error, if
    // any. It is shared with the callback, which may still be called after this function has given
    // up and returned.
    auto done = std::make_shared<std::optional<std::optional<std::string>>>();
    // emplace fills the outer optional even when err is empty, so a successful load is not
    // mistaken for no answer.
    b->didLoad = [done](std::optional<std::string> err, const AvatarBodyPtr&) { done->emplace(err); };
    EXPECT_TRUE(pump([&] { return done->has_value(); })) << "no answer for " << user;
    return {b, done->value_or("no answer")};
  }

  // Gives the name of the item in a slot, or an empty string if the body has no equipment table or
  // nothing in that slot. The default iterator is never compared, because the table is tested
  // first.
  static std::string worn(const AvatarBody& b, const char* slot) {
    const auto* table = Equipments::equipmentsOf(b);
    auto it = table ? table->find(slot) : EquipmentTable::const_iterator();
    return table && it != table->end() ? it->second->name() : "";
  }

  oblar::testing::WorldFixture f_;
  CurlHttpClient* http_ = nullptr;
};

TEST_F(AvatarViewsTest, SeededUsersAreColouredAndDressedFromTheService) {
  auto& avatar = f_.world.require<AvatarModule>();
  struct Case {
    std::string user;
    const char* hair;
    const char* jacket;
    const char* boots;
    std::optional<RgbaColor> skin;
  };
  // nova appears by name and by id with the same expectations, since both must lead to the same
  // avatar. A row without a skin colour skips that check.
  const Case cases[] = {
      {"nova", "star_hair", "cloud_jacket", "boots", RgbaColor(240, 200, 170)},
      {kSeedNova, "star_hair", "cloud_jacket", "boots", RgbaColor(240, 200, 170)},
      {"pixel", "hair", "jacket", "neon_boots", std::nullopt},
      {kSeedAda, "hair", "jacket", "boots", RgbaColor(255, 220, 190)},
  };
  for (const auto& c : cases) {
    auto [b, err] = body(c.user);
    ASSERT_EQ(err, std::nullopt) << c.user;
    EXPECT_EQ(worn(*b, "hair"), c.hair) << c.user;
    EXPECT_EQ(worn(*b, "jacket"), c.jacket) << c.user;
    EXPECT_EQ(worn(*b, "pants"), "pants") << c.user;
    EXPECT_EQ(worn(*b, "boots"), c.boots) << c.user;
    if (c.skin) EXPECT_EQ(b->head()->palette().color(AvatarModule::SKIN_1_PALETTE_INDEX), c.skin) << c.user;
  }
  auto [nova, novaErr] = body("nova");
  EXPECT_EQ(avatar.getEyesColor(*nova), RgbaColor(40, 90, 200));
  EXPECT_EQ(avatar.getMouthColor(*nova), RgbaColor(180, 80, 90));

  auto [nobody, err] = body("nobody");
  // A failed load still hands back a body, but one without an equipment table.
  EXPECT_EQ(err, "Error (404): can't find user nobody.");
  EXPECT_EQ(Equipments::equipmentsOf(*nobody), nullptr);
}

TEST_F(AvatarViewsTest, SeededUsersHeadsAndPreviewsFillTheirNodes) {
  auto& views = f_.world.require<UIAvatar>();
  auto nova = views.getHead("nova", 64);
  // Held in `pixel`, but it is the head of the kSeedAda user; the user named "pixel" is the
  // preview on the next line.
  auto pixel = views.getHead(kSeedAda, 40);
  auto preview = views.get("pixel", 120);
  // The nodes exist at once and stay empty until their avatar has loaded, so the wait covers all
  // three before anything is dereferenced.
  ASSERT_TRUE(pump([&] { return nova->head() && pixel->head() && preview->body(); }));
  EXPECT_EQ(nova->head()->shape()->palette().color(AvatarModule::SKIN_1_PALETTE_INDEX), RgbaColor(240, 200, 170));
  // Hair is attached to the head shape itself, as its first child.
  EXPECT_EQ(nova->head()->shape()->child(0)->name(), "star_hair");
  // The loaded head is scaled to the 64 asked for; the tolerance only absorbs rounding.
  EXPECT_NEAR(nova->head()->Width(), 64, 1e-9);
  EXPECT_TRUE(views.cachedHead("nova"));
  EXPECT_TRUE(views.cachedHead(kSeedAda));
  EXPECT_NEAR(preview->body()->Width(), 120, 1e-9);
  EXPECT_FALSE(preview->pendingBody());
  // A cached head shows at once.
  EXPECT_TRUE(views.getHead("nova")->head());
}

}  // namespace
}  // namespace oblar::devserver::testing
