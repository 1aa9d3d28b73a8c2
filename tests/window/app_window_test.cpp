// The app in its window under a virtual X server, against the local web service: a new user
// taps the title screen, signs up and chats, all by real X input events, with the window
// resized to 800x600 on the way. The app's --trace lines tell where to press; the test takes a
// screen's last line once the app has gone quiet, as sanitized frames can be slow on a busy
// machine.
#include <filesystem>
#include <functional>
#include <random>

#include "tests/window/x_session.hpp"

#ifdef OBLAR_DEVSERVER

namespace oblar {
namespace {

using testing::Capture;
using testing::Child;

struct Box {
  int x = 0, y = 0, width = 0, height = 0;  // centre and size, window points from the top left
};

// Pixels of a box that stand out from its mean colour: text drawn there.
int inkIn(const Capture& c, const Box& b) {
  const int x0 = std::max(0, b.x - b.width / 2), x1 = std::min(c.width, b.x + b.width / 2);
  const int y0 = std::max(0, b.y - b.height / 2), y1 = std::min(c.height, b.y + b.height / 2);
  if (x1 <= x0 || y1 <= y0) return 0;
  auto grey = [&](int x, int y) {
    const auto p = c.at(x, y);
    return p[0] + p[1] + p[2];
  };
  long sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) sum += grey(x, y);
  }
  const long mean = sum / ((x1 - x0) * (y1 - y0));
  int ink = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) ink += std::abs(grey(x, y) - mean) > 3 * 60;
  }
  return ink;
}

class AppOnX : public testing::WindowOnX {
 protected:
  void SetUp() override {
    WindowOnX::SetUp();
    if (IsSkipped()) return;
    work_ = std::filesystem::temp_directory_path() / ("oblar-app-window-" + std::to_string(getpid()));
    std::filesystem::create_directories(work_);
    service_ = std::make_unique<Child>(
        std::vector<std::string>{OBLAR_DEVSERVER, "--db", (work_ / "db").string(), "--port", "0"},
        std::vector<std::string>{}, true);
    auto listening = service_->expect(R"(.*listening on (http://\S+).*)");
    ASSERT_TRUE(listening) << ::testing::PrintToString(service_->seen);
    address_ = (*listening)[1];
  }
  void TearDown() override {
    app_.reset();
    service_.reset();
    if (!work_.empty()) std::filesystem::remove_all(work_);
  }

  void startApp() {
    // The X and input libraries SDL loads keep allocations to the end; their leaks are not ours.
    app_ = std::make_unique<Child>(
        std::vector<std::string>{OBLAR_APP, "--state", (work_ / "state").string(), "--trace"},
        std::vector<std::string>{display_, "OBLAR_API_ADDR=" + address_, "ASAN_OPTIONS=detect_leaks=0"}, true);
  }
  // The next trace line matching the pattern, with its groups; fails the test when none comes.
  std::vector<std::string> expect(const std::string& pattern, double seconds = 60) {
    auto m = app_->expect(pattern, seconds);
    EXPECT_TRUE(m) << pattern << "\n" << ::testing::PrintToString(app_->seen);
    return m.value_or(std::vector<std::string>(16));
  }
  // The last line matching the pattern (and `ready`, when given) once the app has printed
  // nothing for `quiet` seconds after it: where a screen that slides or grows came to rest,
  // however slow the frames.
  std::vector<std::string> settled(const std::string& pattern,
                                   const std::function<bool(const std::vector<std::string>&)>& ready = {},
                                   double quiet = 5) {
    std::vector<std::string> last = expect(pattern);
    for (int i = 0; i < 100 && !last[0].empty() && ready && !ready(last); ++i) last = expect(pattern);
    const std::regex re(pattern);
    while (auto l = app_->line(quiet)) {
      app_->seen.push_back(*l);
      std::smatch m;
      std::vector<std::string> groups;
      if (std::regex_match(*l, m, re)) groups.assign(m.begin(), m.end());
      if (!groups.empty() && (!ready || ready(groups))) last = groups;
    }
    return last;
  }
  void click(const std::string& x, const std::string& y) {
    run({"xdotool", "mousemove", "--sync", "--window", window_, x, y, "click", "1"});
  }
  void type(const std::string& text) { run({"xdotool", "type", "--delay", "40", text}); }
  void key(const std::string& name) { run({"xdotool", "key", name}); }
  // A GET on the service: the status, then the body.
  std::string get(const std::string& path) {
    Child curl({"curl", "-s", "-w", "\n%{http_code}\n", address_ + path}, {}, true);
    std::string body = curl.line(20).value_or(""), status = curl.line(5).value_or("");
    curl.wait();
    return status + " " + body;
  }
  std::optional<Capture> capture() {
    const std::string file = (work_ / "window.xwd").string();
    run({"sh", "-c", "xwd -silent -id " + window_ + " > " + file});
    return Capture::read(file);
  }

