// A named screen capture: the bridge's bytes go to the device's save under a safe name.
#include <gtest/gtest.h>

#include <string>

#include "platform/device_bridge.hpp"
#include "tests/support/fake_device_host.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

TEST(NamedCaptureTest, SavesThePngUnderASafeName) {
  testing::WorldFixture f;
  auto& host = testing::installFakeDeviceHost(f.platform);
  DeviceBridge& bridge = f.platform.deviceBridge();
  // Neither the empty string of a success nor an error text, so a changed value proves that the
  // callback ran before captureScreen returned.
  std::string answer = "-";
  bridge.captureScreen("sam", [&](const std::string& e) { answer = e; });
  EXPECT_EQ(answer, "nothing could be captured");
  EXPECT_TRUE(host.saves.empty());

  testing::FakeCapture capture;
  bridge.setCaptureFunction(capture.function());
  // Dots, slashes and spaces become underscores, while letters, digits, hyphens and underscores
  // stay. The replacement is per byte: é takes two bytes in UTF-8, hence two underscores. An empty
  // name falls back to "capture".
  const std::pair<const char*, const char*> names[] = {
      {"sam", "sam.png"}, {"../etc/x", "___etc_x.png"}, {"a b-c_D9", "a_b-c_D9.png"}, {"", "capture.png"},
      {"é", "__.png"},
  };
  for (auto [name, file] : names) {
    answer = "-";
    bridge.captureScreen(name, [&](const std::string& e) { answer = e; });
    EXPECT_EQ(host.saves.back().name, file);
    EXPECT_EQ(host.saves.back().bytes, *capture.answer);
    EXPECT_EQ(answer, "");
  }
  host.saveError = "disk full";
  // An empty callback must be tolerated even when the save fails. The next call shows the host's
  // error passed on unchanged.
  bridge.captureScreen("sam", {});  // no answer wanted
  bridge.captureScreen("sam", [&](const std::string& e) { answer = e; });
  EXPECT_EQ(answer, "disk full");
}

}  // namespace
}  // namespace oblar
