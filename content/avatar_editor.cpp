// The avatar editor's menu, picture taker and bio-and-links screen.
#include "content/avatar_editor.hpp"

#include <algorithm>

#include "core/localevent.hpp"
#include "core/system_api.hpp"
#include "platform/audio.hpp"
#include "platform/camera.hpp"
#include "platform/device_bridge.hpp"
#include "platform/input.hpp"
#include "platform/platform.hpp"
#include "platform/players.hpp"
#include "platform/screen.hpp"
#include "platform/script.hpp"
#include "platform/sky.hpp"
#include "platform/world.hpp"
#include "shell/menu.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace avatar_editor {

// Turns drag distance into radians at 0.02 a unit, taking it off both angles; roll is left alone.
// Yaw is unbounded, pitch stays within plus or minus maxPitch. With the head's limit of 0.2 pi
// (about 0.628), a drag of (10, -40) from zero gives yaw -0.2, and a pitch of 0.8 that is cut to
// 0.628.
EulerRotation dragRotation(const EulerRotation& angles, double dx, double dy, double maxPitch) {
  EulerRotation r = angles;
  r.y -= dx * headRotSensitivity;
  r.x = std::clamp(r.x - dy * headRotSensitivity, -maxPitch, maxPitch);
  return r;
}

// Pairs three lists by index: the stored handles here, profile::kSocialLinks and the text fields.
// All three must keep the order discord, tiktok, x, github, or a handle would be compared with and
// saved under another network's key.
UserInfoPatch changedHandles(const AvatarEditorConfig& config, const std::array<std::string, 4>& inputs) {
  const std::string* stored[] = {&config.discord, &config.tiktok, &config.x, &config.github};
  UserInfoPatch patch;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string key(profile::kSocialLinks[i].key);
    // The typed text is normalised before the comparison, so a difference that storedHandle
    // removes does not count as a change.
    const std::string value = profile::storedHandle(key, inputs[i]);
    if (value != *stored[i]) patch[key] = value;
  }
  return patch;
}

}  // namespace avatar_editor

// Both arguments are kept as references, here and in every editor made from them, so the world and
// the access object must outlive the module and its editors.
AvatarEditorModule::AvatarEditorModule(World& world, const SystemAccess& access) : world_(world), access_(access) {
  world.platform().checkSystemAccess(access, "avatar_editor");
}

std::shared_ptr<AvatarEditorMenu> AvatarEditorModule::create(const AvatarEditorConfig& config) {
  // The constructor is private, so make_shared cannot reach it. The shared_ptr must exist before
  // the next call, because createTopLevelMenu uses shared_from_this. The returned menu then holds
  // the editor, which outlives this local pointer.
  auto editor = std::shared_ptr<AvatarEditor>(new AvatarEditor(world_, access_, config));
  return editor->createTopLevelMenu();
}

// ui_ is chosen from config_.uikit and bio_ copied from config_.bio, so config_ must stay declared
// before both: members are initialised in the order of declaration, not of this list.
AvatarEditor::AvatarEditor(World& world, const SystemAccess& access, AvatarEditorConfig config)
    : world_(world),
      access_(access),
      config_(std::move(config)),
      ui_(config_.uikit ? config_.uikit : &world.require<UIKit>().sharedUI()),
      theme_(world.require<UITheme>().current),
      bio_(config_.bio) {
  // ui_ holds the choice from here on, so config() hands out a configuration without the pointer.
  config_.uikit = nullptr;
}

void AvatarEditor::fail(const std::string& error) const {
  world_.console().print(error);
  // The alert is shown just when the menu module is already loaded; without it the console line is
  // the whole report.
  if (auto* menu = world_.loaded<MenuModule>()) {
    AlertConfig alert;
    alert.message = "❌ " + error;
    menu->menu().ShowAlert(alert, access_);
  }
}

// The reply handler holds a strong reference, so the editor lives until the answer arrives even if
// its screens are closed by then. Success is silent.
void AvatarEditor::patchAvatar(const AvatarRecord& change) const {
  auto self = shared_from_this();
  world_.require<SystemApi>(access_).updateAvatar(change, [self](std::optional<ApiError> err, bool) {
    if (err) self->fail(err->message);
  });
}

void AvatarEditor::listenDrag(std::shared_ptr<LocalEventListener>& slot, std::function<void(double, double)> turn) {
  // Dropping the slot's old listener first means that a repeated call replaces it; two live
  // listeners would turn the model twice for each drag.
  stopListening(slot);
  slot = world_.require<LocalEvent>().Listen(LocalEvent::Name::PointerDrag, [turn](const Args& a) {
    // An event without arguments, or whose first argument is no PointerInput, is ignored.
    auto e = a.empty() ? nullptr : a[0].asObjectOf<PointerInput>();
    if (e) turn(e->dx, e->dy);
  });
}

