/*
 * Checks the settings window, the coins window and the notification permission helper through the
 * buttons and labels a user meets. Settings tests put values into the device bridge, show the
 * content in a modal, release buttons, and compare the bridge's value with the text on screen so
 * that the two cannot drift apart. Clearing the cache and logging out go through a confirmation
 * page pushed onto the same window. Coins tests leave the balance request pending and answer it by
 * hand, which lets them look at the content before, after and even without a live window.
 */
#include "shell/settings.hpp"

#include <gtest/gtest.h>

#include "platform/accounts.hpp"
#include "platform/device_bridge.hpp"
#include "platform/item_store.hpp"
#include "platform/shape_item.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world_services.hpp"
#include "shell/coins.hpp"
#include "shell/system_notifications.hpp"
#include "tests/support/fake_http.hpp"
#include "tests/support/ui_fixture.hpp"
#include "ui/uitheme.hpp"

namespace oblar::testing {
namespace {

struct SettingsFixture : UIFixture {
  // Binds to the platform of the base fixture, which is constructed before this member.
  DeviceBridge& bridge = platform.deviceBridge();
  SettingsModule& module() { return world.require<SettingsModule>(access()); }
  // The content shown in a window, laid out.
  std::pair<std::shared_ptr<Modal>, std::shared_ptr<SettingsContent>> open(const SettingsConfig& config = {}) {
    auto c = module().createModalContent(config);
    // Fixed figures and a fixed position keep the layout independent of the screen size.
    auto w = world.require<ModalModule>().create(
        c, [] { return 900.0; }, [] { return 480.0; }, [](Modal& m, bool) { m.node()->setPos(0, 0); });
    run(0.1);
    return {w, c};
  }
  // Takes the first element of each row, which is a caption for some rows and the button itself
  // for others. A row must therefore hold at least one element.
  std::vector<std::string> rowTexts(const SettingsContent& c) {
    std::vector<std::string> out;
    for (const auto& row : c.rows) out.push_back(row.elements.front()->Text());
    return out;
  }
};

// Pointer sensitivity stays within 0.1 and 2.0, and zoom sensitivity stops at 3.0. Values are
// changed behind the open window on purpose: a step must start from the bridge's current value. A
// copy of the initial 1.0 would not stay at 0.1 after a press on minus.
TEST(SettingsTest, SensitivityStepsAreClamped) {
  SettingsFixture f;
  auto [w, c] = f.open();
  auto& b = f.bridge;
  b.setPointerSensitivity(f.access(), 0.1);
  c->sensitivityMinus->release();
  EXPECT_DOUBLE_EQ(b.pointerSensitivity(), 0.1);
  EXPECT_EQ(c->sensitivityLabel->Text(), "Sensitivity: 0.1 ");
  b.setZoomSensitivity(f.access(), 3.0);
  c->zoomPlus->release();
  EXPECT_DOUBLE_EQ(b.zoomSensitivity(), 3.0);
  EXPECT_EQ(c->zoomLabel->Text(), "Zoom sensitivity: 3.0 ");
  b.setPointerSensitivity(f.access(), 1.0);
  for (int i = 0; i < 10; ++i) c->sensitivityPlus->release();
  EXPECT_EQ(c->sensitivityLabel->Text(), "Sensitivity: 2.0 ");
  // Repeated decimal steps can leave a small rounding error that the one-decimal label hides,
  // hence the tolerance.
  EXPECT_NEAR(b.pointerSensitivity(), 2.0, 1e-9);
}

TEST(SettingsTest, RenderQualityTiers) {
  SettingsFixture f;
  f.bridge.setRenderQualityRange({.lowest = 1, .highest = 3, .available = true});
  f.bridge.setRenderQualityTier(f.access(), 3);
  auto [w, c] = f.open();
  EXPECT_EQ(c->qualityLabel->Text(), "Render Quality: 3/3 ");
  // Already at the top tier, so plus changes nothing. The three presses on minus then go 3, 2, 1
  // and stay at 1.
  c->qualityPlus->release();
  EXPECT_EQ(f.bridge.renderQualityTier(), 3);
  for (int i = 0; i < 3; ++i) c->qualityMinus->release();
  EXPECT_EQ(f.bridge.renderQualityTier(), 1);
  EXPECT_EQ(c->qualityLabel->Text(), "Render Quality: 1/3 ");

  f.bridge.setRenderQualityRange({.lowest = 1, .highest = 3, .available = false});
  // A second content is opened because the first was built while the range was still available.
  auto [w2, c2] = f.open();
  EXPECT_TRUE(c2->qualityMinus->disabled());
  EXPECT_TRUE(c2->qualityPlus->disabled());
}

// The three numeric rows are in each case. After them come haptic feedback on mobile devices,
// fullscreen on Windows, then clear cache and logout when the configuration asks for them, in that
// order.
TEST(SettingsTest, RowsFollowTheDeviceAndTheConfiguration) {
  struct Case {
    bool mobile;
    std::string os;
    SettingsConfig config;
    std::vector<std::string> rows;
  };
  const std::vector<std::string> numeric{"Sensitivity: 1.0 ", "Zoom sensitivity: 1.0 ", "Render Quality: 2/4 "};
  // Works on a copy, so the shared list stays the same for the next case.
  auto with = [&](std::vector<std::string> extra) {
    auto r = numeric;
    r.insert(r.end(), extra.begin(), extra.end());
    return r;
  };
  const std::vector<Case> cases{
      {false, "Linux", {}, numeric},
      {true, "iOS", {}, with({"Haptic Feedback:"})},
      {false, "Windows", {.clearCache = true}, with({"Fullscreen:", "Clear cache"})},
      {false, "macOS", {.logout = true}, with({"Logout"})},
      {true, "Android", {.clearCache = true, .logout = true}, with({"Haptic Feedback:", "Clear cache", "Logout"})},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.os);
    SettingsFixture f;
    f.device.deviceFacts = {.isMobile = k.mobile, .operatingSystem = k.os};
    auto [w, c] = f.open(k.config);
    EXPECT_EQ(f.rowTexts(*c), k.rows);
    // Rows stand top to bottom, each centred.
    for (std::size_t r = 1; r < c->rows.size(); ++r) {
      // Since y grows upwards, a lower row has the smaller y. Starting at row 1 gives each
      // comparison a row above it.
      EXPECT_LT(c->rows[r].elements[0]->pos().y, c->rows[r - 1].elements[0]->pos().y);
    }
    EXPECT_NEAR(c->node->Width(), w->contentStack().back()->node->Width(), 1e-9);
  }
}

// A key of the wrong kind is ignored and leaves its default, so "yes" does not turn clearCache on.
// An empty value gives the defaults, while a value that is neither empty nor a table throws.
TEST(SettingsTest, AScriptTableIsMergedByType) {
  auto c = SettingsConfig::merge(Value::map({{"clearCache", Value("yes")}, {"logout", Value(true)}}));
  EXPECT_FALSE(c.clearCache);
  EXPECT_TRUE(c.logout);
  EXPECT_FALSE(SettingsConfig::merge(Value()).logout);
  try {
    SettingsConfig::merge(Value(3.0));
    // Reached only if merge returns normally. The try block is used because the message is checked
    // as well as the exception type.
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "setting:create(<config>): config should be a table");
  }
}

