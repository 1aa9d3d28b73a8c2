// What the item editor shows beside the item: the orientation cube's model, the highlight cube
// around the block under the pointer, and the white cube of the mirror plane.
#include "bundle/bundle.hpp"
#include "bundle/draw.hpp"

namespace oblar::bundle {

using namespace draw;

namespace {

constexpr int kCubeSide = 10;

// A hollow cube whose faces take the colour of their axis (X red, Y green, Z blue, a lighter
// tone on the positive side) with darker edges, so each side reads at a glance.
VoxelItemData orientationCube() {
  Canvas c("camera_gizmo", {kCubeSide, kCubeSide, kCubeSide});
  const int last = kCubeSide - 1;
  const RgbaColor edge = rgb(0x3a3f4b);
  for (int z = 0; z <= last; ++z)
    for (int y = 0; y <= last; ++y)
      for (int x = 0; x <= last; ++x) {
        int outer = (x == 0 || x == last) + (y == 0 || y == last) + (z == 0 || z == last);
        if (outer == 0) continue;
        if (outer > 1) {
          c.put(x, y, z, edge);
        } else if (x == 0 || x == last) {
          c.put(x, y, z, rgb(x == last ? 0xf0605a : 0xb8443f));
        } else if (y == 0 || y == last) {
          c.put(x, y, z, rgb(y == last ? 0x78d26a : 0x4f9a45));
        } else {
          c.put(x, y, z, rgb(z == last ? 0x5f9cf0 : 0x3f6fb8));
        }
      }
  c.centrePivot();
  return c.item();
}

// The twelve edges of a cube: drawn scaled down to a little more than one block.
VoxelItemData selectorCube() {
  Canvas c("cube_selector", {kCubeSide, kCubeSide, kCubeSide});
  const int last = kCubeSide - 1;
  for (int z = 0; z <= last; ++z)
    for (int y = 0; y <= last; ++y)
      for (int x = 0; x <= last; ++x) {
        int outer = (x == 0 || x == last) + (y == 0 || y == last) + (z == 0 || z == last);
        if (outer >= 2) c.put(x, y, z, rgb(0xffffff));
      }
  c.centrePivot();
  return c.item();
}

}  // namespace

void addEditorItems(AppBundle& bundle) {
  add(bundle, "sarquin.camera_gizmo", orientationCube());
  add(bundle, "official.cube_selector", selectorCube());
  Canvas white("cube_white", {1, 1, 1});
  white.put(0, 0, 0, rgb(0xffffff));
  add(bundle, "official.cube_white", white.item());
}

}  // namespace oblar::bundle
