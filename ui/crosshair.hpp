// The crosshair: a small pattern of blocks in the middle of the screen on the shared UI.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/values.hpp"

namespace oblar {

class ShapeNode;
class World;

namespace crosshair {

inline constexpr int kWhite = 1;
inline constexpr int kDark = 2;

// A plus sign whose four white arms are outlined by dark cells, with an empty 2 x 2 centre.
inline constexpr std::string_view kDefaultPattern =
    "    2222\n"
    "    2112\n"
    "    2112\n"
    "    2112\n"
    "222222222222\n"
    "21112  21112\n"
    "21112  21112\n"
    "222222222222\n"
    "    2112\n"
    "    2112\n"
    "    2112\n"
    "    2222";

// The colours of kWhite and kDark.
RgbaColor cellColor(int kind);

struct Cell {
  int column = 0;  // from 0 at the left
  int row = 0;     // from 0 at the top
  int kind = kWhite;
  bool operator==(const Cell&) const = default;
};

// Reads a pattern character by character: "1" and "2" are blocks, a line break starts the
// next row at the first column, any other character is an empty cell.
std::vector<Cell> readPattern(std::string_view pattern);

}  // namespace crosshair

// One crosshair a world, built on the first show and kept; it stays in the middle of the
// screen.
class Crosshair {
 public:
  static constexpr std::string_view kName = "crosshair";

  explicit Crosshair(World& world) : world_(world) {}

  // Builds the crosshair on the first call, from the pattern or the default one; later calls
  // ignore the pattern. Then shows it.
  void show(std::optional<std::string_view> pattern = std::nullopt);
  // Hides the crosshair once built; nothing before.
  void hide();
  // Null until the first show.
  const std::shared_ptr<ShapeNode>& node() const { return node_; }

 private:
  void build(std::string_view pattern);

  World& world_;
  std::shared_ptr<ShapeNode> node_;
};

}  // namespace oblar