  std::filesystem::path work_;
  std::unique_ptr<Child> service_, app_;
  std::string address_, window_;
};

constexpr const char* kSignup =
    R"(screen: signup (\d+)x(\d+) month (\d+),(\d+) day (\d+),(\d+) year (\d+),(\d+) username (\d+),(\d+) password (\d+),(\d+) signup (\d+),(\d+))";
constexpr const char* kChoices = R"(choices: (\d+),(\d+))";

std::string newUsername() {
  std::random_device device;
  return "w" + std::to_string(std::uniform_int_distribution<long>(10000000, 99999999)(device));
}

TEST_F(AppOnX, ANewUserSignsUpAndChatsInTheWindowResizedOnTheWay) {
  startApp();
  expect(R"(screen: title 1280x720)");
  window_ = run({"xdotool", "search", "--sync", "--name", "^Oblar$"});
  ASSERT_FALSE(window_.empty());
  run({"xdotool", "windowfocus", "--sync", window_});
  click("640", "360");
  // The form is laid out once its Sign Up button stands at the screen's middle.
  auto centred = [](const std::vector<std::string>& m) { return m[13] == std::to_string(std::stoi(m[1]) / 2); };
  const auto wide = settled(kSignup, centred);
  ASSERT_EQ(wide[1], "1280");

  // Resized, the sign-up form is laid out again inside the smaller window.
  run({"xdotool", "windowsize", "--sync", window_, "800", "600"});
  const auto form = settled(kSignup, [&](const std::vector<std::string>& m) { return m[1] == "800" && centred(m); });
  ASSERT_EQ(form[1] + "x" + form[2], "800x600");
  for (int i = 3; i <= 14; i += 2) {
    EXPECT_LT(std::stoi(form[i]), 800) << i;
    EXPECT_LT(std::stoi(form[i + 1]), 600) << i;
  }
  EXPECT_EQ(form[13], "400");  // the Sign Up button, centred again
  EXPECT_NE(form[14], wide[14]);

  for (int box : {3, 5, 7}) {  // month, day, year: the first choice of each
    click(form[box], form[box + 1]);
    const auto choice = settled(kChoices);
    click(choice[1], choice[2]);
    expect("choices: none");
  }
  const std::string username = newUsername();
  click(form[9], form[10]);
  type(username);
  click(form[11], form[12]);
  type("Window-Test-1234");
  click(form[13], form[14]);

  expect(R"(screen: hub 800x600)");
  const auto label = settled(R"(topbar: username )" + username + R"( at (\d+),(\d+) (\d+)x(\d+))");
  // The service knows the user by that name.
  const std::string found = get("/users?username=" + username);
  std::smatch id;
  const std::regex idField(R"re(^200 .*"id":"([^"]+)")re");
  ASSERT_TRUE(std::regex_search(found, id, idField)) << found;
  const std::string record = get("/users/" + id[1].str());
  EXPECT_NE(record.find("\"username\":\"" + username + "\""), std::string::npos) << record;

  key("Return");
  usleep(500 * 1000);
  type("hello from the window");
  key("Return");
  const auto chat = settled(R"(chat: .*hello from the window at (\d+),(\d+) (\d+)x(\d+))");

  auto shot = capture();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 800);
  EXPECT_EQ(shot->height, 600);
  auto box = [](const std::vector<std::string>& m) {
    return Box{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
  };
  EXPECT_GT(inkIn(*shot, box(label)), 10);
  EXPECT_GT(inkIn(*shot, box(chat)), 10);
}

}  // namespace
}  // namespace oblar

#endif  // OBLAR_DEVSERVER
