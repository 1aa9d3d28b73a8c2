/*
 * Runs the world inside an SDL window: `open` builds everything or gives null, then `run` repeats
 * pump, world step, present and sleep until the window closes or a limit ends it. Events pass
 * through the input object, which tells whether a redraw is worth asking for; the pacer weighs
 * that request and the scene signature to decide when the renderer draws. The pixels go into a
 * streaming texture that is stretched over the window. The destructor checks each resource, so it
 * can also tear down a creation that stopped halfway.
 */
#include "window/window_host.hpp"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <exception>
#include <vector>
#include <thread>
#include <chrono>

#include "platform/device_bridge.hpp"
#include "platform/input.hpp"
#include "platform/renderer.hpp"
#include "platform/world.hpp"
#include "window/window_device.hpp"
#include "window/window_input.hpp"

namespace oblar::window {

namespace {

// SDL's video drivers that show a window for this session: X11 or Wayland when their display
// is named, else the console's. SDL's own choice would fall back to an offscreen driver,
// which shows nothing; SDL_VIDEODRIVER still picks any driver by hand.
std::vector<std::string> videoDrivers() {
  // An empty variable counts as unset. With both displays named, x11 is tried before wayland.
  if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen) return {chosen};
  std::vector<std::string> drivers;
  if (const char* d = std::getenv("DISPLAY"); d && *d) drivers.push_back("x11");
  if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) drivers.push_back("wayland");
  if (drivers.empty()) drivers.push_back("KMSDRM");
  return drivers;
}

// Stops at the first driver that starts. The failures are joined, as in `x11: ...; wayland: ...`,
// and set back as SDL's error, so that `create` reports every attempt and not just the last.
bool startVideo() {
  std::string errors;
  for (const auto& driver : videoDrivers()) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    errors += (errors.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
  }
  SDL_SetError("%s", errors.c_str());
  return false;
}

}  // namespace

WindowHost::WindowHost(World& world, WindowOptions options) : world_(world), options_(std::move(options)) {}

std::unique_ptr<WindowHost> WindowHost::open(World& world, const WindowOptions& options, std::string* error) {
  std::unique_ptr<WindowHost> host(new WindowHost(world, options));
  std::string why;
  // On failure the host goes out of scope here, and its destructor frees whatever had been made.
  if (!host->create(&why)) {
    if (error) *error = why;
    return nullptr;
  }
  return host;
}

bool WindowHost::create(std::string* error) {
  auto fail = [error](const char* what) {
    *error = std::string(what) + ": " + SDL_GetError();
    return false;
  };
  // The first click on a window that is not focused still presses what it lands on.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (!startVideo()) return fail("cannot start the video");
  sdlStarted_ = true;
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                             options_.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) return fail("cannot open a window");
  // No vsync is asked for: `run` paces the frames with its own sleep.
  sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!sdlRenderer_) return fail("cannot present frames");
  start_ = SDL_GetPerformanceCounter();
  // Has to exist before `readSize` and `applyPointer`, which use it.
  input_ = std::make_unique<WindowInput>(world_);
  readSize();
  device_ = std::make_shared<WindowDevice>();
  world_.platform().deviceBridge().setHost(device_);
  // SDL sends SDL_TEXTINPUT events only while text input is on.
  SDL_StartTextInput();
  applyPointer();
  return true;
}

WindowHost::~WindowHost() {
  auto& bridge = world_.platform().deviceBridge();
  // Another host may have been set since; only this window's own is withdrawn.
  if (device_ && &bridge.host() == device_.get()) bridge.setHost(nullptr);
  // The texture goes before its renderer, which would free it and leave this pointer dangling.
  if (texture_) SDL_DestroyTexture(texture_);
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_Quit();
}

double WindowHost::seconds() const {
  return static_cast<double>(SDL_GetPerformanceCounter() - start_) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void WindowHost::readSize() {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph) != 0) pw = w;
  // A drawable 2560 pixels wide over a 1280-point window gives 2; a zero width falls back to 1.
  density_ = w > 0 && pw > 0 ? static_cast<double>(pw) / w : 1;
  input_->setWindowSize(w, h);
}

void WindowHost::applyPointer() {
  const bool hidden = !world_.pointer().isShown() && !world_.platform().deviceBridge().pointerForcedVisible();
  // Runs on each pump, so SDL and the input are told only when the state flips.
  if (hidden == captured_) return;
  captured_ = hidden;
  SDL_SetRelativeMouseMode(hidden ? SDL_TRUE : SDL_FALSE);
  input_->setPointerCaptured(hidden);
}

bool WindowHost::closed() const { return input_->quitRequested(); }

bool WindowHost::pump() {
  SDL_Event event;
  bool changed = false;
  while (SDL_PollEvent(&event)) {
    // `handle` stands first in the `||`: the other way round, the first change would short-circuit
    // the call and the rest of the queue would be dropped.
    world_.runGuarded([&] { changed = input_->handle(event) || changed; });
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) readSize();
  }
  if (changed) pacer_.request();
  applyPointer();
  return !closed();
}

bool WindowHost::present(Renderer& renderer, bool force) {
  const std::uint64_t signature = sceneSignature(world_);
  if (!force && !pacer_.due(signature, seconds())) return false;
  RgbaImage frame;
  try {
    frame = renderer.renderFrame(density_);
  } catch (const std::exception& e) {
    world_.console().print(std::string("❌ ") + e.what());
    // Counted as drawn although rendering threw, so that an unchanged failing scene is not
    // rendered and reported again on each pass.
    pacer_.drew(signature, seconds());
    return false;
  }
  // The texture is kept until the frame's size differs, as after a resize or a change of density.
  if (!texture_ || frame.width != textureWidth_ || frame.height != textureHeight_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                 frame.height);
    textureWidth_ = frame.width;
    textureHeight_ = frame.height;
    if (!texture_) return false;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  }
  // The last argument is the row length in bytes, four a pixel: 5120 for a row of 1280.
  SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(), frame.width * 4);
  SDL_RenderClear(sdlRenderer_);
  SDL_RenderCopy(sdlRenderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(sdlRenderer_);
  pacer_.drew(signature, seconds());
  return true;
}

long WindowHost::run(Renderer& renderer, double maxSeconds, const std::function<bool()>& stop) {
  using clock = std::chrono::steady_clock;
  const auto frame = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / options_.framesPerSecond));
  const double start = seconds();
  double last = start;
  long frames = 0;
  for (;;) {
    // Taken before the work, so the sleep covers only the rest: at 60 frames a second (about 16.7
    // ms), 5 ms of work leaves about 11.7. A pass that overruns does not sleep, and the next
    // deadline counts from its own start, so frames are not rushed to catch up.
    const auto due = clock::now() + frame;
    if (!pump()) break;
    const double now = seconds();
    world_.step(now - last);
    last = now;
    ++frames;
    const double before = seconds();
    const bool drew = present(renderer);
    stats_.frame(seconds(), drew ? std::optional<double>(seconds() - before) : std::nullopt);
    if (options_.statsLine) {
      if (auto line = stats_.line(seconds())) options_.statsLine(*line);
    }
    if (stop && stop()) break;
    // Tested after the frame, so a limit of 0 still runs one.
    if (maxSeconds >= 0 && seconds() - start >= maxSeconds) break;
    std::this_thread::sleep_until(due);
  }
  return frames;
}

}  // namespace oblar::window
