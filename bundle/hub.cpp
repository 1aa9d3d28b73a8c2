// The hub's five map chunks. Each is placed at its grid position (times the map scale), so a
// block (x, y, z) of a chunk lies at the chunk's grid position + (x, y, z) in hub grid units.
// The colosseum holds the spawn point (139, 75, 68): under it stands the spawn plaza, whose
// top blocks lie at height 4. The ground of the colosseum, the medieval town and the first
// floating island has its top blocks at hub height 1.
#include <cmath>
#include <cstdint>

#include "bundle/bundle.hpp"
#include "bundle/draw.hpp"

namespace oblar::bundle {

using namespace draw;

namespace {

// A repeatable pseudo-random number in [0, 1) for a cell, for colour speckles and scatter.
double noise(int x, int y, int z, std::uint32_t seed = 0) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                    static_cast<std::uint32_t>(z) * 83492791u ^ seed * 2654435761u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 0xffffff) / double(0x1000000);
}

// One of two shades of a material, speckled.
RgbaColor speckled(int x, int y, int z, std::uint32_t a, std::uint32_t b) {
  return rgb(noise(x, y, z) < 0.3 ? b : a);
}

RgbaColor grass(int x, int y, int z) { return speckled(x, y, z, 0x5fb548, 0x54a33f); }
RgbaColor stone(int x, int y, int z) { return speckled(x, y, z, 0xb9b3a8, 0xa7a196); }

// Ground from height 0 up to `top`: dirt below a grass skin.
void ground(Canvas& c, int x0, int z0, int x1, int z1, int top) {
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      for (int y = 0; y < top; ++y) c.put(x, y, z, rgb(0x8a5a3b));
      c.put(x, top, z, grass(x, top, z));
    }
}

// A tree standing on (x, y, z): a trunk and a round crown.
void tree(Canvas& c, int x, int y, int z, int trunk = 4) {
  c.box(x, y, z, x, y + trunk - 1, z, rgb(0x7a4b2a));
  const int cy = y + trunk + 1;
  for (int dz = -2; dz <= 2; ++dz)
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        if (dx * dx + dy * dy + dz * dz > 6) continue;
        c.put(x + dx, cy + dy, z + dz, speckled(x + dx, cy + dy, z + dz, 0x3d8b37, 0x4fa844));
      }
}

// --- the colosseum --------------------------------------------------------------------------

constexpr int kArenaX = 66, kArenaZ = 46;
constexpr double kArenaA = 34, kArenaB = 26;

void colosseumBowl(Canvas& c) {
  for (int z = 0; z < c.depth(); ++z)
    for (int x = 0; x < c.width(); ++x) {
      const double dx = (x + 0.5 - kArenaX) / kArenaA, dz = (z + 0.5 - kArenaZ) / kArenaB;
      const double e = std::sqrt(dx * dx + dz * dz);
      if (e > 1) continue;
      if (e < 0.6) {
        c.put(x, 1, z, speckled(x, 1, z, 0xe3c98f, 0xd6b97c));  // the sand of the arena
        continue;
      }
      const bool gate = std::abs(z + 0.5 - kArenaZ) < 3 || std::abs(x + 0.5 - kArenaX) < 3;
      if (e > 0.94) {
        // The outer wall with rows of arches.
        const double angle = std::atan2(dz, dx);
        const bool arch = std::fmod(angle * 40 / 3.14159265 + 80, 2.0) < 0.9;
        for (int y = 1; y <= 20; ++y) {
          const bool opening = arch && ((y >= 3 && y <= 7) || (y >= 11 && y <= 14));
          if (!opening && !(gate && y <= 7)) c.put(x, y, z, stone(x, y, z));
        }
        continue;
      }
      // Seats rising in steps towards the wall, every other step a darker stone.
      const int step = static_cast<int>((e - 0.6) / 0.34 * 8);
      const int top = 2 + step * 2;
      const RgbaColor seat = rgb(step % 2 ? 0xc8bfae : 0xd9d1c1);
      for (int y = 1; y <= top; ++y) {
        if (gate && y <= 6) continue;
        c.put(x, y, z, y == top ? seat : stone(x, y, z));
      }
    }
}

