// The profile's edit modes: switching, the bio-and-links editor, the face editor, the
// colour-picker panel and the outfit editor.
#include "content/profile_edit.hpp"

#include <algorithm>

#include "core/localevent.hpp"
#include "core/system_api.hpp"
#include "platform/device_bridge.hpp"
#include "platform/platform.hpp"
#include "platform/players.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"
#include "play/equipments.hpp"
#include "play/ui_avatar.hpp"
#include "shell/menu.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

// Callbacks and button hooks can arrive after the screen closed, so the mode switches and the
// panels' refreshes test this before touching a node.
bool gone(const UINodePtr& node) { return !node || node->isRemoved(); }

// Both tables and the pending_ timers share one part number: 0 eyes, 1 nose, 2 mouth. A reordering
// here has to be matched in the numbers the face editor's hooks pass to openPicker.
const char* const kPartTitles[] = {"👁️ Eyes", "👃 Nose", "👄 Mouth"};
const char* const kParts[] = {"eyes", "nose", "mouth"};

}  // namespace

namespace profile {

// Copies the red, green and blue channels as doubles; alpha is not carried over.
ColorRecord colorRecord(const RgbaColor& c) { return {double(c.r), double(c.g), double(c.b)}; }

// Builds a save with a single field assigned, so picking one part's colour does not send the other
// two. A name that is neither "eyes" nor "nose" falls through to the mouth.
AvatarRecord colorChange(std::string_view part, const RgbaColor& color) {
  AvatarRecord r;
  (part == "eyes" ? r.eyesColor : part == "nose" ? r.noseColor : r.mouthColor) = colorRecord(color);
  return r;
}

// The counterpart of colorChange for the LocalAvatarUpdate event, with the same fall-through to
// the mouth.
AvatarUpdate colorUpdate(std::string_view part, const RgbaColor& color) {
  AvatarUpdate u;
  (part == "eyes" ? u.eyesColor : part == "nose" ? u.noseColor : u.mouthColor) = color;
  return u;
}

// Hands the text to the platform's editor and keeps the UI instance turned off until that editor
// answers with done or cancel. Where the platform has no text editor nothing happens, and done is
// not called.
void openBioEditor(World& world, UIKitInstance& ui, const std::string& text,
                   std::function<void(const std::string&)> done) {
  auto& bridge = world.platform().deviceBridge();
  if (!bridge.textEditorAvailable()) return;
  // The callbacks hold the instance weakly because the editor may answer after it is gone.
  // shared_from_this needs the instance to be owned by a shared_ptr.
  std::weak_ptr<UIKitInstance> weak = ui.shared_from_this();
  auto turnOn = [weak] {
    if (auto u = weak.lock()) u->turnOn();
  };
  TextEditorRequest request;
  request.text = text;
  request.title = "Your bio";
  request.placeholder = "Describe yourself with 140 characters";
  request.maxLength = kBioMaxLength;
  request.onDone = [turnOn, done](const std::string& t) {
    // The UI comes back before the text is delivered, so whatever done does already finds it on.
    turnOn();
    done(t);
  };
  request.onCancel = turnOn;
  // Turned off before the editor opens: in the reverse order, a callback arriving during the open
  // would turn the UI on and this line would then leave it off.
  ui.turnOff();
  bridge.openTextEditor(std::move(request));
}

// Loads the item first and sends the avatar change only once a shape has arrived, so an item that
// fails to load is not saved. The sent callback runs as soon as the request is issued, saved when
// it is answered, with the error message or with nothing on success. A cell without a repo or a
// name is ignored.
void wearCell(World& world, const SystemAccess& access, const std::string& slot, const GridCell& cell,
              std::function<void()> sent, std::function<void(std::optional<std::string>)> saved) {
  if (!cell.repo || !cell.name) return;
  const std::string ref = *cell.repo + "." + *cell.name;
  // The load and the request finish later, so the callbacks carry plain pointers; the world and
  // the access object must outlive both.
  World* w = &world;
  const SystemAccess* a = &access;
  world.require<Equipments>().load(
      slot, ref, nullptr, false, false, [w, a, slot, ref, sent, saved](std::shared_ptr<VoxelShape> equipment) {
        if (!equipment) return w->console().print("Error: invalid item.");
        // One slot is filled with the "repo.name" reference. Any slot name other than hair, jacket
        // or pants goes to the boots.
        AvatarRecord change;
        (slot == "hair" ? change.hair : slot == "jacket" ? change.jacket : slot == "pants" ? change.pants : change.boots) =
            ref;
        w->require<SystemApi>(*a).updateAvatar(change, [saved](std::optional<ApiError> err, bool) {
          saved(err ? std::optional<std::string>(err->message) : std::nullopt);
        });
        // This callback may be empty; saved is called without a test, so callers must supply it.
        if (sent) sent();
      });
}

}  // namespace profile

