// A headless demo of the item editor's parts: a turned shape with the move, rotate or scale
// gizmo, the orientation cube, the palette and the highlight cube on the block at the screen
// centre. Prints the handles' hidden state; with --png FILE it draws the screen into a PNG.
//
//   editor_parts [move|rotate|scale] [--png FILE [--scale N]]
#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bundle/bundle.hpp"
#include "editor/gizmo.hpp"
#include "editor/item_editor_camera.hpp"
#include "editor/orientationcube.hpp"
#include "editor/palette.hpp"
#include "platform/camera.hpp"
#include "platform/item_store.hpp"
#include "platform/render_png.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/shape_item.hpp"
#include "platform/world.hpp"
#include "platform/world_services.hpp"
#include "ui/uikit.hpp"

namespace {

using namespace oblar;

// Stand-ins for the two bundle items, used when the bundle does not carry them.
std::shared_ptr<EditableVoxelShape> standIn(const std::string& reference) {
  auto shape = EditableVoxelShape::create();
  const bool frame = reference == "official.cube_selector";
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 10; ++y)
      for (int z = 0; z < 10; ++z) {
        // Counts the axes on which the block lies in an outer layer: 0 inside, 1 on a face, 2 on
        // an edge, 3 at a corner. The frame keeps 2 and up, which is 12 edges of 8 blocks plus 8
        // corners, 104 blocks out of 1000.
        const int edges = (x == 0 || x == 9) + (y == 0 || y == 9) + (z == 0 || z == 9);
        if (frame && edges < 2) continue;
        // The first match wins where faces meet: the corner (9, 9, 0) takes the x colour. Blocks
        // on none of the three tested faces are grey, those inside included.
        const RgbaColor face = x == 9   ? RgbaColor(200, 60, 60)
                               : y == 9 ? RgbaColor(60, 60, 200)
                               : z == 0 ? RgbaColor(60, 160, 60)
                                        : RgbaColor(90, 90, 90);
        shape->addBlock(frame ? RgbaColor::white() : face, {x, y, z});
      }
  return shape;
}

// Puts the editor's items of the app bundle into the item source.
void stockItems(Platform& platform, MemoryItemSource& source) {
  // The built-in items have to be in the bundle before the loop asks it for them.
  bundle::addBuiltInItems(platform.appBundle());
  for (const std::string reference :
       {std::string(OrientationCube::kModelReference), std::string("official.cube_selector")}) {
    auto item = platform.appBundle().load(reference);
    if (!item) {
      fmt::print("{}: not in the app bundle, using a stand-in\n", reference);
      item = shapeItemData(*standIn(reference)).item;
    }
    // The parse result is dereferenced unchecked, so each name in the list must be a valid item
    // reference.
    source.store(*ItemReference::parse(reference), writeVoxelFile(*item));
  }
}

// The edited item: a two-colour block with a turned child.
std::shared_ptr<EditableVoxelShape> buildItem() {
  auto item = EditableVoxelShape::create("item");
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 4; ++y)
      for (int z = 0; z < 4; ++z)
        item->addBlock((x + y + z) % 2 ? RgbaColor(234, 159, 98) : RgbaColor(129, 88, 54), {x, y, z});
  // The blocks above alternate by the parity of x + y + z: (0, 0, 0) is dark, (1, 0, 0) light, so
  // no two blocks that share a face have the same colour.
  auto child = EditableVoxelShape::create("child");
  for (int y = 0; y < 3; ++y) child->addBlock(RgbaColor(0, 120, 255), {0, y, 0});
  item->addChild(child);
  // The item's blocks fill y from 0 to 3, so 4 is the first free layer above them.
  child->setLocalPosition({2, 4, 1});
  child->setLocalRotation(EulerRotation(0, 0.4, 0));
  item->setRotation(EulerRotation(0.15, 0.6, 0.1));
  return item;
}

