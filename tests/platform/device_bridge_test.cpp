#include "platform/device_bridge.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/script.hpp"
#include "tests/support/fake_device_host.hpp"
#include "tests/support/recording_sink.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

struct DeviceBridgeTest : ::testing::Test {
  testing::WorldFixture f;
  testing::FakeDeviceHost& host = testing::installFakeDeviceHost(f.platform);
  DeviceBridge& bridge = f.platform.deviceBridge();
  Platform other;  // its capability is not ours
};

TEST_F(DeviceBridgeTest, OpensOnlyWebAddresses) {
  bridge.openLink("https://example.org/@someone");
  bridge.showWebPage("http://localhost:8080/terms-of-use");
  EXPECT_EQ(host.openedLinks, std::vector<std::string>{"https://example.org/@someone"});
  EXPECT_EQ(host.webPages, std::vector<std::string>{"http://localhost:8080/terms-of-use"});

  for (const std::string& bad : std::vector<std::string>{"", "javascript:alert(1)", "file:///etc/passwd", "https://", "https:///x",
                          "ftp://example.org", "https://exa mple.org", std::string("https://a.org/\n"),
                          "https://a.org/" + std::string(3000, 'x')}) {
    EXPECT_THROW(bridge.openLink(bad), ScriptError) << bad;
    EXPECT_THROW(bridge.showWebPage(bad), ScriptError) << bad;
  }
  EXPECT_EQ(host.openedLinks.size(), 1u);
  EXPECT_EQ(host.webPages.size(), 1u);
}

TEST_F(DeviceBridgeTest, TextEditorDeliversTheTextCutToItsLength) {
  std::vector<std::string> done;
  int cancelled = 0;
  TextEditorRequest r;
  r.text = "old bio";
  r.title = "Your bio";
  r.maxLength = 4;
  r.onDone = [&](const std::string& t) { done.push_back(t); };
  r.onCancel = [&] { ++cancelled; };
  bridge.openTextEditor(r);
  ASSERT_EQ(host.editorsShown.size(), 1u);
  EXPECT_EQ(host.editorsShown[0].title, "Your bio");
  EXPECT_TRUE(bridge.textEditorOpen());
  EXPECT_THROW(bridge.openTextEditor(r), ScriptError);

  bridge.finishTextEditor("h\xC3\xA9llo 🙂");  // "héllo": four characters are five bytes
  bridge.finishTextEditor("again");          // nothing open any more
  EXPECT_EQ(done, std::vector<std::string>{"h\xC3\xA9ll"});
  EXPECT_FALSE(bridge.textEditorOpen());

  bridge.openTextEditor(r);
  bridge.cancelTextEditor();
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(done.size(), 1u);

  host.editorAvailable = false;
  EXPECT_FALSE(bridge.textEditorAvailable());
  EXPECT_THROW(bridge.openTextEditor(r), ScriptError);
}

TEST(DeviceTextTest, TruncatesByCharacters) {
  EXPECT_EQ(truncateCharacters("abc", 0), "");
  EXPECT_EQ(truncateCharacters("abc", 5), "abc");
  EXPECT_EQ(truncateCharacters("🙂🙂🙂", 2), "🙂🙂");
}

TEST_F(DeviceBridgeTest, PrivilegedOperationsRefuseAnotherCapability) {
  const auto& foreign = other.systemAccess();
  try {
    bridge.readClipboard(foreign);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "DeviceBridge:readClipboard requires System privileges");
  }
  EXPECT_THROW(bridge.setPointerSensitivity(foreign, 2), ScriptError);
  EXPECT_THROW(bridge.setRenderQualityTier(foreign, 3), ScriptError);
  EXPECT_THROW(bridge.setFullscreen(foreign, true), ScriptError);
  EXPECT_THROW(bridge.clearVisitedWorldsCache(foreign), ScriptError);
  EXPECT_THROW(bridge.requestNotificationAccess(foreign), ScriptError);
  EXPECT_EQ(bridge.pointerSensitivity(), 1.0);
  EXPECT_FALSE(bridge.fullscreen());
  EXPECT_EQ(host.cacheClears, 0);
  EXPECT_EQ(host.notificationRequests, 0);
}

