// The items that ship with the app. --list prints each one (reference, size in blocks, block
// count); --png FILE draws all of them in one sheet through the renderer, each with its name.
// --seed shows the content of the local web service's seed items instead.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "bundle/bundle.hpp"
#include "platform/render_png.hpp"
#include "platform/renderer.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

constexpr int kCell = 240, kLabel = 28, kColumns = 6;

// The items of the local web service's seed, shown with --seed.
constexpr const char* kSeedItems[] = {"official.hair", "official.jacket", "official.pants", "official.boots",
                                      "nova.lantern",  "nova.star_hair",  "nova.cloud_jacket", "brick.red_brick",
                                      "brick.stone_axe", "ada.teapot",    "ada.tiny_sprout", "pixel.pixel_sword",
                                      "pixel.neon_boots"};

std::size_t blockCount(const VoxelItemData& item) {
  std::size_t n = 0;
  for (const auto& s : item.shapes) n += s.blockCount();
  return n;
}

void list(const AppBundle& bundle) {
  for (const auto& name : bundle.names()) {
    auto item = bundle.load(name);
    auto shape = bundle.loadShape(name);
    Vec3 size = shape ? shape->size() : Vec3();
    fmt::print("{:<40} {:>4} x {:>3} x {:>3}  {:>7} blocks\n", name, size.x, size.y, size.z, blockCount(*item));
  }
}

// Lays `top` over `sheet` at (x, y), blending by its alpha.
void blend(RgbaImage& sheet, const RgbaImage& top, int x0, int y0) {
  for (int y = 0; y < top.height; ++y)
    for (int x = 0; x < top.width; ++x) {
      int sx = x0 + x, sy = y0 + y;
      if (sx < 0 || sy < 0 || sx >= sheet.width || sy >= sheet.height) continue;
      RgbaColor a = top.at(x, y), b = sheet.at(sx, sy);
      double t = a.a / 255.0;
      sheet.set(sx, sy, RgbaColor(b.r + (a.r - b.r) * t, b.g + (a.g - b.g) * t, b.b + (a.b - b.b) * t, 255));
    }
}

int writeSheet(const AppBundle& bundle, const std::string& path) {
  Platform platform;
  World world(platform);
  auto& renderer = world.require<Renderer>();
  auto names = bundle.names();
  const int rows = (static_cast<int>(names.size()) + kColumns - 1) / kColumns;
  RgbaImage sheet(kColumns * kCell, rows * (kCell + kLabel));
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) sheet.set(x, y, RgbaColor(46, 50, 60));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int cx = static_cast<int>(i % kColumns) * kCell, cy = static_cast<int>(i / kColumns) * (kCell + kLabel);
    for (int y = 0; y < kCell - 8; ++y)
      for (int x = 0; x < kCell - 8; ++x) sheet.set(cx + 4 + x, cy + 4 + y, RgbaColor(70, 76, 90));
    blend(sheet, renderer.renderThumbnail(*bundle.loadShape(names[i]), kCell - 8), cx + 4, cy + 4);
    auto label = renderer.text().draw(renderer.text().layout(names[i], 13), RgbaColor(235, 238, 245), 1);
    blend(sheet, label.image, cx + 6 + static_cast<int>(label.originX), cy + kCell + 4 + static_cast<int>(label.originY));
  }
  writePngFile(path, sheet);
  fmt::print("wrote {} ({} items)\n", path, names.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string png;
  bool listItems = false, seed = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--list") {
      listItems = true;
    } else if (arg == "--seed") {
      seed = true;
    } else if (arg == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else {
      fmt::print(stderr, "usage: bundle [--list] [--seed] [--png FILE]\n");
      return arg == "--help" ? 0 : 2;
    }
  }
  AppBundle bundle;
  if (seed) {
    // The seed's content in place of the bundle's.
    for (const char* name : kSeedItems) {
      if (auto item = bundle::seededItemContent(name)) bundle.add(ItemReference::require(name), std::move(*item));
    }
  } else {
    bundle::addBuiltInItems(bundle);
  }
  if (listItems || png.empty()) list(bundle);
  try {
    return png.empty() ? 0 : writeSheet(bundle, png);
  } catch (const std::exception& e) {
    fmt::print(stderr, "bundle: {}\n", e.what());
    return 1;
  }
}