// The spawn plaza: a raised square of stone with steps on each side and a lamp post.
void spawnPlaza(Canvas& c) {
  const int x0 = 131, x1 = 143, z0 = 61, z1 = 75;
  for (int y = 2; y <= 4; ++y) {
    const int inset = 4 - y;
    c.box(x0 - inset, y, z0 - inset, x1, y, z1 + inset, y == 4 ? rgb(0xece6da) : stone(0, y, 0));
  }
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      if ((x + z) % 2 == 0) c.put(x, 4, z, rgb(0xd8cfbe));
    }
  c.box(133, 5, 63, 133, 10, 63, rgb(0x3a3f4b));
  c.box(132, 11, 62, 134, 11, 64, rgb(0xffe9a8));
  // A path from the arena's east gate to the plaza.
  c.box(100, 1, kArenaZ - 2, x0 - 3, 1, kArenaZ + 2, rgb(0xc9b48a));
  c.box(x0 - 5, 1, kArenaZ - 2, x0 - 1, 1, z0 + 2, rgb(0xc9b48a));
}

VoxelItemData colosseum() {
  Canvas c("hub_collosseum_chunk", {144, 22, 92});
  ground(c, 0, 0, c.width() - 1, c.depth() - 1, 1);
  colosseumBowl(c);
  spawnPlaza(c);
  const int trees[][2] = {{8, 8}, {14, 80}, {22, 40}, {110, 10}, {118, 84}, {104, 70}, {124, 30}, {40, 86}, {92, 6}};
  for (const auto& t : trees) tree(c, t[0], 2, t[1], 4 + t[0] % 3);
  return c.item();
}

// --- the sci-fi platform --------------------------------------------------------------------

// A round tower of metal with glowing rings, from height `y0` up `h` blocks.
void tower(Canvas& c, int cx, int cz, int y0, int h, double r) {
  for (int z = cz - int(r) - 1; z <= cz + int(r) + 1; ++z)
    for (int x = cx - int(r) - 1; x <= cx + int(r) + 1; ++x) {
      const double d = std::hypot(x + 0.5 - cx, z + 0.5 - cz);
      if (d > r || d < r - 1.5) continue;
      for (int y = y0; y < y0 + h; ++y) {
        const bool ring = (y - y0) % 5 == 4;
        c.put(x, y, z, ring ? rgb(0x3ef0ff) : speckled(x, y, z, 0x8d99a8, 0x7d8898));
      }
    }
  for (int z = cz - int(r); z <= cz + int(r); ++z)
    for (int x = cx - int(r); x <= cx + int(r); ++x) {
      if (std::hypot(x + 0.5 - cx, z + 0.5 - cz) <= r) c.put(x, y0 + h, z, rgb(0x5b6575));
    }
  c.box(cx, y0 + h + 1, cz, cx, y0 + h + 4, cz, rgb(0xff4fd8));
}

VoxelItemData scifi() {
  Canvas c("hub_scifi_chunk", {72, 34, 96});
  // A deck of metal plates on a tapered hull, edged with a glowing rail.
  for (int y = 0; y <= 5; ++y) {
    const int inset = (5 - y) * 2;
    for (int z = 4 + inset; z <= 91 - inset; ++z)
      for (int x = 4 + inset; x <= 67 - inset; ++x) {
        const bool seam = x % 8 == 0 || z % 8 == 0;
        c.put(x, y, z, y == 5 ? rgb(seam ? 0x4a5260 : 0x6b7585) : rgb(0x3a404c));
      }
  }
  for (int x = 4; x <= 67; ++x) {
    c.put(x, 6, 4, rgb(0x3ef0ff));
    c.put(x, 6, 91, rgb(0x3ef0ff));
  }
  for (int z = 4; z <= 91; ++z) {
    c.put(4, 6, z, rgb(0x3ef0ff));
    c.put(67, 6, z, rgb(0x3ef0ff));
  }
  tower(c, 16, 16, 6, 20, 5);
  tower(c, 56, 24, 6, 14, 4);
  tower(c, 20, 76, 6, 24, 4);
  // A glass dome.
  for (int z = 40; z <= 70; ++z)
    for (int y = 6; y <= 20; ++y)
      for (int x = 36; x <= 66; ++x) {
        const double d = std::sqrt(std::pow(x + 0.5 - 51, 2) + std::pow(y - 6, 2) + std::pow(z + 0.5 - 55, 2));
        if (d <= 14 && d > 12.8) c.put(x, y, z, rgb(0x9fe8ff));
      }
  // A landing pad with a glowing cross.
  c.box(22, 6, 38, 32, 6, 48, rgb(0x2c313b));
  c.box(27, 7, 39, 27, 7, 47, rgb(0xffd23e));
  c.box(23, 7, 43, 31, 7, 43, rgb(0xffd23e));
  return c.item();
}

