// A local player arriving against the local web service through the real web client: the
// player module builds it, its body takes the seeded record's colours, and AvatarLoaded comes
// once the wearables are on.
#include <memory>
#include <optional>
#include <string>

#include "bundle/bundle.hpp"
#include "devserver_fixture.hpp"
#include "platform/curl_http.hpp"
#include "platform/http_item_source.hpp"
#include "platform/map_shape.hpp"
#include "play/camera_modes.hpp"
#include "play/player.hpp"
#include "tests/support/test_http_server.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

class PlayerArrivalTest : public DevServerTest {
 protected:
  // The built-in items are added to the bundle and the client is in place before the item source,
  // which works on the same platform, is installed.
  void SetUp() override {
    DevServerTest::SetUp();
    auto client = std::make_unique<CurlHttpClient>(CurlHttpOptions{.connectTimeoutMs = 2000, .timeoutMs = 5000});
    http_ = client.get();
    http_->setApiOrigin("http://127.0.0.1:" + std::to_string(port_));
    f_.platform.setHttpClient(std::move(client));
    bundle::addBuiltInItems(f_.platform.appBundle());
    f_.platform.setItemSource(std::make_shared<HttpItemSource>(f_.platform, nullptr));
  }

  // Undoes the setup backwards: the item source goes before the client, and the client before the
  // service.
  void TearDown() override {
    f_.platform.setItemSource(nullptr);
    f_.platform.setHttpClient(nullptr);
    DevServerTest::TearDown();
  }

  bool pump(const std::function<bool()>& done) {
    return oblar::testing::pumpUntil(*http_, [&] { f_.world.step(1.0 / 60); }, done);
  }

  oblar::testing::WorldFixture f_;
  CurlHttpClient* http_ = nullptr;
};

TEST_F(PlayerArrivalTest, TheLocalPlayerIsDressedFromTheServiceBeforeAvatarLoaded) {
  // Loaded before the arrival, so that the player handed out below is a Player; the cast and the
  // check after it make sure of that.
  f_.world.require<PlayerModule>();
  auto& bus = f_.world.require<LocalEvent>();
  struct Seen {
    SceneObjectPtr player;
    std::size_t wearables = 0;
    std::optional<RgbaColor> skin;
  };
  // Holds what was true at the moment of the event. Reading the player after the wait would not
  // show whether the wearables were on before AvatarLoaded or came later.
  std::optional<Seen> seen;
  auto listener = bus.Listen(LocalEvent::Name::AvatarLoaded, [&](const Args& args) {
    auto player = args.at(0).asObjectOf<Player>();
    // A failed assertion here leaves just the callback; seen stays empty and the wait below fails
    // too.
    ASSERT_TRUE(player);
    const auto* worn = player->equipments();
    // A player without equipment counts as zero wearables, so the comparison fails in place of a
    // null access.
    seen = Seen{player, worn ? worn->size() : 0,
                player->Head()->palette().color(AvatarModule::SKIN_1_PALETTE_INDEX)};
  });
  auto player = std::dynamic_pointer_cast<Player>(f_.world.require<Players>().arrive({1, "nova", kSeedNova, true}));
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->Avatar());
  f_.world.root()->addChild(player);
  ASSERT_TRUE(pump([&] { return seen.has_value(); }));
  EXPECT_EQ(seen->player, player);
  // The four wearables and the skin colour come from nova's seeded record, so they show that the
  // body was dressed from the service's answers.
  EXPECT_EQ(seen->wearables, 4u);
  EXPECT_EQ(seen->skin, RgbaColor(240, 200, 170));
  EXPECT_EQ(player->equipments()->at("hair")->name(), "star_hair");
  EXPECT_TRUE(f_.world.require<CameraModes>().avatarLoaded(*player));

  // Standing on a real map block, it knows the block under it.
  f_.world.map()->addBlock(RgbaColor(90, 160, 90), {0, 0, 0});
  // The player is set down over the block just added, at a height a little above it.
  player->setPosition({2.5, 5.2, 2.5});
  auto under = player->BlockUnderneath();
  // Two things are checked before the coordinates are read: that there is an answer at all, and
  // that it names a block.
  ASSERT_TRUE(under && *under);
  EXPECT_EQ((*under)->coords, (BlockCoords{0, 0, 0}));
}

}  // namespace
}  // namespace oblar::devserver::testing
