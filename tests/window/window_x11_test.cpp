// The window demo under a virtual X server, driven by real X input events.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace oblar {
namespace {

using Clock = std::chrono::steady_clock;

// A child process whose standard output is read line by line.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool readOutput) {
    int out[2] = {-1, -1};
    if (readOutput && pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readOutput) {
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      posix_spawn_file_actions_addclose(&actions, out[0]);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);  // the given ones come first
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (readOutput) {
      close(out[1]);
      out_ = out[0];
    }
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // The exit status once the child ended.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The next line, waiting at most `seconds`; absent at the end of the output or on time-out.
  std::optional<std::string> line(double seconds) {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Reads lines until one matches; gives the line and its groups. Every line read is kept
  // in `seen`.
  std::optional<std::vector<std::string>> expect(const std::string& pattern, double seconds = 20) {
    const std::regex re(pattern);
    while (auto l = line(seconds)) {
      seen.push_back(*l);
      std::smatch m;
      if (std::regex_match(*l, m, re)) return std::vector<std::string>(m.begin(), m.end());
    }
    return std::nullopt;
  }

  std::vector<std::string> seen;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string buffer_;
};

// A pixel of an XWD capture (32 bits a pixel, the layout xwd writes for a 24-bit screen).
struct Capture {
  int width = 0, height = 0, bytesPerLine = 0;
  bool littleEndian = true;
  std::vector<unsigned char> pixels;

  static std::optional<Capture> read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
    auto field = [&](int i) {
      const unsigned char* p = &d[i * 4];
      return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    };
    if (d.size() < 100) return std::nullopt;
    Capture c;
    const std::uint32_t header = field(0), bitsPerPixel = field(11), colours = field(19);
    c.width = static_cast<int>(field(4));
    c.height = static_cast<int>(field(5));
    c.littleEndian = field(7) == 0;
    c.bytesPerLine = static_cast<int>(field(12));
    const std::size_t start = header + colours * 12;
    if (bitsPerPixel != 32 || d.size() < start + std::size_t(c.bytesPerLine) * c.height) return std::nullopt;
    c.pixels.assign(d.begin() + static_cast<long>(start), d.end());
    return c;
  }
  // (r, g, b) of the pixel at (x, y) from the top left.
  std::array<int, 3> at(int x, int y) const {
    const unsigned char* p = &pixels[std::size_t(y) * bytesPerLine + std::size_t(x) * 4];
    return littleEndian ? std::array<int, 3>{p[2], p[1], p[0]} : std::array<int, 3>{p[1], p[2], p[3]};
  }
};

class WindowOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
        std::vector<std::string>{}, true);
    auto number = xvfb_->started() ? xvfb_->line(15) : std::nullopt;
    if (!number || number->empty()) GTEST_SKIP() << "Xvfb cannot start";
    display_ = "DISPLAY=:" + *number;
  }

  // Runs a tool on the display; gives its first output line.
  std::string run(std::vector<std::string> argv) {
    Child tool(argv, {display_}, true);
    std::string first = tool.line(20).value_or("");
    EXPECT_EQ(tool.wait(), 0) << argv[0] << " " << argv[1];
    return first;
  }

  std::unique_ptr<Child> startDemo() {
    // The X and input libraries SDL loads keep allocations to the end; their leaks are not ours.
    return std::make_unique<Child>(std::vector<std::string>{OBLAR_WINDOW_DEMO, "--size", "1280x720"},
                                   std::vector<std::string>{display_, "ASAN_OPTIONS=detect_leaks=0"}, true);
  }

  std::unique_ptr<Child> xvfb_;
  std::string display_;
};

constexpr const char* kLayout = R"(layout: screen (\d+)x(\d+) input (\d+),(\d+) button (\d+),(\d+))";

TEST_F(WindowOnX, ClicksTypingAndAResizeReachTheUIKit) {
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

TEST_F(WindowOnX, WithoutADisplayTheDemoRunsHeadlessWithOneLine) {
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