TEST(SettingsTest, TogglesFlipTheirSetting) {
  SettingsFixture f;
  // An unusual mix on purpose: the haptic row needs a mobile device and the fullscreen row needs
  // Windows, so this gives both toggles in one window.
  f.device.deviceFacts = {.isMobile = true, .operatingSystem = "Windows"};
  auto [w, c] = f.open();
  const auto theme = f.world.require<UITheme>().current;
  for (bool haptic : {true, false}) {
    auto t = haptic ? c->hapticToggle : c->fullscreenToggle;
    auto read = [&] { return haptic ? f.bridge.hapticFeedbackEnabled() : f.bridge.fullscreen(); };
    // The starting state is read and not assumed, so the test holds for either default. Two
    // presses must lead back to it.
    const bool start = read();
    EXPECT_EQ(t->Text(), start ? "ON" : "OFF");
    t->release();
    EXPECT_EQ(read(), !start);
    EXPECT_EQ(t->Text(), !start ? "ON" : "OFF");
    EXPECT_EQ(t->colors().background, !start ? theme->colorPositive : theme->colorNegative);
    t->release();
    EXPECT_EQ(read(), start);
  }
}

TEST(SettingsTest, ClearCacheIsConfirmedOnce) {
  SettingsFixture f;
  auto [w, c] = f.open({.clearCache = true});
  c->clearCacheButton->release();
  ASSERT_EQ(w->contentStack().size(), 2u);
  auto confirm = std::static_pointer_cast<SettingsConfirmation>(w->contentStack().back());
  EXPECT_EQ(confirm->text->Text(), "⚠️ Clearing all cached data from visited experiences, are you sure about this?");
  EXPECT_LE(confirm->text->label()->maxWidth(), 300);
  // Kept separately because the confirmed page replaces its button with the "Done!" text. The
  // removed button is then released again to show that a late press does not clear the cache
  // twice.
  auto yes = confirm->button;
  EXPECT_EQ(yes->Text(), "Yes, delete cache! 💀");
  yes->release();
  EXPECT_EQ(f.device.cacheClears, 1);
  ASSERT_EQ(confirm->bottomCenter().size(), 1u);
  EXPECT_EQ(confirm->bottomCenter()[0]->Text(), "✅ Done!");
  EXPECT_TRUE(yes->isRemoved());
  yes->release();
  EXPECT_EQ(f.device.cacheClears, 1);
}

