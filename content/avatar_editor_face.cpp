// The avatar editor's face, colour-picker and outfit screens.
#include <algorithm>

#include "content/avatar_editor.hpp"
#include "core/localevent.hpp"
#include "platform/players.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"
#include "play/ui_avatar.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

// Gives an empty name when there is no local player, and the previews are then requested with
// that.
std::string localUsername(World& world) {
  const auto& me = world.require<Players>().localPlayer();
  return me ? me->username() : std::string();
}

// A square screen counts as not wide, so it gets the stacked layout.
bool wide(World& world) { return world.screen().width() > world.screen().height(); }

}  // namespace

// --- Face -------------------------------------------------------------------------------

std::shared_ptr<AvatarEditorFaceScreen> AvatarEditor::createFaceMenu() {
  // Each colour choice does three things: recolours the preview head, recolours the matching
  // picker button and sends the change to the server. The preview does not wait for the reply, and
  // a failed save is reported without undoing it.
  auto screen = std::make_shared<AvatarEditorFaceScreen>();
  screen->title = "Face";
  screen->icon = "🙂";
  auto frame = ui().createFrame();
  screen->node = frame;
  auto& avatar = world_.require<AvatarModule>();
  auto& views = world_.require<UIAvatar>();
  FaceRows& rows = screen->rows;
  rows.build(ui(), *theme_, avatar, frame, localPartColor(world_, "eyes"), localPartColor(world_, "nose"),
             localPartColor(world_, "mouth"));
  // The head is made in the same interface instance as the frame that becomes its parent.
  screen->head = views.getHead(localUsername(world_), std::nullopt, ui_);
  screen->head->node()->setParent(UINodePtr(frame));

  auto self = shared_from_this();
  std::weak_ptr<AvatarEditorFaceScreen> weak = screen;
  // Looks the head up at each use instead of capturing it, so handlers that outlive the screen get
  // null and skip the preview while still saving the colour.
  auto headNode = [weak]() -> std::shared_ptr<FrameNode> {
    auto s = weak.lock();
    return s && s->head ? s->head->node() : nullptr;
  };
  World& world = world_;
  for (std::size_t i = 0; i < rows.skinButtons.size(); ++i) {
    // Copied into the handler, which then does not depend on the module's list. The list must have
    // at least as many presets as there are skin buttons, as both are read with one index.
    const SkinColorSet preset = avatar.skinColors[i];
    rows.skinButtons[i]->setOnRelease([self, weak, headNode, preset, &world] {
      // A preset's four colours travel in one record, hence one request. Eye colour is not part of
      // a preset, so neither the record nor the eyes button is touched.
      AvatarRecord change;
      change.skinColor = profile::colorRecord(preset.skin1);
      change.skinColor2 = profile::colorRecord(preset.skin2);
      change.noseColor = profile::colorRecord(preset.nose);
      change.mouthColor = profile::colorRecord(preset.mouth);
      self->patchAvatar(change);
      if (auto n = headNode()) world.require<UIAvatar>().setSkinColor(*n, preset.skin1, preset.skin2, preset.nose, preset.mouth);
      if (auto s = weak.lock()) {
        s->rows.nosePicker->setColor(preset.nose);
        s->rows.mouthPicker->setColor(preset.mouth);
      }
    });
  }
  for (std::size_t i = 0; i < rows.eyeButtons.size(); ++i) {
    const RgbaColor c = avatar.eyesColors[i];
    rows.eyeButtons[i]->setOnRelease([self, weak, headNode, c, &world] {
      if (auto n = headNode()) world.require<UIAvatar>().setEyesColor(*n, c);
      if (auto s = weak.lock()) s->rows.eyesPicker->setColor(c);
      self->patchAvatar(profile::colorChange("eyes", c));
    });
  }
  const std::pair<std::shared_ptr<ButtonNode>, std::string> pickers[] = {
      {rows.eyesPicker, "eyes"}, {rows.nosePicker, "nose"}, {rows.mouthPicker, "mouth"}};
  for (const auto& [button, part] : pickers) {
    // The handler is stored on this very button, so a strong capture would keep the button alive
    // through itself.
    std::weak_ptr<ButtonNode> weakButton = button;
    const std::string name = part;
    button->setOnRelease([self, weak, headNode, weakButton, name, &world] {
      auto s = weak.lock();
      // Nothing is pushed unless this screen is the active content, so a second press cannot stack
      // another picker on top of the first.
      if (!s || !s->getModalIfContentIsActive()) return;
      // The picker screen knows nothing of heads or saving; this callback does both for the part
      // named. It runs for every pick, so trying out five colours sends five changes.
      s->push(self->createColorPickerMenu(name, [self, headNode, weakButton, name, &world](const RgbaColor& c) {
        if (auto n = headNode()) {
          auto& v = world.require<UIAvatar>();
          if (name == "eyes") v.setEyesColor(*n, c);
          if (name == "nose") v.setNoseColor(*n, c);
          if (name == "mouth") v.setMouthColor(*n, c);
        }
        if (auto b = weakButton.lock(); b && !b->isRemoved()) b->setColor(c);
        self->patchAvatar(profile::colorChange(name, c));
      }));
    });
  }

  std::weak_ptr<AvatarEditor> editor = self;
  // Listening is tied to the active state and not to the screen's lifetime: this hook starts it
  // and willResignActive ends it. If the hook runs again, listenDrag replaces the old listener.
  screen->didBecomeActive = [weak, editor](ModalContent&) {
    auto s = weak.lock();
    auto e = editor.lock();
    if (!s || !e) return;
    e->listenDrag(s->drag_, [weak](double dx, double dy) {
      auto s = weak.lock();
      // Tested before rot is changed, so drags made while there is no head model do not add up and
      // make it jump later.
      if (!s || !s->head || !s->head->head()) return;
      s->rot = avatar_editor::dragRotation(s->rot, dx, dy, avatar_editor::headMaxRotX);
      // The whole rotation is written from the stored angles with roll zero, so the head cannot
      // tilt sideways however long it is dragged.
      s->head->head()->shape()->setLocalRotation(EulerRotation(s->rot.x, s->rot.y, 0));
    });
  };
  screen->willResignActive = [weak](ModalContent&) {
    if (auto s = weak.lock()) stopListening(s->drag_);
  };
  const double p = theme_->padding;
  screen->idealReducedContentSize = [weak, &world, p](UINode& node, double, double) -> std::optional<Vec2> {
    auto s = weak.lock();
    if (!s) return std::nullopt;
    const double h = s->rows.height(p);
    const double sw = world.screen().width();
    const bool across = wide(world);
    // Wide screens put the head, a square of side h, to the right of the rows; others put it above
    // them and double the height. With p 10 and h 200, a screen 1000 wide gives min(600, 980) - 20
    // = 580 by 200, leaving 380 for the rows. A tall screen 400 wide gives 360 by 400, with the
    // head at (80, 200).
    const Vec2 size = across ? Vec2(std::min(avatar_editor::maxButtonsWidth + h, sw - 2 * p) - 2 * p, h)
                             : Vec2(std::min(avatar_editor::maxButtonsWidth, sw - 2 * p) - 2 * p, 2 * h);
    node.setSize(size);
    const double a = across ? size.x - h : size.x;
    s->rows.layout(std::min(avatar_editor::maxButtonsWidth, a), p);
    if (auto head = s->head->node()) {
      head->setSize(h);
      across ? head->setPos(a, 0) : head->setPos((a - h) / 2, h);
    }
    return size;
  };
  return screen;
}