// --- the medieval town ----------------------------------------------------------------------

constexpr int kTownGround = 7;  // hub height 1, as the colosseum's ground

// A house: white walls framed by beams, a door, windows and a pitched roof.
void house(Canvas& c, int x0, int z0, int w, int d, int h, std::uint32_t roof) {
  const int y0 = kTownGround + 1, x1 = x0 + w - 1, z1 = z0 + d - 1, top = y0 + h - 1;
  for (int y = y0; y <= top; ++y)
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const bool wall = x == x0 || x == x1 || z == z0 || z == z1;
        if (!wall) continue;
        const bool corner = (x == x0 || x == x1) && (z == z0 || z == z1);
        const bool beam = corner || y == top || y == y0;
        const bool window = !beam && y == y0 + 2 && (x + z) % 3 == 0;
        c.put(x, y, z, beam ? rgb(0x6b4326) : window ? rgb(0x9ad0f0) : rgb(0xf1eadb));
      }
  c.box(x0 + w / 2, y0, z0, x0 + w / 2, y0 + 1, z0, rgb(0x4a2e1a));  // the door
  for (int step = 0; step <= (w + 1) / 2; ++step) {
    for (int z = z0 - 1; z <= z1 + 1; ++z) {
      c.put(x0 - 1 + step, top + 1 + step, z, rgb(roof));
      c.put(x1 + 1 - step, top + 1 + step, z, rgb(roof));
    }
  }
}

// A square keep of stone with battlements.
void keep(Canvas& c, int x0, int z0, int side, int h) {
  const int y0 = kTownGround + 1, x1 = x0 + side - 1, z1 = z0 + side - 1;
  for (int y = y0; y < y0 + h; ++y)
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        if (x == x0 || x == x1 || z == z0 || z == z1) c.put(x, y, z, stone(x, y, z));
      }
  c.box(x0, y0 + h - 1, z0, x1, y0 + h - 1, z1, stone(0, 0, 0));
  for (int x = x0; x <= x1; x += 2) {
    c.put(x, y0 + h, z0, stone(x, 0, z0));
    c.put(x, y0 + h, z1, stone(x, 0, z1));
  }
  for (int z = z0; z <= z1; z += 2) {
    c.put(x0, y0 + h, z, stone(x0, 0, z));
    c.put(x1, y0 + h, z, stone(x1, 0, z));
  }
  c.box(x0 + side / 2, y0 + h + 1, z0 + side / 2, x0 + side / 2, y0 + h + 5, z0 + side / 2, rgb(0x6b4326));
  c.box(x0 + side / 2 + 1, y0 + h + 3, z0 + side / 2, x0 + side / 2 + 3, y0 + h + 5, z0 + side / 2, rgb(0xd6403a));
}

VoxelItemData medieval() {
  Canvas c("hub_medieval_chunk", {96, 32, 64});
  for (int z = 0; z < c.depth(); ++z)
    for (int x = 0; x < c.width(); ++x) {
      c.put(x, kTownGround - 2, z, stone(x, 0, z));
      c.put(x, kTownGround - 1, z, rgb(0x8a5a3b));
      c.put(x, kTownGround, z, grass(x, kTownGround, z));
    }
  // A cobbled street through the town.
  for (int z = 0; z < c.depth(); ++z)
    for (int x = 44; x <= 50; ++x) c.put(x, kTownGround, z, speckled(x, 0, z, 0x9b9488, 0x857e73));
  house(c, 20, 6, 9, 7, 5, 0xb5482f);
  house(c, 30, 18, 8, 8, 4, 0x7d4a2d);
  house(c, 56, 8, 10, 7, 5, 0x9e3b2a);
  house(c, 58, 24, 7, 7, 4, 0xb5482f);
  house(c, 18, 30, 8, 9, 6, 0x8c5a2f);
  keep(c, 66, 40, 14, 16);
  // A well in the square.
  c.box(38, kTownGround + 1, 44, 41, kTownGround + 1, 47, stone(0, 0, 0));
  c.box(39, kTownGround + 1, 45, 40, kTownGround + 1, 46, rgb(0x3d7fd1));
  const int trees[][2] = {{6, 10}, {10, 50}, {88, 12}, {32, 58}, {8, 30}};
  for (const auto& t : trees) tree(c, t[0], kTownGround + 1, t[1], 5);
  return c.item();
}

