// The shell sandbox: headless demos of the app shell. `shell MODE [--png FILE [--scale N]]`
//   chat      two worlds on a loopback network talking; the first shows its chat window
//   friends   the friends window of a user with a friend and a request, on the local web service
//   menu      the main menu over the top bar, on the local web service
//   settings  the settings pushed on the main menu
//   coins     the coin balance of a new user
// Each prints what it shows; --png draws the first world's screen into a PNG file.
#include <fmt/format.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/localevent.hpp"
#include "core/system_api.hpp"
#include "app/sandbox_service.hpp"
#include "devserver/devserver.hpp"
#include "bundle/bundle.hpp"
#include "platform/accounts.hpp"
#include "platform/item_reference.hpp"
#include "platform/item_store.hpp"
#include "platform/shape_item.hpp"
#include "platform/curl_http.hpp"
#include "platform/network.hpp"
#include "platform/players.hpp"
#include "platform/realtime_driver.hpp"
#include "platform/render_png.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "shell/chat.hpp"
#include "shell/coins.hpp"
#include "shell/friends.hpp"
#include "shell/menu.hpp"
#include "shell/settings.hpp"

namespace {

using namespace oblar;

struct Options {
  std::string mode;
  std::string png;
  double scale = 2;
};

// A world with a small screen, measuring text with the renderer's fonts when a picture is
// asked for. (The kit drops labels farther than its camera's far plane + 100 from the camera,
// which takes the corners of wider screens.)
struct Device {
  Platform platform;
  World world{platform};
  Renderer* renderer = nullptr;

  explicit Device(const Options& o) {
    bundle::addBuiltInItems(platform.appBundle());
    world.screen().setSize(720, 450);
    if (o.png.empty()) return;
    renderer = &world.require<Renderer>();
    world.text().metric = renderer->fontMetric();
  }
  // Without a user ID the player comes from the network instead.
  void signIn(const std::string& username, const std::string& userID = {}) {
    platform.accounts().setAuthenticated(platform.systemAccess(), true);
    if (!userID.empty()) world.require<Players>().arrive({1, username, userID, true});
  }
  MenuModule& menu() { return world.require<MenuModule>(platform.systemAccess()); }
  // Frames in real time until done (or a few seconds), then half a second more to settle.
  void run(const std::function<bool()>& done = {}) {
    RealTimeDriver driver(world);
    if (done) driver.run(5, done);
    driver.run(0.5);
  }
  int picture(const Options& o) {
    if (!renderer) return 0;
    try {
      writePngFile(o.png, renderer->renderFrame(o.scale > 0 ? o.scale : 2));
    } catch (const std::runtime_error& e) {
      fmt::print(stderr, "shell: {}\n", e.what());
      return 1;
    }
    fmt::print("wrote {}\n", o.png);
    return 0;
  }
};

// The local web service on a free port with a database in a temporary folder.

using LocalService = sandbox::SandboxService;

struct Credentials {
  std::string id, token;
};

// A device on the local web service, with the accounts it signs up.
struct OnlineDevice : Device {
  CurlHttpClient* http;

  OnlineDevice(const Options& o, const LocalService& service) : Device(o) {
    auto client = std::make_unique<CurlHttpClient>();
    http = client.get();
    http->setApiOrigin(service.origin());
    platform.setHttpClient(std::move(client));
  }
  SystemApi& api() { return world.require<SystemApi>(platform.systemAccess()); }
  Credentials signUp(const std::string& username) {
    std::optional<std::string> key;
    bool checked = false;
    api().checkUsername(username, [&](bool, std::optional<UsernameCheckRecord> r, std::optional<std::string>) {
      if (r) key = r->key;
      checked = true;
    });
    RealTimeDriver(world).run(5, [&] { return checked; });
    std::optional<Credentials> out;
    bool done = false;
    api().signUp(username, key.value_or(""), "04-21-2001", "correct horse",
                 [&](std::optional<ApiError>, std::optional<CredentialsRecord> c) {
                   if (c) out = Credentials{c->userId, c->token};
                   done = true;
                 });
    RealTimeDriver(world).run(5, [&] { return done; });
    if (!out) throw std::runtime_error("sign-up of " + username + " failed");
    return *out;
  }
  void use(const Credentials& c) { http->setIdentity(HttpIdentity{c.id, c.token}); }
  void call(const std::function<void(OkDoneCallback)>& start) {
    bool done = false;
    start([&](bool, std::optional<std::string>) { done = true; });
    RealTimeDriver(world).run(5, [&] { return done; });
  }
};

void printTopBar(MenuModule& m) {
  const auto& t = m.topBar();
  fmt::print("top bar {:g} high: {} | {} | lines: ", m.menu().Height(), t.username->Text(), t.info->Text());
  for (const auto& l : t.chatMessage) fmt::print("[{}] ", l->Text());
  fmt::print("\n");
}

void printContent(const ModalContent& c) {
  fmt::print("modal: {} {}\n", c.icon.value_or(""), c.title.value_or(""));
  if (!c.node) return;
  std::function<void(const UINode&, int)> walk = [&](const UINode& n, int depth) {
    if (dynamic_cast<const TextNode*>(&n) || dynamic_cast<const ButtonNode*>(&n)) {
      const Vec3 p = n.pos();
      fmt::print("{:{}}\"{}\" at ({:g}, {:g}) {:g} x {:g}\n", "", depth * 2, n.Text(), p.x, p.y, n.Width(), n.Height());
      return;
    }
    for (const auto& child : n.children()) walk(*child, depth + 1);
  };
  walk(*c.node, 0);
}

int runChat(const Options& o) {
  Device a(o);
  Options quiet = o;
  quiet.png.clear();
  Device b(quiet);
  LoopbackNetwork net;
  net.join(a.world, "ada", "u-ada");
  net.join(b.world, "bob", "u-bob");
  a.signIn("ada");
  b.signIn("bob");
  a.world.step(1.0 / 60);
  b.world.step(1.0 / 60);
  auto& menuA = a.menu();
  b.menu();
  auto& chatA = a.world.require<ChatModule>(a.platform.systemAccess());
  auto& chatB = b.world.require<ChatModule>(b.platform.systemAccess());
  auto both = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      a.world.step(1.0 / 60);
      b.world.step(1.0 / 60);
    }
  };
  both(10);
  chatA.sendText("hello bob!");
  both(5);
  chatB.sendText("hi ada, the map looks great");
  both(5);
  chatA.sendText("/w bob meet me at the tower");
  both(5);
  a.world.require<LocalEvent>().Send(LocalEvent::Name::OpenChat, {Value("see you")});
  both(40);
  for (auto* chat : {&chatA, &chatB}) {
    fmt::print("{} has {} messages:\n", chat->localUser().username, chat->messages().size());
    for (const auto& m : chat->messages()) {
      fmt::print("  {}{}\n", m->sender ? m->sender->username + ": " : "", m->message);
    }
  }
  printTopBar(menuA);
  return a.picture(o);
}

