// A headless run of the item editor world: opens a fixture item (or wearable) as the launcher
// does, replays gestures through `controls` (a click, a face-mode click, a long-press stroke,
// a mirror and a mirrored click) and prints what they did; with --png FILE it draws the screen:
// the edit mode, the item worn in the avatar's hand (--view hand) or the collision box being
// edited (--view collider), a new child shape selected (--view select) or the replacing
// import's confirmation (--view import).
//
//   editor [--category hair|jacket|pants|boots] [--view edit|hand|select|collider|import] [--png FILE [--scale N]]
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "bundle/bundle.hpp"
#include "core/localevent.hpp"
#include "editor/item_editor.hpp"
#include "editor/palette.hpp"
#include "platform/camera.hpp"
#include "platform/input.hpp"
#include "platform/item_store.hpp"
#include "platform/render_png.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/shape_item.hpp"
#include "platform/world.hpp"
#include "ui/uikit_text_input.hpp"
#include "play/avatar.hpp"
#include "play/player.hpp"

namespace {

using namespace oblar;

std::shared_ptr<EditableVoxelShape> box(const std::string& name, int w, int h, int d, const RgbaColor& a,
                                        const RgbaColor& b, const Vec3& origin) {
  auto s = EditableVoxelShape::create(name);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      for (int z = 0; z < d; ++z) s->addBlock((x + z) % 3 ? a : b, {x, y, z});
  s->addPoint("origin", origin);
  return s;
}

// The fixture item of a category (when the bundle has no template): a two-colour plinth, or
// the wearable's pieces.
std::shared_ptr<EditableVoxelShape> fixture(const std::string& category) {
  const RgbaColor a(234, 159, 98), b(129, 88, 54);
  if (category == "hair") return box("hair", 10, 3, 10, RgbaColor(90, 60, 30), b, {5, 0, 5});
  if (category == "jacket") {
    auto torso = box("torso", 8, 9, 5, a, b, {4, 9, 2.5});
    auto right = box("rightSleeve", 3, 8, 3, a, b, {1.5, 8, 1.5});
    right->addChild(box("leftSleeve", 3, 8, 3, a, b, {1.5, 8, 1.5}));
    torso->addChild(right);
    return torso;
  }
  if (category == "pants" || category == "boots") {
    auto right = box("right", 4, category == "pants" ? 8 : 3, 4, a, b, {2, 8, 2});
    right->addChild(box("left", 4, category == "pants" ? 8 : 3, 4, a, b, {2, 8, 2}));
    return right;
  }
  auto item = EditableVoxelShape::create("plinth");
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 8; ++z) item->addBlock(y == 2 ? a : b, {x, y, z});
  return item;
}

int usage(int code) {
  fmt::print(stderr,
             "usage: editor [--category hair|jacket|pants|boots] [--view edit|hand|select|collider|import] [--png FILE [--scale N]]\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string category, png, view = "edit";
  double scale = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--category" && i + 1 < argc) {
      category = argv[++i];
    } else if (arg == "--view" && i + 1 < argc) {
      view = argv[++i];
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
  platform.setItemSource(items);
  bundle::addBuiltInItems(platform.appBundle());
  const std::string name = "sandbox.item";
  // A wearable starts from the bundle's creation template, as a new one does.
  const std::string templ = "official." + (category == "boots" ? std::string("shoes") : category) + "_template";
  auto wearable = category.empty() ? std::nullopt : platform.appBundle().load(templ);
  auto data = wearable ? std::optional<VoxelItemData>(*wearable) : shapeItemData(*fixture(category)).item;
  items->store(*ItemReference::parse(name), writeVoxelFile(*data));

  World world(platform);
  world.console().setEcho(true);
  world.screen().setSize(1000, 700);
  Renderer* renderer = nullptr;
  if (!png.empty()) {
    renderer = &world.require<Renderer>();
    world.text().metric = renderer->fontMetric();
  }
  // The player module builds the player; the platform's avatar loading: a body from the bundle's template.
  world.require<PlayerModule>();
  world.require<Players>().setAvatarLoader([&world](const PlayerObjectPtr& player) {
    try {
      auto body = world.require<AvatarModule>().get(player->username());
      player->addChild(body);
      setAvatarBody(*player, body);
    } catch (const std::exception& e) {
      world.console().print(fmt::format("no avatar: {}", e.what()));
      return;
    }
    world.require<LocalEvent>().Send(LocalEvent::Name::AvatarLoaded, {Value(player)});
  });

  auto& editor = launchItemEditor(world, {name, category}, PlayerInfo{1, "sandbox", "u1", true});
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) world.step(1.0 / 60);
  };
  frames(5);
  if (!editor.itemLoaded) return 1;

  auto& input = world.input();
  const Vec2 centre(0.5, 0.5);
  auto count = [&] {
    std::size_t n = 0;
    for (const auto& s : editor.editableShapes) n += s->blockCount();
    return n;
  };
  auto report = [&](const char* what) {
    fmt::print("{}: {} blocks, {} undo entries\n", what, count(), editor.undoShapesStack.size());
  };
  report("opened");
  editor.palette->_selectIndex(std::min(9, editor.palette->colorCount()));
  input.pointerDown(pointer_index::MouseLeft, centre);
  input.pointerUp(pointer_index::MouseLeft, centre);
  report("click with add");
  editor.faceModeBtn->release();
  input.pointerDown(pointer_index::MouseLeft, {0.45, 0.42});
  input.pointerUp(pointer_index::MouseLeft, {0.45, 0.42});
  report("face-mode click");
  editor.oneBlockBtn->release();
  editor.palette->_selectIndex(std::min(20, editor.palette->colorCount() - 1));
  input.pointerDown(pointer_index::MouseLeft, {0.4, 0.45});
  frames(30);  // 0.5 s: a long press starts a stroke
  for (int i = 1; i <= 10; ++i) {
    input.pointerDrag(pointer_index::MouseLeft, {0.4 + 0.01 * i, 0.45});
    frames(1);
  }
  input.pointerUp(pointer_index::MouseLeft, {0.5, 0.45});
  report("stroke");
  if (!editor.isWearable) {
    editor.mirrorBtn->release();
    input.pointerDown(pointer_index::MouseLeft, {0.52, 0.5});
    input.pointerUp(pointer_index::MouseLeft, {0.52, 0.5});
    fmt::print("mirror: {}\n", editor.mirrorShape ? "placed" : "not placed");
    editor.addBtn->release();
    input.pointerDown(pointer_index::MouseLeft, {0.58, 0.55});
    input.pointerUp(pointer_index::MouseLeft, {0.58, 0.55});
    report("mirrored click");
  }
  if (view == "hand") {
    editor.setMode(item_editor::points, std::nullopt);
  } else if (view == "select" && !editor.isWearable) {
    editor.selectBtn->release();
    editor.selectFocusShape(std::dynamic_pointer_cast<VoxelShape>(editor.item));
    editor.addShapeBtn->release();
    editor.nameInput->setText("handle");
  } else if (view == "import") {
    editor.importBtn->release();
  } else if (view == "collider" && !editor.isWearable) {
    editor.selectBtn->release();
    editor.setCollisionBoxBtn->release();
    fmt::print("collision box: {}\n", editor.collider ? "editing" : "not editing");
  }
  frames(3);
  if (!renderer) return 0;
  try {
    writePngFile(png, renderer->renderFrame(scale));
  } catch (const std::exception& e) {
    fmt::print(stderr, "editor: {}\n", e.what());
    return 1;
  }
  fmt::print("wrote {}\n", png);
  return 0;
}
