// The content sandbox: a headless demo of the content screens against the local web service.
// It starts the service in-process on a temporary seeded database, signs a user up through the
// real clients, shows the chosen screen in a modal on the system UI instance, lets it settle,
// prints the node tree and, with --png FILE, draws the screen into a PNG file.
//
//   content grid items|grid worlds|item-details|world-details [--create] [--screen WxH]
//           [--png FILE] [--scale N]
//   content profile|profile-other|profile-edit face|profile-edit outfit [--png FILE]
//   content avatar-editor [face|outfit|bio]|copy-market [--png FILE]
//   content worlds|gallery|servers|creations|new-wearable [--png FILE] [--scale N]
#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/content_sandbox.hpp"
#include "bundle/bundle.hpp"
#include "core/api.hpp"
#include "core/system_api.hpp"
#include "devserver/devserver.hpp"
#include "platform/curl_http.hpp"
#include "platform/http_item_source.hpp"
#include "platform/render_png.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "ui/modal.hpp"
#include "ui/uikit.hpp"
#include "ui/uitheme.hpp"

namespace oblar::content_sandbox {

namespace {

std::string colorText(const std::optional<RgbaColor>& c) {
  return c ? fmt::format("({}, {}, {}, {})", c->r, c->g, c->b, c->a) : "-";
}

// Buttons and text inputs carry their visible colour on a background node, so that one is reported
// instead of the node's own. A button without a background reports a default colour.
std::optional<RgbaColor> shownColor(const UINode& node) {
  if (auto* b = dynamic_cast<const ButtonNode*>(&node)) return b->background() ? b->background()->color() : RgbaColor();
  if (auto* t = dynamic_cast<const TextInputNode*>(&node)) return t->background()->Color();
  return node.Color();
}

}  // namespace

// Prints the node, then its children one level deeper. The empty string padded to `depth * 2`
// makes the indent, so depth 2 starts after four spaces. Positions are relative to the parent, not
// to the screen.
void print(const UINode& node, int depth) {
  const Vec3 p = node.pos();
  std::string text;
  if (dynamic_cast<const TextNode*>(&node) || dynamic_cast<const ButtonNode*>(&node) ||
      dynamic_cast<const TextInputNode*>(&node)) {
    text = fmt::format(" \"{}\"", node.Text());
  }
  fmt::print("{:{}}{} #{}{} pos ({:g}, {:g}) size {:g} x {:g} color {}{}\n", "", depth * 2, node.typeName(), node.id(),
             text, p.x, p.y, node.Width(), node.Height(), colorText(shownColor(node)),
             node.isVisible() ? "" : " hidden");
  for (const auto& child : node.children()) print(*child, depth + 1);
}

// The order matters: the service must be started first, since the client's origin needs the port
// that start() gives, and the world comes last, on a platform that already has its client and item
// source.
Session::Session(const std::filesystem::path& dir) : dir_(dir) {
  devserver::DevServerOptions options;
  options.dbPath = (dir / "devserver.db").string();
  server_ = std::make_unique<devserver::DevServer>(options);
  const int port = server_->start();
  auto client = std::make_unique<CurlHttpClient>(CurlHttpOptions{.connectTimeoutMs = 2000, .timeoutMs = 5000});
  // Taken before the move below empties `client`. The platform owns the client; this borrowed
  // pointer lets signUp set the identity later and is valid only until the destructor clears the
  // client.
  http_ = client.get();
  http_->setApiOrigin("http://127.0.0.1:" + std::to_string(port));
  platform.setHttpClient(std::move(client));
  bundle::addBuiltInItems(platform.appBundle());
  platform.setItemSource(std::make_shared<HttpItemSource>(platform, nullptr));
  world = std::make_unique<World>(platform);
  world->screen().setSize(1000, 640);
}

Session::~Session() {
  // Takes things down in reverse: the world first, as it is built on the platform, then the item
  // source and the client, and the service last, so it outlives the client that talks to it.
  world.reset();
  platform.setItemSource(nullptr);
  platform.setHttpClient(nullptr);
  server_.reset();
}

// `seconds` is wall-clock time, while each pass steps 1/60 s of world time and sleeps 4 ms. World
// time can thus run ahead: 10 s allow up to about 2500 passes, some 41 s of world time. done() is
// tested before the clock, so a condition that already holds returns true without a step. A done()
// that stays false makes this a plain timed wait.
bool Session::pump(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    world->step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  return true;
}

void Session::run(double seconds) {
  // No sleep between steps, so answers from the service get little real time to arrive; use pump
  // to wait for those. Half a second is about 30 steps.
  for (double t = 0; t < seconds; t += 1.0 / 60) world->step(1.0 / 60);
}

// Two requests in a row: the username check yields a key, and the sign-up needs that key. Each
// callback sets a flag when the answer is in, whatever it says, and pump steps the world until
// then.
bool Session::signUp(const std::string& username) {
  auto& sys = world->require<SystemApi>(platform.systemAccess());
  std::optional<std::string> key;
  bool checked = false;
  sys.checkUsername(username, [&](bool ok, std::optional<UsernameCheckRecord> r, std::optional<std::string>) {
    checked = true;
    if (ok && r) key = r->key;
  });
  // A timeout and a refused name end the same way; `key` is set only when the check succeeded with
  // a record.
  if (!pump([&] { return checked; }) || !key) return false;
  std::optional<CredentialsRecord> credentials;
  bool signed_ = false;
  sys.signUp(username, *key, "04-21-2001", "correct horse",
             [&](std::optional<ApiError>, std::optional<CredentialsRecord> c) {
               signed_ = true;
               credentials = c;
             });
  if (!pump([&] { return signed_; }) || !credentials) return false;
  // Only from here on does the shared client carry the new user's identity, so screens that need a
  // signed-in user must come after signUp.
  http_->setIdentity(HttpIdentity{credentials->userId, credentials->token});
  userId = credentials->userId;
  return true;
}

std::shared_ptr<Modal> Session::showModal(const ModalContentPtr& content) {
  auto& ui = world->require<UIKit>().systemUI(platform.systemAccess());
  World& w = *world;
  // The limits are functions that read the screen when called, so they follow a resize: 1000 x 640
  // gives 900 x 576. They hold a reference to the world, which must outlive the modal.
  return world->require<ModalModule>().create(
      content, [&w] { return w.screen().width() * 0.9; }, [&w] { return w.screen().height() * 0.9; },
      [&w](Modal& m, bool) {
        // Half of the free space goes on either side: a modal 600 wide on a screen of 1000 sits at
        // x 200.
        m.node()->setPos((w.screen().width() - m.Width()) / 2, (w.screen().height() - m.Height()) / 2);
      },
      &ui);
}

UIKitInstance& Session::systemUI() { return world->require<UIKit>().systemUI(platform.systemAccess()); }

}  // namespace oblar::content_sandbox