// Takes the caller's own pointer and empties it, since the screens' listening() tests that pointer
// for null. An empty slot is fine, so it can be called twice.
void AvatarEditor::stopListening(std::shared_ptr<LocalEventListener>& slot) {
  if (slot) slot->Remove();
  slot.reset();
}

// --- Menu -------------------------------------------------------------------------------

std::shared_ptr<AvatarEditorMenu> AvatarEditor::createTopLevelMenu() {
  auto menu = std::make_shared<AvatarEditorMenu>();
  // This strong reference keeps the editor alive for as long as the menu. The button handlers
  // below hold weak ones, as the menu owns the buttons and a strong capture would make a cycle
  // that is never freed.
  menu->editor_ = shared_from_this();
  menu->title = "Edit Profile";
  menu->icon = "😛";
  menu->node = ui().createNode();
  menu->bioButton = ui().createButton("✏️ Bio & Links");
  menu->faceButton = ui().createButton("😬 Face");
  menu->outfitButton = ui().createButton("👤 Outfit");
  menu->pictureButton = ui().createButton("📸 Take picture!");
  for (const auto& b : {menu->bioButton, menu->faceButton, menu->outfitButton, menu->pictureButton}) {
    b->setParent(menu->node);
  }
  std::weak_ptr<AvatarEditorMenu> weak = menu;
  std::weak_ptr<AvatarEditor> editor = shared_from_this();
  // Wraps a screen factory into a release handler. The screen is built at the press, and just if
  // menu and editor still exist and the menu is the active content, so a late release pushes
  // nothing. Each factory names ModalContentPtr as its return type because the screens have
  // different types.
  auto pushing = [weak, editor](auto make) {
    return [weak, editor, make] {
      auto m = weak.lock();
      auto e = editor.lock();
      if (m && e && m->getModalIfContentIsActive()) m->push(make(*e));
    };
  };
  menu->bioButton->setOnRelease(pushing([](AvatarEditor& e) -> ModalContentPtr { return e.createEditInfoMenu(); }));
  menu->faceButton->setOnRelease(pushing([](AvatarEditor& e) -> ModalContentPtr { return e.createFaceMenu(); }));
  menu->outfitButton->setOnRelease(pushing([](AvatarEditor& e) -> ModalContentPtr { return e.createOutfitMenu(); }));
  menu->pictureButton->setOnRelease([editor] {
    if (auto e = editor.lock()) e->takePicture();
  });
  World& world = world_;
  const double p = theme_->padding;
  // Sizes from the screen and ignores the space offered. With padding 10 on a screen 800 wide, the
  // buttons get min(300, 780) - 20 = 280.
  menu->idealReducedContentSize = [weak, &world, p](UINode& node, double, double) -> std::optional<Vec2> {
    auto m = weak.lock();
    if (!m) return std::nullopt;
    const double w = std::min(avatar_editor::kMenuMaxWidth, world.screen().width() - 2 * p) - 2 * p;
    const double bh = m->bioButton->Height();
    double y = 0;
    // Stacks from the bottom up, so the list runs in reverse of the reading order and bio ends on
    // top. All rows use the bio button's height. After the loop y holds one padding too many,
    // which is why the size below counts three gaps for four buttons.
    for (const auto& b : {m->pictureButton, m->outfitButton, m->faceButton, m->bioButton}) {
      b->setWidth(w);
      b->setPos(0, y);
      y += bh + p;
    }
    const Vec2 size(w, 4 * bh + 3 * p);
    node.setSize(size);
    return size;
  };
  return menu;
}

// Runs as a chain of timers: a white flash for 0.05 s, then the interface is hidden for 0.2 s,
// then the capture, about 0.25 s after the press. The timers hold the world, the interface and the
// name but not the editor, so the sequence finishes even if the menu is closed meanwhile.
void AvatarEditor::takePicture() {
  auto sound = AudioEmitter::create("gun_reload_1");
  sound->setVolume(0.5);
  sound->setPitch(1);
  sound->setSpatialized(false);
  world_.root()->addChild(sound);
  sound->play();
  // The timer's copy of the pointer keeps the emitter alive for the second until it is taken out
  // of the scene.
  world_.timers().after(1, [sound] { sound->removeFromParent(); });

  auto flash = ui().createFrame(RgbaColor::white());
  flash->setSize(world_.screen().size());
  flash->setPos(0, 0);
  std::weak_ptr<UIKitInstance> weakUI = ui().shared_from_this();
  World& world = world_;
  std::string name;
  // Read at the press, not at the capture; the name stays empty when there is no local player.
  if (const auto& me = world_.require<Players>().localPlayer()) name = me->username();
  world_.timers().after(avatar_editor::kFlashTime, [flash, weakUI, &world, name] {
    if (!flash->isRemoved()) flash->remove();
    if (auto u = weakUI.lock()) u->hide();
    world.timers().after(avatar_editor::kHiddenTime, [weakUI, &world, name] {
      const auto& camera = world.mainCamera();
      auto& clouds = world.require<Sky>().clouds;
      // Camera layers and clouds are switched around the capture call alone, in the same timer
      // step, and the interface comes back last. The capture's callback does nothing but print an
      // error.
      if (camera) camera->setLayers(RenderLayers{7});
      clouds.on = false;
      world.platform().deviceBridge().captureScreen(name, [&world](const std::string& error) {
        if (!error.empty()) world.console().print(error);
      });
      clouds.on = true;
      if (camera) camera->setLayers(RenderLayers{1});
      if (auto u = weakUI.lock()) u->show();
    });
  });
}

