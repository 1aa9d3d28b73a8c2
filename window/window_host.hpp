// The app in a desktop window: a resizable SDL window that shows the frames the software
// renderer draws, at the display's pixel density, and feeds SDL's events to the world's input.
// While it is open the device bridge's host is the desktop (clipboard, links, device facts).
//
//   auto host = window::WindowHost::open(world, options, &why);
//   if (!host) { /* run headless; `why` says what failed */ }
//   host->run(renderer, -1);  // until the window closes
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "window/frame_pacing.hpp"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace oblar {
class Renderer;
class World;
}  // namespace oblar

namespace oblar::window {

class WindowDevice;
class WindowInput;

struct WindowOptions {
  std::string title = "Oblar";
  int width = 1280;  // points
  int height = 720;
  double framesPerSecond = 60;
  // Given a line each second with the frames per second (`--stats`); none when empty.
  std::function<void(const std::string& line)> statsLine;
};

class WindowHost {
 public:
  // Opens the window for the world; null when none can open (no display, no video driver),
  // with the reason in `error`.
  static std::unique_ptr<WindowHost> open(World& world, const WindowOptions& options, std::string* error = nullptr);
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Delivers the pending events to the world and shows or captures the pointer as the world
  // asks. False once the window was closed (a quit request then waits on the launch service).
  bool pump();
  // Draws and shows a frame when the scene changed, the window asked for one, or `force`.
  // Gives true when it drew.
  bool present(Renderer& renderer, bool force = false);
  // Runs real-time frames (events, the world's step, a frame when due) until the window
  // closes, `stop` answers true (checked after each frame) or `maxSeconds` passed (negative:
  // no limit). Gives the number of frames run.
  long run(Renderer& renderer, double maxSeconds, const std::function<bool()>& stop = {});

  bool closed() const;
  // Pixels a point: the drawable's size over the window's.
  double pixelDensity() const { return density_; }

 private:
  WindowHost(World& world, WindowOptions options);
  bool create(std::string* error);
  void readSize();
  void applyPointer();
  double seconds() const;

  World& world_;
  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  double density_ = 1;
  bool captured_ = false;
  bool sdlStarted_ = false;
  std::unique_ptr<WindowInput> input_;
  std::shared_ptr<WindowDevice> device_;
  FramePacer pacer_;
  FrameStats stats_;
  std::uint64_t start_ = 0;
};

}  // namespace oblar::window
