// The title screen's logo and badge, the coin of the balance screen and the world icon shown
// for a world without thumbnail.
#include <cmath>

#include "bundle/bundle.hpp"
#include "bundle/draw.hpp"

namespace oblar::bundle {

using namespace draw;

namespace {

// The logo: the name in letters 4 blocks wide and 8 high, two blocks deep, shaded from yellow
// at the top to orange at the bottom, over a purple shadow one block down and to the right.
// 25 x 9 blocks, as the title screen lays it out.
VoxelItemData logo() {
  Canvas c("oblar", {25, 9, 3});
  const std::initializer_list<std::string_view> letters = {
      ".##. ###. #... .##. ###.",  //
      "#..# #..# #... #..# #..#",  //
      "#..# #..# #... #..# #..#",  //
      "#..# ###. #... #..# ###.",  //
      "#..# #..# #... #### #.#.",  //
      "#..# #..# #... #..# #..#",  //
      "#..# #..# #... #..# #..#",  //
      ".##. ###. #### #..# #..#",  //
  };
  c.picture(1, 0, 2, letters, rgb(0x5a2a82));
  const RgbaColor shades[] = {rgb(0xff8a3d), rgb(0xff9a42), rgb(0xffaa48), rgb(0xffba4f),
                              rgb(0xffc957), rgb(0xffd65e), rgb(0xffe066), rgb(0xffea80)};
  for (int z = 0; z < 2; ++z) {
    Canvas layer("", {25, 9, 1});
    layer.picture(0, 1, 0, letters, rgb(0xffffff));
    for (int y = 1; y < 9; ++y)
      for (int x = 0; x < 25; ++x) {
        if (layer.filled(x, y, 0)) c.put(x, y, z, shades[y - 1]);
      }
  }
  c.turnAround();
  c.centrePivot();
  return c.item();
}

// The badge: "ALPHA" in white on a red plate with cut corners, 33 x 12 blocks.
VoxelItemData alphaBadge() {
  Canvas c("alpha", {33, 12, 2});
  const RgbaColor plate = rgb(0xe8413c), rim = rgb(0xa82a26);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 33; ++x) {
      bool corner = (x == 0 || x == 32) && (y == 0 || y == 11);
      if (corner) continue;
      bool border = x == 0 || x == 32 || y == 0 || y == 11;
      c.put(x, y, 1, border ? rim : plate);
    }
  c.picture(2, 3, 0,
            {
                ".###. #.... ####. #...# .###.",
                "#...# #.... #...# #...# #...#",
                "#...# #.... #...# #...# #...#",
                "##### #.... ####. ##### #####",
                "#...# #.... #.... #...# #...#",
                "#...# ##### #.... #...# #...#",
            },
            rgb(0xffffff));
  c.turnAround();
  c.centrePivot();
  return c.item();
}

// The coin: a gold disc two blocks thick with a raised rim and a star in the middle, standing
// upright so it turns about its vertical axis.
VoxelItemData coin() {
  constexpr int kSide = 14;
  Canvas c("coin", {kSide, kSide, 4});
  const double r = kSide / 2.0;
  const RgbaColor gold = rgb(0xf5c542), dark = rgb(0xc9962a), light = rgb(0xffe27a);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
      if (d > r) continue;
      bool rim = d > r - 1.6;
      c.put(x, y, 1, rim ? dark : gold);
      c.put(x, y, 2, rim ? dark : gold);
      if (rim) {
        c.put(x, y, 0, gold);
        c.put(x, y, 3, gold);
      }
    }
  const std::initializer_list<std::string_view> star = {
      "...#...",  //
      "...#...",  //
      "#######",  //
      ".#####.",  //
      "..###..",  //
      ".##.##.",  //
      ".#...#.",  //
  };
  c.picture(4, 4, 0, star, light);
  c.picture(3, 4, 3, star, light);
  c.centrePivot();
  return c.item();
}

// The world icon: a small globe of sea and land with a cap of ice.
VoxelItemData worldIcon() {
  constexpr int kSide = 14;
  Canvas c("world_icon", {kSide, kSide, kSide});
  const double r = kSide / 2.0;
  for (int z = 0; z < kSide; ++z)
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        double dx = x + 0.5 - r, dy = y + 0.5 - r, dz = z + 0.5 - r;
        double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d > r) continue;
        // Land where a few waves over the sphere's direction add up.
        double land = std::sin(dx * 0.9 + 1.3) + std::cos(dz * 0.8 - 0.4) + std::sin(dy * 0.7 + dz * 0.5);
        RgbaColor colour = land > 0.9 ? rgb(0x4caf50) : rgb(0x2f7fd8);
        if (land > 1.9) colour = rgb(0x2e7d32);
        if (std::abs(dy) > r - 2) colour = rgb(0xf2f6fa);
        c.put(x, y, z, colour);
      }
  c.centrePivot();
  return c.item();
}

}  // namespace

void addLogoItems(AppBundle& bundle) {
  add(bundle, "official.oblar", logo());
  add(bundle, "official.alpha", alphaBadge());
  add(bundle, "oswinde.coin", coin());
  add(bundle, "official.world_icon", worldIcon());
}

}  // namespace oblar::bundle
