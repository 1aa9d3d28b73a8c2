// The oblar executable: the hub world on the platform's web service, in a desktop window when
// there is a display, served until the user quits. --screenshot FILE writes the screen once the frames settle; --script signup drives a
// new user from the title screen to the signed-in hub by input injection (a PNG a screen with
// --shots DIR); --script editor goes on from there: a new item on the Creations screen, edited
// in the item editor, saved, and the Creations screen after the return home; --state DIR is
// where credentials and the item cache live; --trace prints the screen shown and where its
// controls stand, for tests that drive the window.
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/app_window.hpp"
#include "app/launcher.hpp"
#include "bundle/bundle.hpp"
#include "content/creations.hpp"
#include "core/api.hpp"
#include "editor/item_editor.hpp"
#include "editor/palette.hpp"
#include "platform/accounts.hpp"
#include "platform/curl_http.hpp"
#include "platform/http_item_source.hpp"
#include "platform/input.hpp"
#include "platform/item_store.hpp"
#include "platform/realtime_driver.hpp"
#include "platform/render_png.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "shell/menu.hpp"
#include "shell/menu_startup.hpp"
#include "shell/signup.hpp"
#include "ui/alert.hpp"
#include "ui/modal.hpp"
#include "ui/uikit_text_input.hpp"

