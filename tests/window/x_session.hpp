// Helpers of the window tests: child processes read line by line, XWD captures, and a
// virtual X server for each test.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace oblar::testing {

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

  std::unique_ptr<Child> xvfb_;
  std::string display_;
};

}  // namespace oblar::testing
