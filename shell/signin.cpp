/*
 * Builds a sign-in window from a small form: a label and a message on one line, an input below
 * them and a button in the bottom bar. createModal() gives the modal module functions instead of
 * fixed sizes, so form and window follow the screen's size at the time of each call. The window
 * receives shared pointers to the parts at the end, so that callers can reach them.
 */
#include "shell/signin.hpp"

#include <algorithm>

#include "core/ease.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "shell/signup.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

SigninModule::SigninModule(World& world) : world_(world) {
  world.require<UIKit>();
  world.require<ModalModule>();
  world.require<UITheme>();
  world.require<Ease>();
}

std::shared_ptr<SigninModal> SigninModule::createModal() {
  UIKitInstance& ui = world_.require<UIKit>().sharedUI();
  auto theme = world_.require<UITheme>().current;
  World* world = &world_;
  auto node = ui.createFrame();
  auto label = ui.createText("Username or e-mail", RgbaColor(200, 200, 200, 255), "small");
  auto message = ui.createText("", RgbaColor(251, 206, 0, 255), "small");
  auto input = ui.createTextInput("", "username or email");
  for (const UINodePtr& n : {UINodePtr(label), UINodePtr(message), UINodePtr(input)}) n->setParent(node);
  auto signIn = ui.createButton("Sign In", ButtonConfig{.textSize = "big"});
  signIn->setColor(theme->colorPositive);
  signIn->setWidth(signIn->Width() * 1.5);
  signIn->setOnRelease([] {});

  auto content = world_.require<ModalModule>().createContent();
  content->title = "Who are you?";
  content->icon = "🙂";
  content->node = node;
  content->setBottomCenter({signIn});
  content->idealReducedContentSize = [world, theme, label, message, input](UINode& n, double, double) {
    const auto& s = world->screen();
    const double width = std::min(SignupModule::kMaxFormWidth,
                                  s.width() - s.safeArea().left - s.safeArea().right - 2 * theme->paddingBig);
    // One padding stays free under the input: with a label 14 high, an input 24 high, tiny padding
    // 2 and padding 6, the form is 46 high, the label sits at 32 and the input at 6.
    const double height = label->Height() + theme->paddingTiny + input->Height() + theme->padding;
    label->setPos(0, height - label->Height());
    message->setPos(width - message->Width(), label->pos().y);
    input->setWidth(width);
    input->setPos(0, height - label->Height() - theme->paddingTiny - input->Height());
    n.setSize(Vec2(width, height));
    return std::optional<Vec2>(Vec2(width, height));
  };
  const double margin = theme->modalMargin;
  auto window = world_.require<ModalModule>().create<SigninModal>(
      content, [world, margin] { return world->screen().width() - 2 * margin; },
      [world] { return world->screen().height() - 100; },
      [world](Modal& m, bool bounce) {
        const auto& s = world->screen();
        const Vec2 target(s.width() * 0.5 - m.Width() * 0.5, s.height() * 0.5 - m.Height() * 0.5);
        // Later placements go straight to the centre; the first one and a bounce start 100 lower
        // and ease up to it.
        if (m.updatedPosition && !bounce) return m.node()->setPos(target);
        m.node()->setPos(target - Vec2(0, 100));
        m.updatedPosition = target;
        auto& ease = world->require<Ease>();
        // An ease still running would go on writing the position, so it is cancelled before the
        // new one starts.
        ease.cancel(*m.node()->object());
        ease.outElastic(m.node()->object(), 0.3)->set("LocalPosition", Value(Vec3(target.x, target.y, m.node()->pos().z)));
      },
      &ui);
  window->label = label;
  window->message = message;
  window->input = input;
  window->signIn = signIn;
  return window;
}

}  // namespace oblar