TEST(SettingsTest, LogoutClosesTheWindowThenLeaves) {
  SettingsFixture f;
  // Signs in first, so that being signed out at the end is a real change.
  f.platform.accounts().setAuthenticated(f.access(), true);
  auto [w, c] = f.open({.logout = true});
  c->logoutButton->release();
  auto confirm = std::static_pointer_cast<SettingsConfirmation>(w->contentStack().back());
  EXPECT_EQ(confirm->text->Text(), "Are you sure you want to logout now?");
  confirm->button->release();
  // One press has four effects, each visible without running the world: the window is closed, the
  // account is signed out, the HTTP identity is gone and a quit request is recorded.
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(f.platform.accounts().isAuthenticated());
  EXPECT_FALSE(f.platform.http().identity().has_value());
  ASSERT_EQ(f.platform.launchService().requests().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<QuitRequest>(f.platform.launchService().requests()[0]));
}

// Coins.

struct CoinsFixture : UIFixture {
  // Does not own the client. The platform does, so this pointer is good only while the platform
  // keeps that client.
  FakeHttpClient* http;
  CoinsFixture() {
    auto client = std::make_unique<FakeHttpClient>();
    // The raw pointer is taken before the move, which leaves the unique_ptr null.
    http = client.get();
    client->setApiOrigin("https://api.test");
    platform.setHttpClient(std::move(client));
  }
};

// The amount starts at "0" and changes with the answer. A real total of 0 stays "0", whereas an
// error status, a body that is not an object or a total held as a string gives the ellipsis.
TEST(CoinsTest, TheAmountIsTheFlooredTotalOrUnknown) {
  struct Case {
    int status;
    std::string body;
    std::string shown;
  };
  for (const auto& k : std::vector<Case>{{200, R"({"total":12.9})", "12"},
                                         {200, R"({"total":0})", "0"},
                                         {500, "{}", "…"},
                                         {200, "[]", "…"},
                                         {200, R"({"total":"7"})", "…"}}) {
    SCOPED_TRACE(k.body);
    CoinsFixture f;
    auto c = f.world.require<CoinsModule>().createModalContent();
    EXPECT_EQ(c->title, "Dravit");
    EXPECT_EQ(c->icon, "💰");
    EXPECT_EQ(c->amount->Text(), "0");
    ASSERT_EQ(f.http->pendingCount(), 1u);
    EXPECT_EQ(f.http->pending().url, "https://api.test/users/self/balance");
    f.http->respond(k.status, k.body);
    // Read with no world step after the answer, so the reply must be handled within respond.
    EXPECT_EQ(c->amount->Text(), k.shown);
  }
}