// --- Colour picker ----------------------------------------------------------------------

std::shared_ptr<AvatarEditorPickerScreen> AvatarEditor::createColorPickerMenu(std::string part,
                                                                              std::function<void(const RgbaColor&)> onPick) {
  auto screen = std::make_shared<AvatarEditorPickerScreen>();
  screen->title = "Picker";
  screen->icon = "🎨";
  screen->part = part;
  ColorPickerConfig config;
  config.closeBtnIcon = "✅";
  config.previewColorInCloseBtn = true;
  config.transparency = false;
  config.colorPreview = false;
  config.colorCode = false;
  config.uikit = ui_;
  screen->picker = world_.require<ColorPicker>().create(config);
  // Set before didPickColor is assigned below, so showing the current colour is not passed on as a
  // pick and saves nothing.
  screen->picker->setColor(localPartColor(world_, part));
  auto node = ui().createNode();
  screen->node = node;
  screen->picker->node()->setParent(node);
  // The plain wrapper node has no size of its own, so it reports the picker's at each query, and
  // zero once the picker is gone. The weak pointer keeps the node from holding the picker.
  node->_width = [weak = std::weak_ptr<ColorPickerInstance>(screen->picker)](const UINode&) {
    auto p = weak.lock();
    return p && p->node() ? p->node()->Width() : 0.0;
  };
  node->_height = [weak = std::weak_ptr<ColorPickerInstance>(screen->picker)](const UINode&) {
    auto p = weak.lock();
    return p && p->node() ? p->node()->Height() : 0.0;
  };
  screen->picker->didPickColor = [onPick](ColorPickerInstance&, const RgbaColor& c) {
    // onPick is empty by default, and calling an empty std::function would throw.
    if (onPick) onPick(c);
  };
  std::weak_ptr<AvatarEditorPickerScreen> weak = screen;
  screen->picker->onClose = [weak] {
    auto s = weak.lock();
    // The close button pops just while this screen is the active content, so a late close cannot
    // take another screen off the modal.
    if (s && s->getModalIfContentIsActive()) s->pop();
  };
  screen->idealReducedContentSize = [weak](UINode&, double w, double h) -> std::optional<Vec2> {
    auto s = weak.lock();
    if (!s || !s->picker->node()) return std::nullopt;
    // The limit must be set before the size is read, since the modal is given the picker's
    // resulting size. An offer of 800 by 250 becomes a limit of 500 by 250.
    s->picker->setMaxSize(std::min(avatar_editor::kPickerMaxWidth, w), std::min(avatar_editor::kPickerMaxHeight, h));
    s->picker->node()->setPos(0, 0);
    return s->picker->node()->size();
  };
  return screen;
}