namespace {

using namespace oblar;

constexpr std::uintmax_t kItemCacheBytes = 64u << 20;
constexpr double kSettleSeconds = 1.5;
constexpr double kStepTimeout = 20;

struct Options {
  std::filesystem::path state;
  std::string screenshot;
  std::string script;
  std::filesystem::path shots;
  double seconds = -1;
  bool headless = false;
  bool stats = false;
  bool trace = false;
};

// The web service's address: $OBLAR_API_ADDR (scripts/run exports it), else the default.
std::string apiAddress() {
  const char* env = std::getenv("OBLAR_API_ADDR");
  return env && *env ? std::string(env) : std::string(Api::kDefaultApiAddr);
}

// The app's state folder: --state, else $OBLAR_STATE_DIR, else $XDG_STATE_HOME/oblar, else
// ~/.local/state/oblar; empty when none can be named.
std::filesystem::path stateFolder(const Options& o) {
  if (!o.state.empty()) return o.state;
  if (const char* dir = std::getenv("OBLAR_STATE_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "oblar";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local/state/oblar";
  return {};
}

void notice(const std::string& line) { std::cerr << "oblar: " << line << "\n"; }

void installPlatform(Platform& platform, const std::filesystem::path& state) {
  auto client = std::make_unique<CurlHttpClient>();
  client->setApiOrigin(apiAddress());
  platform.setHttpClient(std::move(client));
  bundle::addBuiltInItems(platform.appBundle());
  std::unique_ptr<ItemCache> cache;
  if (!state.empty()) {
    cache = std::make_unique<ItemCache>(state / "item-cache", kItemCacheBytes);
    platform.accounts().setCredentialStore(
        platform.systemAccess(), std::make_unique<FileCredentialStore>(state, apiAddress(), notice));
  }
  platform.setItemSource(std::make_shared<HttpItemSource>(
      platform, std::move(cache), [](const std::string& line) { notice("item store: " + line); }));
}

// Drives the current world in real time and taps, types and pictures it.
struct Driver {
  app::Launcher& launcher;
  const Options& options;

  World& world() { return *launcher.world(); }
  bool runUntil(const std::function<bool()>& done, double seconds = kStepTimeout) {
    RealTimeDriver driver(world());
    driver.run(seconds, done);
    return !done || done();
  }
  void settle(double seconds = kSettleSeconds) { RealTimeDriver(world()).run(seconds); }

  // The node's origin on screen: its position and every ancestor's.
  static Vec2 origin(const UINode* node) {
    Vec2 at;
    for (const UINode* n = node; n; n = n->parent().get()) at = at + Vec2(n->pos().x, n->pos().y);
    return at;
  }
  static Vec2 screenCentre(const UINode& node) { return origin(&node) + Vec2(node.Width() / 2, node.Height() / 2); }
  void tapAt(const Vec2& point) {
    const auto& s = world().screen();
    const Vec2 normalized(point.x / s.width(), point.y / s.height());
    world().input().pointerDown(1, normalized);
    world().step(1.0 / 60);
    world().input().pointerUp(1, normalized);
    world().step(1.0 / 60);
  }
  void tap(const UINode& node) { tapAt(screenCentre(node)); }
  void type(const std::string& text) {
    for (char c : text) {
      world().input().key(std::string(1, c), 0, 0, true);
      world().input().key(std::string(1, c), 0, 0, false);
    }
    world().step(1.0 / 60);
  }
  // Opens a combo box and picks its first choice.
  bool pickFirst(ComboBoxNode& box) {
    tap(box);
    if (!runUntil([&] { return box.selector() != nullptr; }, 3)) return false;
    settle(0.3);
    auto selector = box.selector();
    if (!selector || selector->choiceButtons().empty()) return false;
    // The list hangs beside its box, under the box's parent.
    const auto& choice = *selector->choiceButtons().front();
    tapAt(screenCentre(choice) + origin(box.parent().get()));
    return box.selectedRow().has_value();
  }

  int shot(const std::string& name) {
    std::string path = name;
    if (!options.shots.empty()) {
      std::filesystem::create_directories(options.shots);
      path = (options.shots / name).string();
    }
    if (!launcher.renderer()) return 0;
    try {
      writePngFile(path, launcher.renderer()->renderFrame(2));
    } catch (const std::exception& e) {
      notice(std::string("can't write ") + path + ": " + e.what());
      return 1;
    }
    std::cout << "wrote " << path << "\n";
    return 0;
  }
  int fail(const std::string& why) {
    notice("script: " + why);
    if (!options.shots.empty()) shot("failure.png");
    return 1;
  }
};

std::string randomText(std::size_t length, std::string_view alphabet) {
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += alphabet[pick(device)];
  return out;
}

// A new user from the title screen to the signed-in hub; a user already stored skips sign-up.
int signupScript(Driver& d) {
  auto& accounts = d.world().platform().accounts();
  auto* startup = d.world().loaded<MenuStartup>();
  auto* menu = d.world().loaded<MenuModule>();
  if (!startup || !menu) return d.fail("no system menu");
  d.settle();
  if (!startup->titleScreen()) return d.fail("no title screen");
  if (d.shot("title.png")) return 1;
  const auto& s = d.world().screen();
  d.tapAt(Vec2(s.width() / 2, s.height() / 2));
  if (!d.runUntil([&] { return startup->signupModal() || accounts.isAuthenticated() || menu->alertModal(); })) {
    return d.fail("the checks did not end");
  }
  if (menu->alertModal()) return d.fail("alert: " + menu->alertModal()->message()->Text());
  if (auto modal = startup->signupModal()) {
    d.settle();
    if (d.shot("signup.png")) return 1;
    const auto& P = modal->parts();
    for (const auto& box : {P.month, P.day, P.year}) {
      if (!d.pickFirst(*box)) return d.fail("can't choose a birthday");
    }
    const std::string username = "u" + randomText(10, "abcdefghijklmnopqrstuvwxyz0123456789");
    d.tap(*P.username);
    d.type(username);
    d.tap(*P.password);
    d.type(randomText(16, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    d.tap(*P.signUp);
    if (!d.runUntil([&] { return accounts.isAuthenticated() || menu->alertModal(); })) {
      return d.fail("sign-up did not end: " + P.usernameMessage->Text());
    }
    if (menu->alertModal()) return d.fail("alert: " + menu->alertModal()->message()->Text());
  }
  if (!d.runUntil([&] { return accounts.isAuthenticated() && menu->coins().has_value(); })) {
    return d.fail("not signed in");
  }
  d.settle();
  if (d.shot("hub.png")) return 1;
  std::cout << "signed in as " << menu->topBar().username->Text() << "\n";
  return 0;
}

// The first button under `node` that reads `label`.
std::shared_ptr<ButtonNode> findButton(const UINodePtr& node, const std::string& label) {
  if (!node) return nullptr;
  if (auto b = std::dynamic_pointer_cast<ButtonNode>(node); b && b->Text() == label) return b;
  for (const auto& c : node->children()) {
    if (auto b = findButton(c, label)) return b;
  }
  return nullptr;
}

// The content on top of the menu's open modal, null when none is open.
ModalContentPtr topContent(World& world) {
  auto* menu = world.loaded<MenuModule>();
  if (!menu || !menu->activeModal() || menu->activeModal()->contentStack().empty()) return nullptr;
  return menu->activeModal()->contentStack().back();
}

// The button of the open modal (its content and its bars) that reads `label`.
std::shared_ptr<ButtonNode> modalButton(World& world, const std::string& label) {
  auto* menu = world.loaded<MenuModule>();
  return menu && menu->activeModal() ? findButton(menu->activeModal()->node(), label) : nullptr;
}

// Opens the menu with its top-bar button, then the Creations screen with "⚔️ My Items".
std::shared_ptr<CreationsScreen> openCreations(Driver& d) {
  auto* menu = d.world().loaded<MenuModule>();
  if (!menu || !d.runUntil([&] { return menu->topBar().bar && menu->topBar().bar->isVisible(); })) return nullptr;
  d.settle(0.5);
  d.tap(*menu->topBar().oblarBtn);
  if (!d.runUntil([&] { return topContent(d.world()) != nullptr; }, 5)) return nullptr;
  d.settle(0.5);
  auto main = std::static_pointer_cast<OblarMenuContent>(topContent(d.world()));
  d.tap(*main->myItems);
  d.settle(0.5);
  auto top = topContent(d.world());
  return top && top->title == creations::kTitle ? std::static_pointer_cast<CreationsScreen>(top) : nullptr;
}

// Serves the launch request a tap made and waits for the next world to start.
bool nextWorld(Driver& d, app::WorldKind kind) {
  auto& launches = d.world().platform().launchService();
  if (!d.runUntil([&] { return !launches.requests().empty(); }, 5)) return false;
  d.launcher.serveRequests();
  return d.launcher.kind() == kind;
}

// After sign-up: a new item from the Creations screen, edited, pictured and saved in the
// editor (the item, the item in the hand, the collision box), then home and the Creations
// screen again.
int editorScript(Driver& d) {
  if (int rc = signupScript(d)) return rc;
  auto screen = openCreations(d);
  if (!screen) return d.fail("no Creations screen");
  d.tap(*screen->newButton());
  d.settle(0.5);
  auto top = topContent(d.world());
  if (!top || top->icon != creations::kFormIcon) return d.fail("no creation form");
  auto form = std::static_pointer_cast<CreationForm>(top);
  const std::string name = "lamp" + randomText(6, "abcdefghijklmnopqrstuvwxyz");
  d.tap(*form->input());
  d.type(name);
  d.tap(*form->createButton());
  if (!d.runUntil([&] { return modalButton(d.world(), creations::kEdit) != nullptr; }))
    return d.fail("no item details: " + form->message()->Text());
  d.settle(0.5);
  d.tap(*modalButton(d.world(), creations::kEdit));
  if (!nextWorld(d, app::WorldKind::ItemEditor)) return d.fail("the editor did not start");
  auto* editor = d.world().loaded<ItemEditor>();
  if (!editor || !d.runUntil([&] { return editor->itemLoaded || editor->loadFailed; }) || editor->loadFailed)
    return d.fail("the item did not load");
  d.settle();
  if (d.shot("editor.png")) return 1;
  // A colour of its own, then mouse clicks on the item's blocks.
  editor->palette->selectOrAddColorIfMissing(RgbaColor(230, 120, 40));
  for (const Vec2& at : {Vec2(0.5, 0.5), Vec2(0.5, 0.5), Vec2(0.5, 0.62), Vec2(0.42, 0.5)}) {
    d.world().input().pointerDown(pointer_index::MouseLeft, at);
    d.world().step(1.0 / 60);
    d.world().input().pointerUp(pointer_index::MouseLeft, at);
    d.settle(0.1);
  }
  d.tap(*editor->recenterBtn);
  d.settle(0.3);
  d.tap(*editor->screenshotBtn);
  d.settle(0.5);
  d.tap(*editor->saveBtn);
  d.settle(0.5);
  if (d.shot("edited.png")) return 1;
  d.tap(*editor->pointsModeBtn);
  d.settle();
  if (d.shot("hand.png")) return 1;
  d.tap(*editor->editModeBtn);
  d.tap(*editor->selectBtn);
  d.tap(*editor->setCollisionBoxBtn);
  d.settle();
  if (d.shot("collider.png")) return 1;
  d.tap(*editor->collisionBoxDoneBtn);
  std::size_t blocks = 0;
  for (const auto& shape : editor->editableShapes) blocks += shape->blockCount();
  auto* menu = d.world().loaded<MenuModule>();
  if (!menu) return d.fail("no menu in the editor");
  d.tap(*menu->topBar().oblarBtn);
  if (!d.runUntil([&] { return topContent(d.world()) != nullptr; }, 5)) return d.fail("no menu");
  d.settle(0.5);
  d.tap(*std::static_pointer_cast<OblarMenuContent>(topContent(d.world()))->home);
  if (!nextWorld(d, app::WorldKind::Hub)) return d.fail("not home");
  screen = openCreations(d);
  if (!screen) return d.fail("no Creations screen after the return");
  const std::string saved = name;
  if (!d.runUntil([&] {
        for (const auto& cell : screen->grid()->cells()) {
          if (cell->loaded && cell->item && cell->name == saved && cell->item->shape() &&
              cell->item->shape()->blockCount() == blocks)
            return true;
        }
        return false;
      }))
    return d.fail("the grid does not show the edit");
  d.settle();
  if (d.shot("creations.png")) return 1;
  std::cout << "edited " << name << ": " << blocks << " blocks\n";
  return 0;
}

int usage(int code) {
  std::cout << "usage: oblar [--state DIR] [--screenshot FILE] [--script signup|editor [--shots DIR]] [--seconds N]\n"
               "             [--headless] [--stats] [--trace]\n"
               "Opens a window when a display is available (--headless, --screenshot and --script: never).\n"
               "--trace prints the screen shown and where its controls stand (for tests driving the window).\n"
               "The web service is found at $OBLAR_API_ADDR (default "
            << Api::kDefaultApiAddr << ").\n";
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool value = i + 1 < argc;
    if (arg == "--state" && value) {
      o.state = argv[++i];
    } else if (arg == "--screenshot" && value) {
      o.screenshot = argv[++i];
    } else if (arg == "--script" && value) {
      o.script = argv[++i];
    } else if (arg == "--shots" && value) {
      o.shots = argv[++i];
    } else if (arg == "--seconds" && value) {
      o.seconds = std::atof(argv[++i]);
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--stats") {
      o.stats = true;
    } else if (arg == "--trace") {
      o.trace = true;
    } else {
      return usage(arg == "--help" ? 0 : 2);
    }
  }
  if (!o.script.empty() && o.script != "signup" && o.script != "editor") return usage(2);

  Platform platform;
  installPlatform(platform, stateFolder(o));
  const bool picture = !o.screenshot.empty() || !o.script.empty();
  const bool drawn = picture || !o.shots.empty() || !o.headless;
  app::Launcher launcher(platform, drawn);
  try {
    launcher.start(app::WorldKind::Hub);
  } catch (const std::exception& e) {
    notice(std::string("can't start the hub: ") + e.what());
    return 1;
  }
  Driver driver{launcher, o};
  if (o.script == "editor") return editorScript(driver);
  if (!o.script.empty()) return signupScript(driver);
  if (!o.screenshot.empty()) {
    driver.settle();
    return driver.shot(o.screenshot);
  }
  // Frames until the app quits, its window closes or the time is up; launch requests between
  // frames. A new world gets a window of its own; the old one goes before its world.
  std::unique_ptr<window::WindowHost> window;
  bool headless = o.headless || picture;
  app::ScreenTrace trace([](const std::string& line) { std::cout << line << std::endl; });
  double elapsed = 0;
  while (o.seconds < 0 || elapsed < o.seconds) {
    World& world = *launcher.world();
    if (!window && !headless) {
      window = app::openWindow(world, false, o.stats);
      headless = !window;
    }
    const double slice = o.seconds < 0 ? 1 : std::min(1.0, o.seconds - elapsed);
    auto pending = [&] { return !platform.launchService().requests().empty(); };
    auto look = [&] {
      if (o.trace) trace.look(world);
      return pending();
    };
    elapsed += static_cast<double>(app::runFrames(world, window.get(), slice, look)) / 60;
    if (window && window->closed()) break;
    if (pending()) window.reset();
    if (!launcher.serveRequests()) break;
  }
  return 0;
}
