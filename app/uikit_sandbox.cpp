// The uikit sandbox: a headless demo of the UI kit. Builds a frame holding a text, a button and
// a text input, types into the input and presses the button, then prints the node tree with
// positions, sizes and colours. With the argument "modal" it shows an alert and a modal window
// holding two stacked contents instead, and prints both trees once their entrance is over.
// With --png FILE it also draws the screen into a PNG file.
#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/inputcodes.hpp"
#include "platform/input.hpp"
#include "platform/render_png.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "ui/alert.hpp"
#include "ui/modal.hpp"
#include "ui/modal_popup.hpp"
#include "ui/modal_popup_window.hpp"
#include "ui/uikit.hpp"
#include "ui/uitheme.hpp"

namespace {

using namespace oblar;

std::string colorText(const std::optional<RgbaColor>& c) {
  return c ? fmt::format("({}, {}, {}, {})", c->r, c->g, c->b, c->a) : "-";
}

// A button and a text input have no colour of their own: show their background's.
std::optional<RgbaColor> shownColor(const UINode& node) {
  if (auto* b = dynamic_cast<const ButtonNode*>(&node)) return b->background()->color();
  if (auto* t = dynamic_cast<const TextInputNode*>(&node)) return t->background()->Color();
  return node.Color();
}

void print(const UINode& node, int depth) {
  const Vec3 p = node.pos();
  std::string text;
  if (dynamic_cast<const TextNode*>(&node) || dynamic_cast<const ButtonNode*>(&node) ||
      dynamic_cast<const TextInputNode*>(&node)) {
    text = fmt::format(" \"{}\"", node.Text());
  }
  fmt::print("{:{}}{} #{}{} pos ({:g}, {:g}, {:g}) size {:g} x {:g} color {}{}\n", "", depth * 2,
             node.typeName(), node.id(), text, p.x, p.y, p.z, node.Width(), node.Height(),
             colorText(shownColor(node)), node.isVisible() ? "" : " hidden");
  for (const auto& child : node.children()) print(*child, depth + 1);
}

// Steps the world past the first layout pass and the whole entrance.
void settle(World& world) {
  const double dt = 1.0 / 60;
  for (double t = 0; t < Modal::kLayoutDelay + popup::kEntranceTime + dt; t += dt) world.step(dt);
}

void modalDemo(World& world) {
  auto& ui = world.require<UIKit>().sharedUI();
  auto& modal = world.require<ModalModule>();
  const Theme& theme = *world.require<UITheme>().current;

  auto settings = modal.createContent();
  settings->title = "Settings";
  settings->icon = "⚙️";
  settings->node = ui.createFrame(theme.buttonColorSecondary);
  settings->setBottomRight({ui.createButton("Apply")});
  auto window = modal.create(
      settings, [&world] { return world.screen().width() * 0.6; },
      [&world] { return world.screen().height() * 0.6; }, popup::placement(world, true));

  auto details = modal.createContent();
  details->title = "Details";
  details->tabs = {{"General", "G", nullptr, true}, {"Advanced", "A", nullptr}};
  auto text = ui.createText("Second content", theme.textColor);
  details->node = ui.createFrame();
  text->setParent(details->node);
  details->node->parentDidResize = [text](UINode& node) { text->setPos((node.size() - text->size()) / 2); };
  window->push(details);

  // Made last, so the alert stands in front of the window.
  auto alert = world.require<AlertModule>().create("Your creation was saved.");
  alert->setNegativeCallback("Undo", [] {});

  settle(world);
  fmt::print("alert\n");
  print(*alert->node(), 1);
  fmt::print("modal with {} contents\n", window->contentStack().size());
  print(*window->node(), 1);
}

int writePng(Renderer& renderer, const std::string& png, double scale) {
  try {
    writePngFile(png, renderer.renderFrame(scale > 0 ? scale : 2));
  } catch (const std::runtime_error& e) {
    fmt::print(stderr, "uikit: {}\n", e.what());
    return 1;
  }
  fmt::print("wrote {}\n", png);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string png;
  double scale = 2;
  bool modal = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else if (arg == "--scale" && i + 1 < argc) {
      scale = std::atof(argv[++i]);
    } else if (arg == "modal") {
      modal = true;
    } else {
      fmt::print(stderr, "usage: uikit [modal] [--png FILE [--scale N]]\n");
      return arg == "--help" ? 0 : 2;
    }
  }
  Platform platform;
  World world(platform);
  world.screen().setSize(800, 600);
  Renderer* renderer = nullptr;
  if (!png.empty()) {
    try {
      renderer = &world.require<Renderer>();
    } catch (const std::runtime_error& e) {
      fmt::print(stderr, "uikit: {}\n", e.what());
      return 1;
    }
    // Labels measure with the fonts they are drawn with.
    world.text().metric = renderer->fontMetric();
  }
  // The launcher loads the kit with the platform's privilege (the clipboard reads need it).
  world.require<UIKit>(platform.systemAccess());
  if (modal) {
    modalDemo(world);
    return renderer ? writePng(*renderer, png, scale) : 0;
  }
  auto& ui = world.require<UIKit>().sharedUI();
  const Theme& theme = *world.require<UITheme>().current;

  auto frame = ui.createFrame(RgbaColor(30, 30, 30, 230));
  frame->setSize(Vec2(320, 200));
  frame->setPos(240, 200);
  auto title = ui.createText("UI kit sandbox", theme.textColor, "big");
  title->setParent(frame);
  auto input = ui.createTextInput("", "your name");
  input->setParent(frame);
  auto button = ui.createButton("Say hello");
  button->setParent(frame);
  // The owner lays its nodes out, again whenever the input's height follows its text.
  bool laying = false;
  auto layout = [&] {
    if (laying) return;
    laying = true;
    const double pad = theme.padding;
    title->setPos(pad, frame->Height() - title->Height() - pad);
    input->setWidth(frame->Width() - 2 * pad);
    input->setPos(pad, title->pos().y - input->Height() - pad);
    button->setPos(pad, pad);
    laying = false;
  };
  frame->parentDidResize = [&](UINode&) { layout(); };
  input->contentDidResize = [&](UINode&) { layout(); };
  layout();
  std::string greeting;
  button->setOnRelease([&] { greeting = "hello, " + input->Text(); });

  // Type into the input, then tap the button, through the platform's input.
  input->focus();
  for (const char* c : {"O", "b", "l", "a", "r"}) world.input().key(c, InputCodes::NONE, 0, true);
  const Vec2 at{(frame->pos().x + button->pos().x + 5) / 800, (frame->pos().y + button->pos().y + 5) / 600};
  world.input().pointerDown(pointer_index::Touch1, at);
  world.input().pointerUp(pointer_index::Touch1, at);
  world.step(1.0 / 60);

  print(*frame, 0);
  fmt::print("button says: {}\n", greeting);
  return renderer ? writePng(*renderer, png, scale) : 0;
}