// --- the floating islands -------------------------------------------------------------------

// An island: a grass disc on an earth and stone cone that narrows downwards.
void island(Canvas& c, int cx, int top, int cz, double r, int seed) {
  const int depthBelow = static_cast<int>(r * 1.2);
  for (int dy = 0; dy <= depthBelow; ++dy) {
    const double radius = r * (1 - double(dy) / (depthBelow + 1));
    const int y = top - dy;
    for (int z = cz - int(r) - 1; z <= cz + int(r) + 1; ++z)
      for (int x = cx - int(r) - 1; x <= cx + int(r) + 1; ++x) {
        const double d = std::hypot(x + 0.5 - cx, z + 0.5 - cz) + noise(x, y, z, seed) * 1.2;
        if (d > radius) continue;
        RgbaColor colour = dy == 0 ? grass(x, y, z) : dy < 3 ? rgb(0x8a5a3b) : stone(x, y, z);
        c.put(x, y, z, colour);
      }
  }
}

VoxelItemData floatingIslands() {
  Canvas c("hub_floating_islands_chunk", {72, 60, 92});
  struct Isle {
    int x, top, z;
    double r;
  };
  // The first one touches the colosseum's east side, at ground height.
  const Isle isles[] = {{12, 5, 46, 12}, {36, 18, 20, 10}, {42, 28, 66, 13}, {60, 40, 38, 9}, {20, 46, 80, 8}};
  int seed = 1;
  for (const auto& i : isles) {
    island(c, i.x, i.top, i.z, i.r, seed++);
    tree(c, i.x + 2, i.top + 1, i.z - 1, 4);
  }
  // A few floating stepping stones between the islands.
  const int stones[][3] = {{20, 10, 36}, {27, 14, 28}, {38, 22, 40}, {40, 25, 52}, {52, 34, 50}, {34, 40, 76}};
  for (const auto& s : stones) c.box(s[0], s[1], s[2], s[0] + 2, s[1], s[2] + 2, stone(s[0], s[1], s[2]));
  return c.item();
}

// --- the volcano ----------------------------------------------------------------------------

VoxelItemData volcano() {
  constexpr int kSide = 72, kHeight = 40;
  constexpr double kCentre = kSide / 2.0, kBase = 34, kCrater = 7;
  Canvas c("hub_volcano_chunk", {kSide, kHeight + 2, kSide});
  for (int z = 0; z < kSide; ++z)
    for (int x = 0; x < kSide; ++x) {
      const double d = std::hypot(x + 0.5 - kCentre, z + 0.5 - kCentre);
      if (d > kBase) continue;
      // The slope: full height at the crater's rim, nothing at the base.
      const int top = static_cast<int>(kHeight * (kBase - std::max(d, kCrater)) / (kBase - kCrater));
      const bool crater = d < kCrater;
      const int bottom = std::max(0, top - 3);  // a shell three blocks thick
      for (int y = crater ? 0 : bottom; y <= top; ++y) {
        RgbaColor rock = speckled(x, y, z, 0x4a3f3a, 0x3a312d);
        if (y > kHeight - 6 && !crater) rock = speckled(x, y, z, 0x5d4f48, 0x6e5e55);
        c.put(x, y, z, rock);
      }
      if (crater) c.box(x, top - 3, z, x, top, z, rgb(0xff6a1a));
    }
  // A stream of lava down the south side.
  for (int z = int(kCentre) + int(kCrater); z < kSide - 2; ++z) {
    const double d = z + 0.5 - kCentre;
    const int top = static_cast<int>(kHeight * (kBase - d) / (kBase - kCrater));
    for (int x = int(kCentre) - 1 + (z / 7) % 2; x <= int(kCentre) + 1 + (z / 7) % 2; ++x) {
      c.put(x, top + 1, z, rgb(z % 3 ? 0xff8a1f : 0xffb347));
    }
  }
  return c.item();
}

}  // namespace

void addHubItems(AppBundle& bundle) {
  add(bundle, "official.hub_collosseum_chunk", colosseum());
  add(bundle, "official.hub_scifi_chunk", scifi());
  add(bundle, "official.hub_medieval_chunk", medieval());
  add(bundle, "official.hub_floating_islands_chunk", floatingIslands());
  add(bundle, "official.hub_volcano_chunk", volcano());
}

}  // namespace oblar::bundle