namespace {

using namespace oblar;
using namespace oblar::content_sandbox;

const std::set<std::string> kScreens{"worlds", "gallery", "servers", "creations", "new-wearable"};

int usage() {
  fmt::print(stderr,
             "usage: content grid items|grid worlds|item-details|world-details [--create] [--screen WxH] "
             "[--png FILE [--scale N]]\n"
             "       content profile|profile-other|profile-edit face|outfit|avatar-editor [face|outfit|bio]|"
             "copy-market [--png FILE [--scale N]]\n"
             "       content worlds|gallery|servers|creations|new-wearable [--png FILE [--scale N]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string screen, png;
  double scale = 1;
  double screenW = 1000, screenH = 640;
  DetailsMode mode = DetailsMode::Explore;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else if (arg == "--scale" && i + 1 < argc) {
      // Text that is no number gives 0, which the drawing below replaces by 1.
      scale = std::atof(argv[++i]);
    } else if ((arg == "grid" || arg == "profile-edit") && i + 1 < argc) {
      // The second word is taken unchecked; the test after the loop judges the joined name, such
      // as "grid items".
      screen = arg + " " + argv[++i];
    } else if (arg == "avatar-editor") {
      screen = arg;
      // The second word is optional, so an argument starting with a dash is left for the next
      // round: "avatar-editor --png a.png" keeps its option.
      if (i + 1 < argc && argv[i + 1][0] != '-') screen += std::string(" ") + argv[++i];
    } else if (arg == "profile" || arg == "profile-other" || arg == "copy-market") {
      screen = arg;
    } else if (screen.empty() && kScreens.count(arg)) {
      screen = arg;
    } else if (arg == "item-details" || arg == "world-details") {
      screen = arg;
    } else if (arg == "--create") {
      mode = DetailsMode::Create;
    } else if (arg == "--screen" && i + 1 < argc) {
      // Both numbers must be read, as in "800x600", and each must be at least 100.
      if (std::sscanf(argv[++i], "%lfx%lf", &screenW, &screenH) != 2 || screenW < 100 || screenH < 100) return usage();
    } else {
      return usage();
    }
  }
  // The avatar editor is matched by its prefix alone: an unknown second word passes and shows just
  // the editor's menu.
  const bool known = screen == "grid items" || screen == "grid worlds" || screen == "item-details" ||
                     screen == "world-details" || screen == "profile" || screen == "profile-other" ||
                     screen == "profile-edit face" || screen == "profile-edit outfit" ||
                     screen.rfind("avatar-editor", 0) == 0 || screen == "copy-market" || kScreens.count(screen);
  // Checked before the temporary folder is made, so a wrong call leaves nothing on disk.
  if (!known) return usage();
  std::string pattern = (std::filesystem::temp_directory_path() / "oblar-content-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs the string's own buffer, and
  // `pattern` is the real path afterwards.
  if (!mkdtemp(pattern.data())) {
    fmt::print(stderr, "content: can't make a temporary folder\n");
    return 1;
  }
  const std::filesystem::path dir = pattern;
  int status = 0;
  try {
    // Lives inside the try block so that the service with its database is gone before the folder
    // is removed, also when a screen throws.
    Session session(dir);
    Renderer* renderer = nullptr;
    // The renderer is needed only for a picture. Its font metric must be set before a screen is
    // built, because labels are measured with it.
    if (!png.empty()) {
      renderer = &session.world->require<Renderer>();
      session.world->text().metric = renderer->fontMetric();
    }
    if (!session.signUp("sandbox")) throw std::runtime_error("sign-up through the clients failed");
    // Set before the screen is shown, so the modal is laid out for the requested size from the
    // start.
    session.world->screen().setSize(screenW, screenH);
    std::shared_ptr<Modal> modal;
    if (screen == "worlds") {
      modal = showWorlds(session);
    } else if (screen == "gallery") {
      modal = showGallery(session);
    } else if (screen == "servers") {
      modal = showServers(session);
    } else if (screen == "creations") {
      modal = showCreations(session, "sandbox");
    } else if (screen == "new-wearable") {
      modal = showNewWearable(session, "sandbox");
    } else if (screen.rfind("grid ", 0) == 0) {
      modal = showGrid(session, screen == "grid items", mode);
    } else if (screen == "item-details" || screen == "world-details") {
      modal = showDetails(session, screen == "item-details", mode);
    } else if (screen.rfind("avatar-editor", 0) == 0) {
      // 14 is the length of "avatar-editor " with its space: "avatar-editor face" gives "face",
      // and the bare name, 13 long, gives an empty text.
      modal = showAvatarEditor(session, screen.size() > 14 ? screen.substr(14) : "");
    } else if (screen == "copy-market") {
      modal = showCopyMarket(session);
    } else {
      modal = showProfile(session, screen);
    }
    if (!modal) throw std::runtime_error("the screen could not be shown");
    print(*modal->node(), 0);
    if (renderer) {
      writePngFile(png, renderer->renderFrame(scale > 0 ? scale : 1));
      fmt::print("wrote {}\n", png);
    }
  } catch (const std::exception& e) {
    fmt::print(stderr, "content: {}\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(dir);
  return status;
}