TEST_F(DeviceBridgeTest, ClipboardHapticsKeyboardAndPointer) {
  bridge.copyToClipboard("oblar.hat");
  EXPECT_EQ(bridge.readClipboard(f.access()), "oblar.hat");

  bridge.hapticFeedback();
  bridge.setHapticFeedbackEnabled(f.access(), false);
  bridge.hapticFeedback();
  EXPECT_EQ(host.haptics, 1);

  bridge.showVirtualKeyboard();
  bridge.hideVirtualKeyboard();
  EXPECT_EQ(host.keyboardRequests, (std::vector<bool>{true, false}));
  bridge.forcePointerVisible(true);
  EXPECT_TRUE(bridge.pointerForcedVisible());
  EXPECT_EQ(host.pointerForcing, std::vector<bool>{true});
}

TEST_F(DeviceBridgeTest, SensitivityChangesAreAnnounced) {
  testing::RecordingSink sink(f.world);
  bridge.setPointerSensitivity(f.access(), 1.1);
  bridge.setPointerSensitivity(f.access(), 1.1);  // unchanged: no event
  bridge.setZoomSensitivity(f.access(), 0.5);
  EXPECT_EQ(sink.of(39).size(), 2u);
  EXPECT_EQ(bridge.pointerSensitivity(), 1.1);
  EXPECT_EQ(bridge.zoomSensitivity(), 0.5);
  for (double bad : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
    EXPECT_THROW(bridge.setZoomSensitivity(f.access(), bad), ScriptError);
  }
  EXPECT_EQ(bridge.zoomSensitivity(), 0.5);
}

TEST_F(DeviceBridgeTest, RenderQualityStaysInItsRange) {
  bridge.setRenderQualityRange({1, 3, true});
  bridge.setRenderQualityTier(f.access(), 9);
  EXPECT_EQ(bridge.renderQualityTier(), 3);
  bridge.setRenderQualityTier(f.access(), 0);
  EXPECT_EQ(bridge.renderQualityTier(), 1);
  bridge.setRenderQualityRange({2, 2, false});
  EXPECT_EQ(bridge.renderQualityTier(), 2);
  bridge.setRenderQualityTier(f.access(), 1);  // tiers not available: unchanged
  EXPECT_EQ(bridge.renderQualityTier(), 2);
}

TEST_F(DeviceBridgeTest, NotificationsFactsAndCache) {
  EXPECT_FALSE(bridge.notificationsAvailable(f.access()));
  EXPECT_TRUE(bridge.notificationPopupFirst(f.access()));
  bridge.requestNotificationAccess(f.access());
  bridge.postponeNotificationPopup(f.access());
  EXPECT_EQ(host.notificationRequests, 1);
  EXPECT_EQ(host.popupPostponed, 1);

  host.deviceFacts = {true, "iOS", "0.9.1", "207"};
  EXPECT_TRUE(bridge.facts().isMobile);
  EXPECT_EQ(bridge.facts().operatingSystem, "iOS");
  EXPECT_EQ(bridge.facts().buildNumber, "207");

  bridge.clearVisitedWorldsCache(f.access());
  EXPECT_EQ(host.cacheClears, 1);
}

TEST_F(DeviceBridgeTest, ScreenCaptureUsesTheRendererHook) {
  EXPECT_FALSE(bridge.captureScreen());
  testing::FakeCapture capture;
  bridge.setCaptureFunction(capture.function());
  EXPECT_EQ(bridge.captureScreen(), capture.answer);
  capture.answer.reset();
  EXPECT_FALSE(bridge.captureScreen());
  EXPECT_EQ(capture.calls, 2);
}

}  // namespace
}  // namespace oblar
