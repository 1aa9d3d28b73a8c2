// When the window draws a frame, and the frames-per-second line of `--stats`.
//
// The world steps every frame; drawing is the costly part, so a frame is drawn only when what
// the renderer would show moved: the scene signature (a hash over the screen, the sky and every
// object's transform, visibility and drawn fields) differs from the last drawn one, the window
// asked for a frame (input, resize, exposure), or the refresh interval passed (what the
// signature does not see, such as a recoloured block, shows within that interval).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace oblar {
class World;
}

namespace oblar::window {

// O(objects + characters of the labels) a frame; no allocation.
std::uint64_t sceneSignature(const World& world);

class FramePacer {
 public:
  static constexpr double kRefreshSeconds = 1.0;

  // The next `due` answers true.
  void request() { requested_ = true; }
  bool due(std::uint64_t signature, double now) const;
  void drew(std::uint64_t signature, double now);

 private:
  bool requested_ = true;
  std::uint64_t signature_ = 0;
  double lastDraw_ = 0;
};

// Counts frames run and drawn; gives a line once a second.
class FrameStats {
 public:
  void frame(double now, std::optional<double> drawSeconds);
  // "stats: 60.0 fps, 12 drawn, 8.3 ms a draw" for the second that ended, else absent.
  std::optional<std::string> line(double now);

 private:
  double start_ = -1;
  long frames_ = 0;
  long drawn_ = 0;
  double drawSeconds_ = 0;
};

}  // namespace oblar::window
