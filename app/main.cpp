// The oblar executable. The hub world is not built yet, so this runs a short headless demo of
// what stands: the start-up check of the minimum app version against the web service, then a
// world, its event bus and its frame loop driven from real time.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/app_window.hpp"
#include "bundle/bundle.hpp"
#include "core/api.hpp"
#include "core/localevent.hpp"
#include "platform/curl_http.hpp"
#include "platform/device_bridge.hpp"
#include "platform/http_item_source.hpp"
#include "platform/item_store.hpp"
#include "platform/world.hpp"

namespace {

constexpr double kVersionCheckSeconds = 5;

// The web service's address: $OBLAR_API_ADDR (scripts/run exports it), else the default.
std::string apiAddress() {
  const char* env = std::getenv("OBLAR_API_ADDR");
  return env && *env ? std::string(env) : std::string(oblar::Api::kDefaultApiAddr);
}

void installHttpClient(oblar::Platform& platform) {
  auto client = std::make_unique<oblar::CurlHttpClient>();
  client->setApiOrigin(apiAddress());
  platform.setHttpClient(std::move(client));
}

constexpr std::uintmax_t kItemCacheBytes = 64u << 20;

// The app's state folder: $OBLAR_STATE_DIR, else $XDG_STATE_HOME/oblar, else
// ~/.local/state/oblar; empty when none can be named.
std::filesystem::path stateFolder() {
  if (const char* dir = std::getenv("OBLAR_STATE_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "oblar";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local/state/oblar";
  return {};
}

// Items come from the web service, kept in a cache folder of the state folder; the built-in
// ones from the app bundle.
void installItems(oblar::Platform& platform) {
  oblar::bundle::addBuiltInItems(platform.appBundle());
  std::unique_ptr<oblar::ItemCache> cache;
  if (auto state = stateFolder(); !state.empty()) {
    cache = std::make_unique<oblar::ItemCache>(state / "item-cache", kItemCacheBytes);
  }
  platform.setItemSource(std::make_shared<oblar::HttpItemSource>(
      platform, std::move(cache), [](const std::string& line) { std::cerr << "item store: " << line << "\n"; }));
}

// Asks the service for the minimum app version and prints the answer or the error; gives up
// after kVersionCheckSeconds.
void checkMinAppVersion(oblar::World& world, oblar::window::WindowHost* host) {
  auto& api = world.require<oblar::Api>();
  auto& console = world.console();
  console.print("web service at " + api.kApiAddr);
  const std::string appVersion = world.platform().deviceBridge().facts().appVersion;
  bool answered = false;
  auto handle = api.getMinAppVersion([&](std::optional<oblar::ApiError> err, std::optional<std::string> version) {
    answered = true;
    if (err) {
      console.print("minimum app version: unavailable (" + err->message + ")");
    } else {
      console.print("minimum app version: " + version.value_or("") + " (this app: " + appVersion + ")");
    }
  });
  oblar::app::runFrames(world, host, kVersionCheckSeconds, [&] { return answered; });
  if (!answered) {
    handle.cancel();
    console.print("minimum app version: no answer from the web service");
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 1.0;
  bool headless = false, stats = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--headless") {
      headless = true;
    } else if (arg == "--stats") {
      stats = true;
    } else if (arg == "--help") {
      std::cout << "usage: oblar [--seconds N] [--headless] [--stats]\n"
                   "Opens a window when a display is available (--headless: never).\n"
                   "The web service is found at $OBLAR_API_ADDR (default "
                << oblar::Api::kDefaultApiAddr << ").\n";
      return 0;
    }
  }
  std::cout << "oblar: headless demo (the hub world is not built yet)\n";
  oblar::Platform platform;
  installHttpClient(platform);
  installItems(platform);
  oblar::World world(platform);
  world.console().setEcho(true);
  // The window, when there is a display; null runs headless.
  auto window = oblar::app::openWindow(world, headless, stats);
  checkMinAppVersion(world, window.get());

  auto& bus = world.require<oblar::LocalEvent>();
  long ticks = 0;
  double elapsed = 0;
  bus.Listen(oblar::LocalEvent::Name::Tick, [&](const oblar::Args& args) {
    ++ticks;
    elapsed += args.empty() ? 0 : args[0].asNumber().value_or(0);
  });
  world.timers().every(0.25, [&] { world.console().print("timer at " + std::to_string(world.time())); });
  oblar::app::runFrames(world, window.get(), seconds);
  std::cout << "frames: " << ticks << ", world time: " << elapsed << " s\n";
  return 0;
}