int runFriends(const Options& o) {
  LocalService service;
  OnlineDevice d(o, service);
  const Credentials ada = d.signUp("mira"), bo = d.signUp("tomas"), cy = d.signUp("lucia");
  d.use(bo);
  d.call([&](auto cb) { d.api().sendFriendRequest(ada.id, cb); });
  d.use(cy);
  d.call([&](auto cb) { d.api().sendFriendRequest(ada.id, cb); });
  d.use(ada);
  d.call([&](auto cb) { d.api().replyToFriendRequest(bo.id, true, cb); });
  d.signIn("mira", ada.id);
  auto& menu = d.menu();
  menu.showModal(MODAL_KEYS.FRIENDS);
  auto window = std::static_pointer_cast<FriendsModal>(menu.activeModal());
  d.run([&] { return !window->rows().empty(); });
  fmt::print("friends window: tabs \"{}\" \"{}\" \"{}\"\n", window->friendsButton()->Text(),
             window->sentButton()->Text(), window->receivedButton()->Text());
  for (const auto& row : window->rows()) {
    for (const auto& c : row->children()) {
      if (dynamic_cast<const TextNode*>(c.get())) fmt::print("  row: {}\n", c->Text());
    }
  }
  printTopBar(menu);
  return d.picture(o);
}

int runMenu(const Options& o, bool settings) {
  LocalService service;
  OnlineDevice d(o, service);
  const Credentials me = d.signUp("mira");
  d.use(me);
  d.signIn("mira", me.id);
  auto& menu = d.menu();
  menu.showModal(MODAL_KEYS.OBLAR_MENU);
  d.run([&] { return menu.coins().has_value(); });
  auto content = std::static_pointer_cast<OblarMenuContent>(menu.activeModal()->contentStack().back());
  if (settings) {
    content->settings->release();
    d.run();
  }
  printTopBar(menu);
  printContent(*menu.activeModal()->contentStack().back());
  return d.picture(o);
}

// A gold disc, for an app bundle that ships no coin.
void addCoin(AppBundle& bundle) {
  if (bundle.load(coins::kCoinItem)) return;
  auto coin = EditableVoxelShape::create();
  for (int x = -3; x <= 3; ++x) {
    for (int y = -3; y <= 3; ++y) {
      if (x * x + y * y <= 10) coin->addBlock(std::abs(x) + std::abs(y) < 3 ? RgbaColor(255, 214, 0, 255) : RgbaColor(220, 160, 0, 255), {x, y, 0});
    }
  }
  bundle.add(*ItemReference::parse(coins::kCoinItem), *shapeItemData(*coin).item);
}

int runCoins(const Options& o) {
  LocalService service;
  OnlineDevice d(o, service);
  addCoin(d.platform.appBundle());
  const Credentials me = d.signUp("mira");
  d.use(me);
  d.signIn("mira", me.id);
  auto& menu = d.menu();
  auto content = d.world.require<CoinsModule>().createModalContent({.uikit = &menu.ui()});
  auto window = d.world.require<ModalModule>().create(
      content, [&] { return menu.maxModalWidth(); }, [&] { return menu.maxModalHeight(); },
      [&](Modal& m, bool bounce) { menu.updateModalPosition(m, bounce); }, &menu.ui());
  window->node()->setParent(menu.background());
  d.run([&] { return menu.coins().has_value() && content->amount->Text() != "0"; });
  printTopBar(menu);
  printContent(*content);
  return d.picture(o);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--png" && i + 1 < argc) {
      o.png = argv[++i];
    } else if (arg == "--scale" && i + 1 < argc) {
      o.scale = std::atof(argv[++i]);
    } else if (o.mode.empty() && arg[0] != '-') {
      o.mode = arg;
    } else {
      o.mode = "?";
    }
  }
  try {
    if (o.mode == "chat") return runChat(o);
    if (o.mode == "friends") return runFriends(o);
    if (o.mode == "menu") return runMenu(o, false);
    if (o.mode == "settings") return runMenu(o, true);
    if (o.mode == "coins") return runCoins(o);
  } catch (const std::exception& e) {
    fmt::print(stderr, "shell: {}\n", e.what());
    return 1;
  }
  fmt::print(stderr, "usage: shell chat|friends|menu|settings|coins [--png FILE [--scale N]]\n");
  return 2;
}