// The colour the local player's avatar has now, used to tint the picker buttons and to start the
// colour picker. Red stands in when there is no local player or the avatar reports no colour for
// the part.
RgbaColor localPartColor(World& world, std::string_view part) {
  const auto& me = world.require<Players>().localPlayer();
  if (!me) return RgbaColor(255, 0, 0);
  auto& avatar = world.require<AvatarModule>();
  auto c = part == "eyes" ? avatar.getEyesColor(*me) : part == "nose" ? avatar.getNoseColor(*me) : avatar.getMouthColor(*me);
  return c.value_or(RgbaColor(255, 0, 0));
}

// --- Shared rows ------------------------------------------------------------------------

void InfoEditRows::build(UIKitInstance& ui, const Theme& theme, const UINodePtr& parent,
                         const std::array<std::string, 4>& handles) {
  bioTitle = ui.createText("✏️ Bio", theme.textColor);
  editBio = ui.createButton("Edit Bio");
  socialTitle = ui.createText("✏️ Social links", theme.textColor);
  for (const UINodePtr& n : {UINodePtr(bioTitle), UINodePtr(editBio), UINodePtr(socialTitle)}) n->setParent(parent);
  // Row i of the inputs, icons, placeholders and given handles all belong to kSocialLinks[i], so
  // callers pass the handles in that table's order: discord, tiktok, x, github.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& link = profile::kSocialLinks[i];
    emojiFrames[i] = ui.createFrame();
    emojis[i] = ui.createText(std::string(link.icon), theme.textColor);
    emojis[i]->setParent(UINodePtr(emojiFrames[i]));
    emojiFrames[i]->setParent(parent);
    inputs[i] = ui.createTextInput(handles[i], std::string(profile::kHandlePlaceholders[i]));
    inputs[i]->setParent(parent);
    if (link.key != "x") continue;
    // The input itself stores the hook made below; a shared pointer inside it would keep the input
    // alive through its own callback.
    std::weak_ptr<TextInputNode> weak = inputs[i];
    auto rule = [weak] {
      auto input = weak.lock();
      if (!input) return;
      const std::string text = input->Text();
      const std::string fixed = profile::xInputText(text);
      // The text is written back only when the rule changed it: "bob" becomes "@bob", and the
      // change hook run for "@bob" then finds nothing to fix.
      if (fixed != text) input->setText(fixed);
    };
    inputs[i]->onTextChange = [rule](UINode&) { rule(); };
    // Run once by hand for the initial text, because handles are stored without the "@" that the
    // input shows.
    rule();
  }
}

void FaceRows::build(UIKitInstance& ui, const Theme& theme, const AvatarModule& avatar, const UINodePtr& parent,
                     const RgbaColor& eyes, const RgbaColor& nose, const RgbaColor& mouth) {
  const char* texts[] = {"👤 Skin", "👁️ Eyes", "👃 Nose", "👄 Mouth"};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    labels[i] = ui.createText(texts[i], theme.textColor);
    labels[i]->setParent(parent);
  }
  auto colored = [&](const RgbaColor& c, const std::string& text = "") {
    auto b = ui.createButton(text);
    b->setColor(c);
    b->setParent(parent);
    return b;
  };
  // A swatch shows the preset's first skin colour, though choosing it applies the whole preset.
  // Buttons are added in the order of the avatar module's lists, and the face editor pairs them
  // with presets and eye colours by index.
  for (const auto& preset : avatar.skinColors) skinButtons.push_back(colored(preset.skin1));
  for (const auto& c : avatar.eyesColors) eyeButtons.push_back(colored(c));
  eyesPicker = colored(eyes, "🎨");
  noseShape = ui.createButton("shape");
  mouthShape = ui.createButton("shape");
  for (const auto& b : {noseShape, mouthShape}) {
    b->disable();
    b->setParent(parent);
  }
  nosePicker = colored(nose, "🎨");
  mouthPicker = colored(mouth, "🎨");
}