// Hands the code back so that main can return it directly: 0 for --help, 2 for a bad argument.
int usage(int code) {
  fmt::print(stderr, "usage: editor_parts [move|rotate|scale] [--png FILE [--scale N]]\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, int> modes = {
      {"move", gizmo::Move}, {"rotate", gizmo::Rotate}, {"scale", gizmo::Scale}};
  int mode = gizmo::Move;
  std::string png;
  double scale = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A mode word may come at any place among the arguments, and the last one given wins. An
    // option that lacks its value falls through to the usage text.
    if (modes.count(arg)) {
      mode = modes.at(arg);
    } else if (arg == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else if (arg == "--scale" && i + 1 < argc) {
      scale = std::atof(argv[++i]);
    } else {
      return usage(arg == "--help" ? 0 : 2);
    }
  }

  Platform platform;
  auto items = std::make_shared<MemoryItemSource>();
  // The platform gets its item source, and the source its items, before the world exists, so that
  // the preload below finds them.
  platform.setItemSource(items);
  stockItems(platform, *items);
  World world(platform);
  world.screen().setSize(1000, 700);
  // Stays null without --png. That is how the end of main knows there is nothing to draw.
  Renderer* renderer = nullptr;
  if (!png.empty()) {
    renderer = &world.require<Renderer>();
    // Set before the palette and other nodes are made, so that text is measured with the font it
    // will be drawn in.
    world.text().metric = renderer->fontMetric();
  }
  auto& services = world.require<WorldServices>();
  services.setWorldConfig({{{"cube_selector"}}});
  bool preloaded = false;
  services.preloadItems([&] { preloaded = true; });
  // Waits at most 10 frames, a sixth of a second of world time, and then goes on whether or not
  // the preload has answered.
  for (int i = 0; i < 10 && !preloaded; ++i) world.step(1.0 / 60);

  auto item = buildItem();
  world.root()->addChild(item);
  // child(0) is the turned column that buildItem() attached; the cast would give null if the first
  // child were not an editable shape.
  ItemEditorCamera::Shapes shapes = {item, std::dynamic_pointer_cast<EditableVoxelShape>(item->child(0))};
  ItemEditorCamera camera(world, shapes, [] {});

  auto& cube = world.require<OrientationCube>();
  // Comes after the stocking and the preload, since the cube's model is one of the items stored
  // there.
  cube.init();
  cube.setLayer(6);

  auto g = world.require<GizmoModule>().create();
  g->setLayer(4);
  g->setGizmoScale(0.6);
  // The item is turned on all three axes, so its local axes differ from the world's and the gizmo
  // has to follow the item.
  g->setOrientation(gizmo::Orientation::Local);
  g->setMode(mode);
  g->setObject(item);

  auto& ui = world.require<UIKit>().sharedUI();
  auto palette = world.require<Palette>().create(ui, RgbaColor(120, 120, 120));
  palette->_selectIndex(9);
  // Aligns the palette to the right with a margin of 6: on the 1000 wide screen a palette 100 wide
  // would start at 1000 - 100 - 6 = 894.
  palette->node()->setPos(world.screen().width() - palette->node()->Width() - 6, 6);

  camera.fitObjectToScreen(*item);
  camera.orbit(20, -15);
  for (int i = 0; i < 5; ++i) world.step(1.0 / 60);
  // The highlight depends on which block lies at the screen centre, so it is refreshed only once
  // the camera has been fitted and turned and the frames have run.
  camera.refreshBlockHighlight();

  // Indexed directly by the mode, so it relies on Move, Rotate and Scale being 1, 2 and 3; the
  // empty entry fills place 0.
  static const char* names[] = {"", "move", "rotate", "scale"};
  fmt::print("{} gizmo on a turned shape\n", names[mode]);
  for (int axis = gizmo::X; axis <= gizmo::Z; ++axis) {
    const auto& handle = *g->activeGizmo->handles[axis];
    fmt::print("  {} handle: {}\n", gizmo::AxisName[axis], handle.object->isHidden() ? "hidden" : "shown");
  }
  fmt::print("orientation cube: {}, {} labels shown\n", cube.cube ? "model loaded" : "no model", [&] {
    int n = 0;
    // A label counts as shown when it is attached to a parent; the comparison adds 1 or 0.
    for (const auto& t : cube.texts) n += t->parent() != nullptr;
    return n;
  }());
  fmt::print("highlight cube: {}\n",
             camera.blockHighlight && !camera.blockHighlight->isHidden() ? "on a block" : "hidden");
  fmt::print("palette: {} colours, square {} selected\n", palette->colorCount(), palette->_selectedIndex);
  if (!renderer) return 0;
  try {
    // Drawing and writing share the try block, so a failure of either ends in a message and exit
    // code 1.
    writePngFile(png, renderer->renderFrame(scale));
  } catch (const std::exception& e) {
    fmt::print(stderr, "editor_parts: {}\n", e.what());
    return 1;
  }
  fmt::print("wrote {}\n", png);
  return 0;
}