// --- Outfit -----------------------------------------------------------------------------

std::shared_ptr<AvatarEditorOutfitScreen> AvatarEditor::createOutfitMenu() {
  auto screen = std::make_shared<AvatarEditorOutfitScreen>();
  screen->title = "Outfit";
  screen->icon = "👤";
  auto frame = ui().createFrame();
  screen->node = frame;
  // The first category must match the screen's initial slot_, which is also "hair", and the first
  // tab.
  screen->grid = world_.require<ItemGridModule>().create({.categories = std::vector<std::string>{"hair"}, .uikit = ui_});
  screen->grid->node()->setParent(UINodePtr(frame));
  screen->preview = world_.require<UIAvatar>().get(localUsername(world_), std::nullopt, BodyConfig{.localPlayer = true}, ui_);
  screen->preview->node()->setParent(UINodePtr(frame));
  screen->pager = world_.require<Pages>().create(ui_);
  screen->setBottomCenter({screen->pager->node()});

  std::weak_ptr<ItemGrid> weakGrid = screen->grid;
  linkPager(screen->grid, screen->pager);
  auto self = shared_from_this();
  std::weak_ptr<AvatarEditorOutfitScreen> weak = screen;
  // The tabs write this shared string and onOpen reads it at the press, so both agree on the
  // current slot without holding the screen, which would be a cycle.
  auto slot = screen->slot_;
  screen->grid->onOpen = [self, weak, slot](ItemGrid&, const GridCellPtr& cell) {
    // wearCell gets two callbacks: the first redraws the preview if the screen still exists, the
    // second reports an error through the editor.
    profile::wearCell(
        self->world_, self->access_, *slot, *cell,
        [weak] {
          auto s = weak.lock();
          if (s && s->preview) s->preview->refresh();
        },
        [self](std::optional<std::string> err) {
          if (err) self->fail(*err);
        });
  };
  const std::pair<const char*, const char*> labels[] = {
      {"🙂 Hair", "🙂"}, {"👕 Jacket", "👕"}, {"👖 Pants", "👖"}, {"👞 Boots", "👞"}};
  // Paired with labels by index, so the two lists must be reordered or extended together, along
  // with the loop's count of four.
  const char* slots[] = {"hair", "jacket", "pants", "boots"};
  for (int i = 0; i < 4; ++i) {
    ModalTab tab;
    tab.label = labels[i].first;
    tab.shortLabel = labels[i].second;
    const std::string name = slots[i];
    // Slot and grid categories change in one step. If they came apart, an item picked from the
    // grid would be worn in another kind's slot.
    tab.action = [slot, name, weakGrid](UINode&) {
      *slot = name;
      if (auto g = weakGrid.lock()) g->setCategories(std::vector<std::string>{name});
    };
    screen->tabs.push_back(std::move(tab));
  }
  // Dragging works from the moment the screen is built, unlike on the face screen, where it waits
  // for activation. The body may pitch up to 0.4 pi, twice the head's limit.
  listenDrag(screen->drag_, [weak](double dx, double dy) {
    auto s = weak.lock();
    if (!s || !s->preview || !s->preview->body()) return;
    s->rot = avatar_editor::dragRotation(s->rot, dx, dy, avatar_editor::bodyMaxRotX);
    s->preview->body()->shape()->setLocalRotation(EulerRotation(s->rot.x, s->rot.y, 0));
  });
  screen->willResignActive = [weak](ModalContent&) {
    if (auto s = weak.lock()) stopListening(s->drag_);
  };
  World& world = world_;
  const double p = theme_->padding;
  screen->idealReducedContentSize = [weak, &world, p](UINode& node, double w, double h) -> std::optional<Vec2> {
    auto s = weak.lock();
    // A removed grid can no longer be laid out, so no size is offered.
    if (!s || s->grid->removed()) return std::nullopt;
    auto gn = s->grid->node();
    auto pv = s->preview->node();
    Vec2 size;
    if (wide(world)) {
      gn->setSize(Vec2(avatar_editor::kGridShare * w, h));
      // Refreshed after its size is set and before that size is used to place the preview.
      s->grid->refresh();
      // The preview is the largest square that fits beside the grid, less padding, and the maximum
      // with zero stops a tiny modal from giving a negative side. For 1000 by 600 with p 10 the
      // grid takes 670, the side is min(600, 330) - 20 = 310, and the preview sits at (670, 145).
      const double side = std::max(0.0, std::min(h, w - gn->Width()) - 2 * p);
      pv->setSize(side);
      pv->setPos(gn->Width(), gn->Height() / 2 - side / 2);
      size = Vec2(gn->Width() + side, gn->Height());
    } else {
      gn->setSize(Vec2(w, avatar_editor::kGridShare * h));
      s->grid->refresh();
      // The same rule turned upright, with the preview above the grid. For 400 by 700 the grid is
      // 469 high, the side is min(400, 231) - 20 = 211, and the reported height is 680, less than
      // was offered.
      const double side = std::max(0.0, std::min(w, h - gn->Height()) - 2 * p);
      pv->setSize(side);
      pv->setPos(gn->Width() / 2 - side / 2, gn->Height());
      size = Vec2(gn->Width(), gn->Height() + side);
    }
    gn->setPos(0, 0);
    node.setSize(size);
    return size;
  };
  return screen;
}

}  // namespace oblar
