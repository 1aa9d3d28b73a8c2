// The content of the plain items of the local web service's seed; wearables come from
// `seededWearable`.
#include <cmath>
#include <functional>
#include <map>

#include "bundle/bundle.hpp"
#include "bundle/draw.hpp"

namespace oblar::bundle {

using namespace draw;

namespace {

// A paper lantern: a red ribbed body with gold caps, a glowing core and a loop on top.
VoxelItemData lantern() {
  Canvas c("lantern", {5, 8, 5});
  c.box(1, 0, 1, 3, 0, 3, rgb(0xd9a400));
  for (int y = 1; y <= 4; ++y)
    for (int z = 0; z < 5; ++z)
      for (int x = 0; x < 5; ++x) {
        const bool corner = (x == 0 || x == 4) && (z == 0 || z == 4);
        const bool outside = x == 0 || x == 4 || z == 0 || z == 4;
        if (corner || !outside) continue;
        c.put(x, y, z, rgb(y % 2 ? 0xe5483b : 0xf06a4c));
      }
  c.box(1, 1, 1, 3, 4, 3, rgb(0xffe27a));  // the light inside
  c.box(1, 5, 1, 3, 5, 3, rgb(0xd9a400));
  c.put(2, 6, 2, rgb(0x5a3a22));
  c.put(2, 7, 2, rgb(0x5a3a22));
  c.centrePivot();
  return c.item();
}

VoxelItemData redBrick() {
  Canvas c("red_brick", {1, 1, 1});
  c.put(0, 0, 0, rgb(0xb23a2a));
  c.centrePivot();
  return c.item();
}

// A stone axe: a wooden handle with a grey head bound by a leather strap.
VoxelItemData stoneAxe() {
  Canvas c("stone_axe", {5, 12, 1});
  c.box(3, 0, 0, 3, 11, 0, rgb(0x8b5a2b));
  c.picture(0, 7, 0, {".###.", "####.", "####.", ".###."}, rgb(0x9a948c));
  c.put(3, 8, 0, rgb(0x5c3a1e));
  c.put(3, 9, 0, rgb(0x5c3a1e));
  c.setPivot({3.5, 1, 0.5});
  c.addPoint("ModelPoint_Hand_v2", {3.5, 2, 0.5});
  return c.item();
}

// A blue teapot with a gold lid, a spout and a handle.
VoxelItemData teapot() {
  Canvas c("teapot", {11, 7, 7});
  const RgbaColor blue = rgb(0x3f7fd6), deep = rgb(0x2f63ad), gold = rgb(0xe8b923);
  for (int y = 0; y <= 4; ++y) {
    const double r = y == 0 || y == 4 ? 2.2 : 3.2;
    for (int z = 0; z < 7; ++z)
      for (int x = 2; x <= 8; ++x) {
        const double d = std::hypot(x + 0.5 - 5.5, z + 0.5 - 3.5);
        if (d > r || d < r - 1.3) continue;
        c.put(x, y, z, y == 2 ? deep : blue);
      }
  }
  c.box(4, 5, 2, 6, 5, 4, gold);
  c.put(5, 6, 3, gold);
  for (int i = 0; i < 3; ++i) c.put(1 - i / 2, 1 + i, 3, blue);  // the spout
  c.put(0, 3, 3, blue);
  c.box(9, 1, 3, 9, 3, 3, deep);  // the handle
  c.put(10, 2, 3, deep);
  c.centrePivot();
  return c.item();
}

// A sprout: a lump of soil with a stem and one leaf.
VoxelItemData tinySprout() {
  Canvas c("tiny_sprout", {2, 3, 1});
  c.put(0, 0, 0, rgb(0x6d4528));
  c.put(0, 1, 0, rgb(0x6fcf4f));
  c.put(1, 2, 0, rgb(0x8fe36a));
  c.centrePivot();
  return c.item();
}

// A pixel-art sword, one block deep, pointing up and to the right.
VoxelItemData pixelSword() {
  Canvas c("pixel_sword", {11, 11, 1});
  const std::initializer_list<std::string_view> rows = {
      "........bbb",  //
      ".......bwwb",  //
      "......bwwb.",  //
      ".....bwwb..",  //
      "....bwwb...",  //
      ".g.bwwb....",  //
      "..gwwb.....",  //
      "..hgb......",  //
      ".h..g......",  //
      "hh.........",  //
      "hh.........",  //
  };
  c.picture(0, 0, 0, rows, rgb(0xa9b8c8), "b");
  c.picture(0, 0, 0, rows, rgb(0xeef4fa), "w");
  c.picture(0, 0, 0, rows, rgb(0xd9a400), "g");
  c.picture(0, 0, 0, rows, rgb(0x7a4b2a), "h");
  c.setPivot({1, 1, 0.5});
  c.addPoint("ModelPoint_Hand_v2", {1, 1, 0.5});
  return c.item();
}

}  // namespace

std::optional<VoxelItemData> seededItemContent(std::string_view fullName) {
  static const std::map<std::string_view, VoxelItemData (*)()> kItems = {
      {"nova.lantern", lantern},   {"brick.red_brick", redBrick},      {"brick.stone_axe", stoneAxe},
      {"ada.teapot", teapot},      {"ada.tiny_sprout", tinySprout},    {"pixel.pixel_sword", pixelSword},
  };
  if (auto it = kItems.find(fullName); it != kItems.end()) return it->second();
  return seededWearable(fullName);
}

}  // namespace oblar::bundle