// Lays out four rows counted from the bottom, so the first label, Skin, gets the highest y. The
// widest label sets the start of the buttons' column in every row, which keeps the rows aligned.
void FaceRows::layout(double w, double p) {
  const double r = rowHeight();
  double l = 0;
  for (const auto& t : labels) l = std::max(l, t->Width());
  const double rest = w - l;
  const double e = eyesPicker->Width();
  for (std::size_t row = 0; row < labels.size(); ++row) {
    const double y = (3 - static_cast<double>(row)) * (r + p);
    labels[row]->setPos(0, y + r / 2 - labels[row]->Height() / 2);
  }
  const double skinY = 3 * (r + p), eyesY = 2 * (r + p);
  // Seven swatches share the space right of the labels. With w 400, l 50 and p 10, rest is 350:
  // each swatch is 40 wide, they start 50 apart from x 60, and the seventh ends at 400.
  for (std::size_t i = 0; i < skinButtons.size(); ++i) {
    skinButtons[i]->setWidth(rest / 7 - p);
    skinButtons[i]->setPos(l + p + static_cast<double>(i) * rest / 7, skinY);
  }
  // Six eye swatches share what the picker button leaves. With w 400, l 50, p 10 and e 40, k is
  // 300 / 6 - 10 = 40; the sixth swatch ends at 350, one gap before the picker at 360.
  const double k = (rest - p - e) / 6 - p;
  for (std::size_t i = 0; i < eyeButtons.size(); ++i) {
    eyeButtons[i]->setWidth(k);
    eyeButtons[i]->setHeight(r);
    eyeButtons[i]->setPos(l + p + static_cast<double>(i) * (k + p), eyesY);
  }
  eyesPicker->setPos(w - e, eyesY);
  const std::pair<std::shared_ptr<ButtonNode>, std::shared_ptr<ButtonNode>> parts[] = {{noseShape, nosePicker},
                                                                                       {mouthShape, mouthPicker}};
  // The nose row sits one step above the bottom; the end of the loop body drops y to 0 for the
  // mouth row.
  double y = r + p;
  for (const auto& [shape, picker] : parts) {
    // Ends one gap before the picker: with the same numbers, 290 wide from x 60 to 350.
    shape->setWidth(rest - 2 * p - e);
    shape->setPos(l + p, y);
    picker->setPos(w - e, y);
    y = 0;
  }
}

// --- Switching modes ----------------------------------------------------------------------

void ProfileContent::selectMode(const std::shared_ptr<ButtonNode>& mode) {
  // Selects the given button and unselects the other two, so one mode at most is marked. All three
  // buttons must exist, which holds on the local profile.
  for (const auto& b : {infoModeButton, faceModeButton, outfitModeButton}) {
    b == mode ? b->select() : b->unselect();
  }
}

void ProfileContent::toggleEditOptions() {
  // The edit button exists on the local profile alone, so this test also covers the three mode
  // buttons used below.
  if (gone(profileNode_) || !editButton) return;
  editing_ = !editing_;
  if (editing_) {
    editButton->setText("✅ Done");
    for (const auto& b : {infoModeButton, faceModeButton, outfitModeButton}) {
      b->show();
      b->enable();
    }
    return openInfoEditor();
  }
  editButton->setText("✏️ Edit");
  for (const auto& b : {infoModeButton, faceModeButton, outfitModeButton}) {
    b->hide();
    b->disable();
    b->unselect();
  }
  // The facts panel was hidden while the editors changed the record, so it is refilled before it
  // is shown again.
  info_->setUserInfo(userInfo);
  // Removes the slot tabs that the outfit editor may have put on the screen; they would otherwise
  // stay above the facts panel.
  tabs.clear();
  setActiveNode(info_);
}

void ProfileContent::openInfoEditor() {
  if (gone(profileNode_)) return;
  tabs.clear();
  auto self = std::static_pointer_cast<ProfileContent>(shared_from_this());
  setActiveNode(std::shared_ptr<ProfileInfoEditor>(new ProfileInfoEditor(self)));
  selectMode(infoModeButton);
}

// Used by the mode button and again when the colour picker is done; each call builds a new editor,
// which reads the part colours afresh.
void ProfileContent::openFaceEditor() {
  if (gone(profileNode_)) return;
  tabs.clear();
  auto self = std::static_pointer_cast<ProfileContent>(shared_from_this());
  setActiveNode(std::shared_ptr<ProfileFaceEditor>(new ProfileFaceEditor(self)));
  selectMode(faceModeButton);
}

