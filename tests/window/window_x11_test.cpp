// The window demo under a virtual X server, driven by real X input events.
#include <cstdio>
#include <filesystem>

#include "tests/window/x_session.hpp"

namespace oblar {
namespace {

using testing::Capture;
using testing::Child;

class DemoOnX : public testing::WindowOnX {
 protected:
  std::unique_ptr<Child> startDemo() {
    // The X and input libraries SDL loads keep allocations to the end; their leaks are not ours.
    return std::make_unique<Child>(std::vector<std::string>{OBLAR_WINDOW_DEMO, "--size", "1280x720"},
                                   std::vector<std::string>{display_, "ASAN_OPTIONS=detect_leaks=0"}, true);
  }
};

constexpr const char* kLayout = R"(layout: screen (\d+)x(\d+) input (\d+),(\d+) button (\d+),(\d+))";

TEST_F(DemoOnX, ClicksTypingAndAResizeReachTheUIKit) {
  auto demo = startDemo();
  auto layout = demo->expect(kLayout);
  ASSERT_TRUE(layout) << ::testing::PrintToString(demo->seen);
  const std::vector<std::string> first = *layout;
  ASSERT_TRUE(demo->expect(R"(window: 1280x720 points at 1x)")) << ::testing::PrintToString(demo->seen);
  EXPECT_EQ(first[1], "1280");
  const std::string input[2] = {first[3], first[4]}, button[2] = {first[5], first[6]};
  const std::string window = run({"xdotool", "search", "--sync", "--name", "Oblar window demo"});
  ASSERT_FALSE(window.empty());
  run({"xdotool", "windowfocus", "--sync", window});

  run({"xdotool", "mousemove", "--sync", "--window", window, input[0], input[1], "click", "1"});
  run({"xdotool", "type", "--delay", "30", "Oblar"});
  EXPECT_TRUE(demo->expect("text: Oblar")) << ::testing::PrintToString(demo->seen);
  run({"xdotool", "key", "BackSpace"});
  EXPECT_TRUE(demo->expect("text: Obla"));
  run({"xdotool", "mousemove", "--sync", "--window", window, button[0], button[1], "click", "1"});
  EXPECT_TRUE(demo->expect("button says: hello, Obla")) << ::testing::PrintToString(demo->seen);

  // The window resized: the frame is centred again, and the new place takes the press.
  run({"xdotool", "windowsize", "--sync", window, "800", "600"});
  auto resized = demo->expect(R"(layout: screen 800x600 input (\d+),(\d+) button (\d+),(\d+))");
  ASSERT_TRUE(resized) << ::testing::PrintToString(demo->seen);
  EXPECT_EQ((*resized)[1], "400");
  run({"xdotool", "mousemove", "--sync", "--window", window, (*resized)[3], (*resized)[4], "click", "1"});
  EXPECT_TRUE(demo->expect("button says: hello, Obla"));

  // What the window shows: the dark frame at the centre of 800x600, the sky around it.
  const std::string file = std::filesystem::temp_directory_path() / ("oblar-window-" + std::to_string(getpid()) + ".xwd");
  run({"sh", "-c", "xwd -silent -id " + window + " > " + file});
  auto capture = Capture::read(file);
  std::filesystem::remove(file);
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->width, 800);
  EXPECT_EQ(capture->height, 600);
  const auto frame = capture->at(400, 330), sky = capture->at(40, 40);
  EXPECT_LT(frame[0] + frame[1] + frame[2], 3 * 80) << frame[0] << "," << frame[1] << "," << frame[2];
  EXPECT_GT(sky[2], 150) << sky[0] << "," << sky[1] << "," << sky[2];
  EXPECT_GT(sky[2], sky[0]);
}

TEST_F(DemoOnX, WithoutADisplayTheDemoRunsHeadlessWithOneLine) {
  Child demo({"sh", "-c", std::string("DISPLAY= WAYLAND_DISPLAY= ") + OBLAR_WINDOW_DEMO + " 2>&1 >/dev/null"},
             {"ASAN_OPTIONS=detect_leaks=0"}, true);
  auto first = demo.line(20);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->starts_with("window_demo: no window (")) << *first;
  EXPECT_EQ(demo.line(5), std::nullopt);
  EXPECT_EQ(demo.wait(), 0);
}

}  // namespace
}  // namespace oblar