// --- Bio and links ----------------------------------------------------------------------

std::shared_ptr<AvatarEditorInfoScreen> AvatarEditor::createEditInfoMenu() {
  auto screen = std::make_shared<AvatarEditorInfoScreen>();
  screen->title = "Profile";
  screen->icon = "✏️";
  auto frame = ui().createFrame();
  screen->node = frame;
  // The handles go in the order that changedHandles expects when it reads the fields back.
  screen->rows.build(ui(), *theme_, frame, {config_.discord, config_.tiktok, config_.x, config_.github});
  screen->doneButton = ui().createButton("✅ I'm done!");
  screen->setBottomRight({screen->doneButton});
  // The handlers hold the editor strongly, so this screen works without the menu. That makes no
  // cycle, because the editor keeps no pointer to its screens.
  auto self = shared_from_this();
  World& world = world_;
  screen->rows.editBio->setOnRelease([self, &world] {
    profile::openBioEditor(world, self->ui(), self->bio_, [self, &world](const std::string& text) {
      // Stored before the request is answered, so reopening the bio editor shows the latest text
      // even after a failed save. The bio is sent on its own and is no part of the Done button's
      // patch.
      self->bio_ = text;
      world.require<SystemApi>(self->access_).patchUserInfo({{"bio", text}}, [self](std::optional<ApiError> err) {
        if (err) self->fail(err->message);
      });
    });
  });
  std::weak_ptr<AvatarEditorInfoScreen> weak = screen;
  screen->doneButton->setOnRelease([weak, self, &world] {
    auto s = weak.lock();
    if (!s) return;
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = s->rows.inputs[i]->Text();
    // The reply may come after the screen has closed, so the button is held weakly and also tested
    // for removal before its label changes.
    std::weak_ptr<ButtonNode> button = s->doneButton;
    world.require<SystemApi>(self->access_)
        .patchUserInfo(avatar_editor::changedHandles(self->config_, texts), [self, button](std::optional<ApiError> err) {
          // On failure the label stays as it was, and the button can be pressed again.
          if (err) return self->fail(err->message);
          auto b = button.lock();
          if (b && !b->isRemoved()) b->setText("Updated");
        });
  });
  const double p = theme_->padding;
  screen->idealReducedContentSize = [weak, &world, p](UINode& node, double, double) -> std::optional<Vec2> {
    auto s = weak.lock();
    if (!s) return std::nullopt;
    InfoEditRows& r = s->rows;
    const double w = std::min(avatar_editor::kInfoMaxWidth, world.screen().width() - 2 * p) - 2 * p;
    const double h = r.inputHeight();
    // The nine paddings are one at the top, one under the bio title, two above the social title,
    // one below it, three between the four fields and one at the bottom. The walk below must spend
    // the same amounts; its last row then lands at y = p.
    const double height = r.bioTitle->Height() + r.editBio->Height() + r.socialTitle->Height() + 4 * h + 9 * p;
    node.setSize(Vec2(w, height));
    double y = height - p - r.bioTitle->Height();
    r.bioTitle->setPos(p, y);
    y -= p + r.editBio->Height();
    r.editBio->setWidth(w - 2 * p);
    r.editBio->setPos(p, y);
    y -= 2 * p + r.socialTitle->Height();
    r.socialTitle->setPos(p, y);
    y -= p + h;
    for (std::size_t i = 0; i < r.inputs.size(); ++i) {
      r.emojiFrames[i]->setSize(h);
      r.emojiFrames[i]->setPos(p, y);
      r.emojis[i]->setPos(h / 2 - r.emojis[i]->Width() / 2, h / 2 - r.emojis[i]->Height() / 2);
      // Across, a row is padding, square, padding, field, padding. With w 380, h 30 and p 10 the
      // field starts at 50 and is 320 wide, ending 10 short of the edge.
      r.inputs[i]->setWidth(w - h - 3 * p);
      r.inputs[i]->setPos(h + 2 * p, y);
      y -= h + p;
    }
    return Vec2(w, height);
  };
  return screen;
}

}  // namespace oblar