// The tabs are not cleared here, unlike in the other two modes: the editor's constructor replaces
// them with its own, and clearing them after it would lose those.
void ProfileContent::openOutfitEditor() {
  if (gone(profileNode_)) return;
  auto self = std::static_pointer_cast<ProfileContent>(shared_from_this());
  setActiveNode(std::shared_ptr<ProfileOutfitEditor>(new ProfileOutfitEditor(self)));
  selectMode(outfitModeButton);
}

// --- Info editor --------------------------------------------------------------------------

ProfileInfoEditor::ProfileInfoEditor(const std::shared_ptr<ProfileContent>& screen)
    : screen_(screen), world_(screen->world_), access_(screen->access_), p_(screen->theme_->padding) {
  node_ = screen->ui().createFrame();
  ProfileUserInfo& info = screen->userInfo;
  rows.build(screen->ui(), *screen->theme_, node_, {info.discord, info.tiktok, info.x, info.github});
  std::weak_ptr<ProfileContent> weak = screen;
  World& world = world_;
  // The screen is locked anew in each callback because the platform's text editor can stay open
  // longer than the screen. If the screen has gone by the time the text arrives, the text is
  // dropped.
  rows.editBio->setOnRelease([weak, &world] {
    auto s = weak.lock();
    if (!s) return;
    profile::openBioEditor(world, s->ui(), s->userInfo.bio, [weak, &world](const std::string& text) {
      auto s = weak.lock();
      if (!s) return;
      s->userInfo.bio = text;
      const SystemAccess& access = s->access_;
      world.require<SystemApi>(access).patchUserInfo({{"bio", text}}, [&world, &access](std::optional<ApiError> err) {
        if (err) reportProfileFailure(world, access, err->message);
      });
    });
  });
  for (std::size_t i = 0; i < rows.inputs.size(); ++i) {
    // The editor lives as long as its node, which holds this hook.
    rows.inputs[i]->onFocusLost = [this, i](UINode&) { save(i); };
  }
}

// Stores the handle before the server answers, so the record already has it when the facts panel
// is refilled. A failure is reported and the former handle put back. For X, the input "@bob" is
// stored and sent as "bob".
void ProfileInfoEditor::save(std::size_t row) {
  auto screen = screen_.lock();
  if (!screen) return;
  const std::string key(profile::kSocialLinks[row].key);
  std::string& stored = screen->userInfo.handle(key);
  // A copy, since the next line overwrites the record through the reference.
  const std::string remembered = stored;
  stored = profile::storedHandle(key, rows.inputs[row]->Text());
  std::weak_ptr<ProfileContent> weak = screen;
  World& world = world_;
  const SystemAccess& access = access_;
  world_.require<SystemApi>(access_).patchUserInfo(
      {{key, stored}}, [weak, &world, &access, key, remembered](std::optional<ApiError> err) {
        if (!err) return;
        reportProfileFailure(world, access, err->message);
        // The handle is looked up again by key, as the screen and its record may be gone when the
        // answer comes; the failure has been reported either way.
        if (auto s = weak.lock()) s->userInfo.handle(key) = remembered;
      });
}

// Ignores the height offered and takes what its rows need. Seven stacked rows (title, button,
// title, four inputs) leave six gaps, and y runs downwards from the top so that the last input
// lands at 0.
void ProfileInfoEditor::refresh(double width, double) {
  if (gone(node_)) return;
  const double p = p_;
  const double w = std::min(profile::EDIT_INFO_CONTENT_MAX_WIDTH, width);
  const double h = rows.inputHeight();
  const double height =
      rows.bioTitle->Height() + rows.editBio->Height() + rows.socialTitle->Height() + 4 * h + 6 * p;
  node_->setSize(Vec2(w, height));
  double y = height - rows.bioTitle->Height();
  rows.bioTitle->setPos(0, y);
  rows.editBio->setWidth(w);
  y -= p + rows.editBio->Height();
  rows.editBio->setPos(0, y);
  y -= p + rows.socialTitle->Height();
  rows.socialTitle->setPos(0, y);
  y -= p + h;
  for (std::size_t i = 0; i < rows.inputs.size(); ++i) {
    const auto& emoji = rows.emojis[i];
    rows.emojiFrames[i]->setSize(Vec2(emoji->Width(), h));
    emoji->setPos(0, h / 2 - emoji->Height() / 2);
    rows.emojiFrames[i]->setPos(0, y);
    // Each input fills what its own icon leaves, so all right edges meet at w even when the icons
    // differ in width.
    rows.inputs[i]->setWidth(w - emoji->Width() - p);
    rows.inputs[i]->setPos(emoji->Width() + p, y);
    y -= h + p;
  }
}