// The window can go away while its request is still pending. The late answer must then find
// nothing to update, and the amount node is held here so that it can still be queried.
TEST(CoinsTest, AnAnswerAfterCloseChangesNothing) {
  CoinsFixture f;
  auto c = f.world.require<CoinsModule>().createModalContent();
  auto amount = c->amount;
  c->cleanup();
  f.http->respond(200, R"({"total":5})");
  EXPECT_TRUE(amount->isRemoved());
}

TEST(CoinsTest, TheCoinSpinsBesideTheAmount) {
  CoinsFixture f;
  auto shape = EditableVoxelShape::create();
  shape->addBlock(RgbaColor(250, 200, 0, 255), {0, 0, 0});
  // The coin's item is registered before the content is created, since creation is when the coin
  // is made.
  f.platform.appBundle().add(*ItemReference::parse("oswinde.coin"), *shapeItemData(*shape).item);
  auto c = f.world.require<CoinsModule>().createModalContent();
  ASSERT_NE(c->coin, nullptr);
  // Offered 800, the content takes 500. The coin's right edge lies on the centre line, 500 / 2 =
  // 250, and the amount starts to the right of it.
  const Vec2 size = c->layout(800);
  EXPECT_DOUBLE_EQ(size.x, 500);
  const double h = c->balanceFrame->Height();
  EXPECT_DOUBLE_EQ(h, 5 * c->balanceTitle->Height());
  EXPECT_DOUBLE_EQ(c->coin->Width(), 0.7 * h);
  EXPECT_DOUBLE_EQ(c->coin->pos().x + c->coin->Width(), 250);
  EXPECT_GT(c->amount->pos().x, 250);
  EXPECT_DOUBLE_EQ(size.y, c->balanceFrame->pos().y + h);
  const double yaw = c->coin->pivot()->localRotation().y;
  f.world.step(0.25);
  // A turn of 0.5 in 0.25 seconds is a rate of 2 per second.
  EXPECT_NEAR(c->coin->pivot()->localRotation().y - yaw, 0.5, 1e-6);
}

// Notification permission.

TEST(SystemNotificationsTest, RequestPaths) {
  struct Case {
    bool available, popupFirst;
    int popups, requests;
  };
  // When notifications are already available nothing happens, even with popupFirst set. Otherwise
  // popupFirst decides between the explanation callback and an immediate device request, and the
  // callback alone sends no request.
  for (const auto& k : std::vector<Case>{{true, true, 0, 0}, {false, false, 0, 1}, {false, true, 1, 0}}) {
    SCOPED_TRACE(::testing::Message() << k.available << k.popupFirst);
    UIFixture f;
    f.device.notificationsOn = k.available;
    f.device.popupFirst = k.popupFirst;
    auto& n = f.world.require<SystemNotifications>(f.access());
    EXPECT_EQ(n.available(), k.available);
    EXPECT_EQ(n.shouldShowExplanation(), !k.available);
    int popups = 0;
    // Stays empty unless the callback runs, so the postponement check below applies only to the
    // popup case.
    SystemNotifications::Action later;
    n.request([&](SystemNotifications::Action, SystemNotifications::Action l) {
      ++popups;
      later = l;
    });
    EXPECT_EQ(popups, k.popups);
    EXPECT_EQ(f.device.notificationRequests, k.requests);
    if (later) {
      later();
      EXPECT_EQ(f.device.popupPostponed, 1);
    }
  }
}

}  // namespace
}  // namespace oblar::testing