// --- Face editor --------------------------------------------------------------------------

ProfileFaceEditor::ProfileFaceEditor(const std::shared_ptr<ProfileContent>& screen)
    : screen_(screen), world_(screen->world_), access_(screen->access_), p_(screen->theme_->padding) {
  node_ = screen->ui().createFrame();
  auto& avatar = world_.require<AvatarModule>();
  rows.build(screen->ui(), *screen->theme_, avatar, node_, localPartColor(world_, "eyes"),
             localPartColor(world_, "nose"), localPartColor(world_, "mouth"));
  // The editor lives as long as its node, which holds these hooks.
  for (std::size_t i = 0; i < rows.skinButtons.size(); ++i) {
    // Copied into the hook, which runs long after this loop and must not depend on the module's
    // list.
    const SkinColorSet preset = avatar.skinColors[i];
    rows.skinButtons[i]->setOnRelease([this, preset] { chooseSkin(preset); });
  }
  for (std::size_t i = 0; i < rows.eyeButtons.size(); ++i) {
    const RgbaColor c = avatar.eyesColors[i];
    rows.eyeButtons[i]->setOnRelease([this, c] { chooseEyes(c); });
  }
  rows.eyesPicker->setOnRelease([this] { openPicker(0); });
  rows.nosePicker->setOnRelease([this] { openPicker(1); });
  rows.mouthPicker->setOnRelease([this] { openPicker(2); });
}

// A preset carries nose and mouth colours besides the two skin tones, and all four go out in one
// request. The preview and the picker buttons change at once without waiting for the answer.
void ProfileFaceEditor::chooseSkin(const SkinColorSet& preset) {
  AvatarRecord change;
  change.skinColor = profile::colorRecord(preset.skin1);
  change.skinColor2 = profile::colorRecord(preset.skin2);
  change.noseColor = profile::colorRecord(preset.nose);
  change.mouthColor = profile::colorRecord(preset.mouth);
  World& world = world_;
  const SystemAccess& access = access_;
  world_.require<SystemApi>(access_).updateAvatar(change, [&world, &access](std::optional<ApiError> err, bool) {
    if (err) reportProfileFailure(world, access, err->message);
  });
  // Colours the preview beside the panel when there is one, otherwise the local player's own
  // avatar.
  if (auto screen = screen_.lock(); screen && screen->avatar_ && screen->avatar_->node()) {
    world_.require<UIAvatar>().setSkinColor(*screen->avatar_->node(), preset.skin1, preset.skin2, preset.nose,
                                            preset.mouth);
  } else if (const auto& me = world_.require<Players>().localPlayer()) {
    world_.require<AvatarModule>().setSkinColor(*me, preset.skin1, preset.skin2, preset.nose, preset.mouth);
  }
  rows.nosePicker->setColor(preset.nose);
  rows.mouthPicker->setColor(preset.mouth);
  // Listeners to the event get the whole preset, not just the skin tones.
  AvatarUpdate update;
  update.skinColors = preset;
  world_.require<LocalEvent>().Send(LocalEvent::Name::LocalAvatarUpdate, access_, {update.toValue()});
}

// Without a preview node the colour is still saved and still shown on the picker button.
void ProfileFaceEditor::chooseEyes(const RgbaColor& color) {
  if (auto screen = screen_.lock(); screen && screen->avatar_ && screen->avatar_->node()) {
    world_.require<UIAvatar>().setEyesColor(*screen->avatar_->node(), color);
  }
  saveEyesColor(color);
  rows.eyesPicker->setColor(color);
}

// Announces the colour on every call, while the request to the server may wait. A delayed call
// restarts the wait, so a run of quick picks ends in one request with the last colour.
void ProfileFaceEditor::saveColor(int part, const RgbaColor& color, bool delayed) {
  const std::string name = kParts[part];
  world_.require<LocalEvent>().Send(LocalEvent::Name::LocalAvatarUpdate, access_,
                                    {profile::colorUpdate(name, color).toValue()});
  // Cancelled for immediate saves too; an older delayed colour would otherwise follow and
  // overwrite the final one. Each part has its own timer, so picking a nose colour leaves a
  // waiting eye colour alone.
  pending_[part].cancel();
  // The request's closure captures no editor, just the colour and pointers to the world and the
  // access object, which must still exist when the timer fires.
  World* world = &world_;
  const SystemAccess* access = &access_;
  const AvatarRecord change = profile::colorChange(name, color);
  auto patch = [world, access, change] {
    world->require<SystemApi>(*access).updateAvatar(change, [world, access](std::optional<ApiError> err, bool) {
      if (err) reportProfileFailure(*world, *access, err->message);
    });
  };
  if (delayed) {
    pending_[part] = world_.timers().after(profile::kSaveDelay, patch);
  } else {
    patch();
  }
}

// Swaps the face rows for a colour picker on one part. Each pick recolours the preview and
// schedules a save; closing the picker saves at once and opens a new face editor.
void ProfileFaceEditor::openPicker(int part) {
  auto screen = screen_.lock();
  if (!screen) return;
  const std::string name = kParts[part];
  World& world = world_;
  std::weak_ptr<ProfileContent> weak = screen;
  // The face editor stays alive while the panel is shown: its pending saves go on.
  auto self = std::static_pointer_cast<ProfileFaceEditor>(screen->activePanel());
  auto preview = [weak, &world, name](const RgbaColor& c) {
    auto s = weak.lock();
    if (!s || !s->avatar_ || !s->avatar_->node()) return;
    auto& views = world.require<UIAvatar>();
    const UINode& n = *s->avatar_->node();
    if (name == "eyes") views.setEyesColor(n, c);
    if (name == "nose") views.setNoseColor(n, c);
    if (name == "mouth") views.setMouthColor(n, c);
  };
  ProfileColorPickerPanel::Config config;
  config.title = kPartTitles[part];
  config.color = localPartColor(world_, name);
  // Holding the editor here keeps saveColor and its timers usable after its panel has been
  // replaced.
  config.onPick = [self, preview, part](const RgbaColor& c) {
    preview(c);
    self->saveColor(part, c, true);
  };
  config.onDone = [self, weak, part](const RgbaColor& c) {
    // The immediate save comes first, because it cancels the delayed one left by the last pick.
    self->saveColor(part, c, false);
    if (auto s = weak.lock()) s->openFaceEditor();
  };
  screen->setActiveNode(std::shared_ptr<ProfileColorPickerPanel>(new ProfileColorPickerPanel(world_, screen->ui(), config)));
}

void ProfileFaceEditor::refresh(double width, double) {
  if (gone(node_)) return;
  const double w = std::min(profile::EDIT_FACE_CONTENT_MAX_WIDTH, width);
  node_->setSize(Vec2(w, rows.height(p_)));
  rows.layout(w, p_);
}

// --- Colour-picker panel ------------------------------------------------------------------

ProfileColorPickerPanel::ProfileColorPickerPanel(World& world, UIKitInstance& ui, Config config) {
  const auto theme = world.require<UITheme>().current;
  p_ = theme->padding;
  node_ = ui.createFrame();
  title = ui.createText(config.title, theme->textColor);
  title->setParent(UINodePtr(node_));
  ColorPickerConfig pc;
  pc.closeBtnIcon = "✅";
  pc.transparency = false;
  pc.colorPreview = false;
  pc.uikit = &ui;
  picker = world.require<ColorPicker>().create(pc);
  picker->node()->setParent(UINodePtr(node_));
  picker->setColor(config.color.value_or(RgbaColor(255, 0, 0)));
  // Copied out of config, a parameter that ends with the constructor while the hook lives on in
  // the picker.
  auto onPick = config.onPick;
  picker->didPickColor = [onPick](ColorPickerInstance&, const RgbaColor& c) {
    if (onPick) onPick(c);
  };
  auto onDone = config.onDone;
  // The picker's close button, shown as "✅", is the way to finish: closing reports the current
  // colour even if nothing was picked.
  picker->didClose = [onDone](ColorPickerInstance& p) {
    if (onDone) onDone(p.getColor());
  };
}

void ProfileColorPickerPanel::refresh(double width, double height) {
  if (gone(node_) || !picker->node()) return;
  const double w = std::min(profile::EDIT_FACE_CONTENT_MAX_WIDTH, width);
  // The side of the square the picker may fill: with w 300, height 280, a title 20 high and
  // padding 6, it is 254. The lower bound keeps a very small panel from asking for a negative
  // size.
  const double s = std::max(0.0, std::min(w, height - title->Height() - p_));
  picker->setMaxSize(s, s);
  const auto pn = picker->node();
  // Measured after setMaxSize, since the picker may end up smaller than the limit; the panel then
  // wraps the picker and the title, both centred.
  const double pw = pn->Width(), ph = pn->Height();
  const double nw = std::max(pw, title->Width());
  const double nh = title->Height() + p_ + ph;
  node_->setSize(Vec2(nw, nh));
  title->setPos(nw / 2 - title->Width() / 2, nh - title->Height());
  pn->setPos(nw / 2 - pw / 2, 0);
}

// --- Outfit editor ------------------------------------------------------------------------

ProfileOutfitEditor::ProfileOutfitEditor(const std::shared_ptr<ProfileContent>& screen)
    : screen_(screen), world_(screen->world_), access_(screen->access_), p_(screen->theme_->padding) {
  node_ = screen->ui().createFrame();
  grid = world_.require<ItemGridModule>().create({.categories = std::vector<std::string>{*slot_}, .uikit = &screen->ui()});
  grid->node()->setParent(UINodePtr(node_));
  pager = world_.require<Pages>().create(&screen->ui());
  pager->node()->setParent(UINodePtr(node_));
  // The tabs belong to the screen, not to this panel, so their actions must not keep the grid
  // alive.
  std::weak_ptr<ItemGrid> weakGrid = grid;
  linkPager(grid, pager);
  // The editor lives as long as its node; the grid's node is under it.
  grid->onOpen = [this](ItemGrid&, const GridCellPtr& cell) { open(*cell); };
  const std::pair<const char*, const char*> tabs[] = {
      {"🙂 Hair", "🙂"}, {"👕 Jacket", "👕"}, {"👖 Pants", "👖"}, {"👞 Boots", "👞"}};
  const char* slots[] = {"hair", "jacket", "pants", "boots"};
  // Cleared before filling, so reopening the editor does not add a second set of slot tabs.
  screen->tabs.clear();
  for (int i = 0; i < 4; ++i) {
    ModalTab tab;
    tab.label = tabs[i].first;
    tab.shortLabel = tabs[i].second;
    // The tab actions and open() share this one slot value, which is how a pressed tab decides
    // where the next opened item is worn.
    auto slot = slot_;
    const std::string name = slots[i];
    tab.action = [slot, name, weakGrid](UINode&) {
      *slot = name;
      if (auto g = weakGrid.lock()) g->setCategories(std::vector<std::string>{name});
    };
    screen->tabs.push_back(std::move(tab));
  }
}

void ProfileOutfitEditor::open(const GridCell& cell) {
  std::weak_ptr<ProfileContent> weak = screen_;
  World& world = world_;
  const SystemAccess& access = access_;
  // Copied when the cell is opened: switching tabs while the item loads must not change the slot
  // it is saved to.
  const std::string slot = *slot_;
  profile::wearCell(
      world_, access_, slot, cell,
      [weak] {
        auto s = weak.lock();
        if (s && s->avatar_ && s->avatar_->canRefresh()) s->avatar_->refresh();
      },
      [&world, &access, slot](std::optional<std::string> err) {
        if (err) return reportProfileFailure(world, access, *err);
        // The event is sent for hair alone, and after the save succeeded.
        if (slot != "hair") return;
        AvatarUpdate update;
        update.outfit = true;
        world.require<LocalEvent>().Send(LocalEvent::Name::LocalAvatarUpdate, access, {update.toValue()});
      });
}

// The pager lies at the bottom and the grid takes the remaining height above it. The grid is
// measured after its own refresh, which may change its size, and the panel then shrinks to fit
// both.
void ProfileOutfitEditor::refresh(double width, double height) {
  if (gone(node_) || grid->removed()) return;
  const double w = std::min(profile::OUTFIT_MAX_WIDTH, width);
  const auto pn = pager->node();
  const double ph = pn->Height();
  const auto gn = grid->node();
  gn->setSize(Vec2(w, std::max(0.0, height - ph - p_)));
  grid->refresh();
  const double gw = gn->Width(), gh = gn->Height();
  node_->setSize(Vec2(gw, gh + ph + p_));
  gn->setPos(0, ph + p_);
  pn->setPos(gw / 2 - pn->Width() / 2, 0);
}

}  // namespace oblar
