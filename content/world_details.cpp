/*
 * Builds the details screen of a world and keeps it in step with the grid cell, the API's answers
 * and the user's taps. Creation makes the elements of one mode, `loadCell` fills them from the
 * cell and asks for the full record, and `onWorld` adds the author and like state when it arrives.
 * Elements missing in a mode stay null, and later code tests those pointers to choose its path.
 * Changes that affect sizes end in `refresh` or one of the placing methods. Callbacks lock a weak
 * pointer and check `removed` before they touch elements.
 */
#include "content/world_details.hpp"

#include <cmath>

#include "core/api.hpp"
#include "core/system_api.hpp"
#include "core/time.hpp"
#include "platform/device_bridge.hpp"
#include "platform/platform.hpp"
#include "platform/render_png.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {
// The first and last angles stay fixed; the middle one is a placeholder that `tick` replaces with
// the running spin.
constexpr EulerRotation kTilt{-0.1, 0, -0.2};
}  // namespace

namespace world_details {

// An absent count becomes 0, and the cast drops a fraction, so a count of 12.9 reads as 12.
std::string viewsText(std::optional<double> views) {
  return "👁 " + std::to_string(static_cast<long long>(item_grid::count(views).value_or(0)));
}

}  // namespace world_details

// `build` runs after the constructor because it calls `self`, and `shared_from_this` needs a
// shared pointer that already owns the object.
WorldDetailsPtr WorldDetailsModule::create(const WorldDetailsConfig& config) {
  UIKitInstance& ui = config.uikit ? *config.uikit : world_.require<UIKit>().sharedUI();
  auto screen = WorldDetailsPtr(new WorldDetails(world_, ui, config));
  screen->build();
  return screen;
}

// The UI is held weakly, so the screen does not keep it alive, while `theme_` shares ownership of
// the theme current at construction.
WorldDetails::WorldDetails(World& world, UIKitInstance& ui, WorldDetailsConfig config)
    : world_(world),
      ui_(ui.shared_from_this()),
      theme_(world.require<UITheme>().current),
      config_(std::move(config)) {}

WorldDetails::~WorldDetails() { layoutTimer_.cancel(); }

std::shared_ptr<WorldDetails> WorldDetails::self() {
  return std::static_pointer_cast<WorldDetails>(shared_from_this());
}

// An expired pointer and a node marked as removed both give null, so callers need a single test.
UINodePtr WorldDetails::view() const {
  auto n = view_.lock();
  return n && !n->isRemoved() ? n : nullptr;
}

bool WorldDetails::removed() const { return view() == nullptr; }

// Throws instead of returning null, so code that creates elements can use the reference directly.
UIKitInstance& WorldDetails::ui() const {
  auto ui = ui_.lock();
  if (!ui) throw ScriptError("world_details: the UI instance is gone");
  return *ui;
}

void WorldDetails::build() {
  title = config_.title;
  icon = world_details::kIcon;
  auto view = ui().createNode();
  view_ = view;
  node = view;
  std::weak_ptr<WorldDetails> weak = self();
  // The view has no size of its own: its getters read `width_` and `height_`, and its setters go
  // through `setSize`. Once the screen is gone the getters answer 0 and the setters do nothing.
  view->_width = [weak](const UINode&) {
    auto s = weak.lock();
    return s ? s->width_ : 0.0;
  };
  view->_height = [weak](const UINode&) {
    auto s = weak.lock();
    return s ? s->height_ : 0.0;
  };
  view->_setWidth = [weak](UINode&, std::optional<double> w) {
    if (auto s = weak.lock()) s->setSize(0, w);
  };
  view->_setHeight = [weak](UINode&, std::optional<double> h) {
    if (auto s = weak.lock()) s->setSize(1, h);
  };

  const RgbaColor dark(0, 0, 0, 0.5);
  const RgbaColor text = theme_->textColor;
  auto panel = [&] {
    auto f = ui().createFrame(dark);
    f->setParent(view);
    return f;
  };
  el_.shapeArea = panel();
  el_.infoArea = panel();
  el_.publishDate = ui().createText(world_details::kInitialAge, text, "small");
  el_.publishDate->setParent(el_.infoArea);
  el_.descriptionArea = panel();
  el_.description = ui().createText("description", text, "small");
  el_.description->setParent(el_.descriptionArea);
  el_.views = ui().createText("👁 …", text);
  el_.views->setParent(view);
  // The shared panels must exist by now, since both builders attach their elements to `infoArea`
  // and the create builder also uses `descriptionArea`.
  if (config_.mode == DetailsMode::Explore) {
    buildExplore();
  } else {
    buildCreate();
  }
  view->object()->setTick([weak](SceneObject&, double dt) {
    if (auto s = weak.lock()) s->tick(dt);
  });
}

// The author and like buttons get their actions later, from `onWorld` and `loadCell`, because
// those need the record or the cell. Until then a tap on them runs nothing from here.
void WorldDetails::buildExplore() {
  auto view = this->view();
  el_.byBtn = ui().createButton("by @…");
  el_.byBtn->setParent(el_.infoArea);
  el_.signalBtn = ui().createButton("⚠️");
  el_.signalBtn->setParent(view);
  el_.signalBtn->disable();
  el_.likeBtn = ui().createButton(item_details::kNoLikes);
  el_.likeBtn->setParent(view);
}

void WorldDetails::buildCreate() {
  auto view = this->view();
  // The screen owns these elements through `el_`, so a strong capture in their callbacks would
  // form a cycle and keep the screen alive.
  std::weak_ptr<WorldDetails> weak = self();
  el_.nameArea = ui().createFrame(RgbaColor(0, 0, 0, 0.5));
  el_.nameArea->setParent(view);
  el_.name = ui().createTextInput("", "World Name?");
  el_.name->setParent(el_.nameArea);
  el_.name->onTextChange = [weak](UINode&) {
    if (auto s = weak.lock(); s && !s->removed()) s->checkName();
  };
  el_.name->onFocus = [weak](UINode&) {
    if (auto s = weak.lock(); s && !s->removed()) s->onNameFocus();
  };
  el_.editNameBtn = ui().createButton(world_details::kEdit);
  el_.editNameBtn->setParent(el_.nameArea);
  // One button serves two steps: outside editing it focuses the input, whose focus callback sets
  // `editing_` and swaps the label, and during editing it submits.
  el_.editNameBtn->setOnRelease([weak] {
    auto s = weak.lock();
    if (!s || s->removed()) return;
    if (s->editing_) {
      s->submitName();
    } else {
      s->el_.name->focus();
    }
  });
  el_.by = ui().createText("by", theme_->textColor);
  el_.by->setParent(el_.infoArea);
  el_.author = ui().createText(" @repo", theme_->colorPositive);
  el_.author->setParent(el_.infoArea);
  el_.likes = ui().createText(item_details::kNoLikes, theme_->textColor);
  el_.likes->setParent(view);
  el_.editDescriptionBtn = ui().createButton(world_details::kEdit);
  el_.editDescriptionBtn->setParent(el_.descriptionArea);
  el_.editDescriptionBtn->setOnRelease([weak] {
    if (auto s = weak.lock(); s && !s->removed()) s->editDescription();
  });
}

// Axis 0 is the width and any other value the height. Both axes share `layoutTimer_`, and the
// layout runs through `refresh`, which cancels that timer first.
void WorldDetails::setSize(int axis, std::optional<double> value) {
  std::weak_ptr<WorldDetails> weak = self();
  item_details::mergeResize(world_, layoutTimer_, axis == 0 ? width_ : height_, value, [weak] {
    if (auto s = weak.lock(); s && !s->removed()) s->refresh();
  });
}

void WorldDetails::loadCell(const GridCellPtr& cell) {
  if (removed() || !cell) return;
  // A preview from an earlier cell is removed here, otherwise it would stay on the view beside the
  // new one.
  if (el_.shape) {
    el_.shape->remove();
    el_.shape.reset();
  }
  cell_ = cell;
  id_ = cell->id;
  auto view = this->view();
  // Bytes that are no image leave the panel's colour.
  thumbnail_.reset();
  // The bytes are decoded only to test them; the encoded data is what is kept and handed to the
  // panel. A cell with a valid thumbnail gets no voxel preview.
  if (cell->thumbnail && decodePng(*cell->thumbnail).image) thumbnail_ = cell->thumbnail;
  if (thumbnail_) {
    el_.shapeArea->setImage(*thumbnail_);
  } else if (cell->item && cell->item->shape()) {
    // The preview works on a copy, so turning and resizing it leaves the item's own shape alone.
    auto copy = std::dynamic_pointer_cast<VoxelShape>(cell->item->shape()->copy(true));
    el_.shape = ui().createShape(copy, ShapeNodeConfig{.spherized = true});
    el_.shape->setWidth(item_details::kPreviewSize);
    el_.shape->setHeight(item_details::kPreviewSize);
  }
  askWorld();
  if (el_.name) el_.name->setText(cell->title.value_or(""));
  setDescription(cell->description);
  const std::string likes = item_details::likesText(item_grid::count(cell->likes).value_or(0));
  // A like button exists only in explore mode; create mode has a plain text that shows the count
  // and cannot be tapped.
  if (el_.likeBtn) {
    el_.likeBtn->setText(likes);
    std::weak_ptr<WorldDetails> weak = self();
    el_.likeBtn->setOnRelease([weak] {
      if (auto s = weak.lock(); s && !s->removed()) s->toggleLike();
    });
  } else {
    el_.likes->setText(likes);
  }
  el_.views->setText(world_details::viewsText(cell->views));
  // Without a creation time the initial age text stays.
  if (cell->created) {
    const Age age = world_.require<Time>().ago(cell->created);
    el_.publishDate->setText(item_details::ageText(age.count, age.unit));
  }
  spin_ = 0;
  if (el_.shape) {
    // The tilt is set at once, so the preview does not stand untilted until the first tick.
    el_.shape->pivot()->setLocalRotation(EulerRotation(kTilt.x, 0, kTilt.z));
    el_.shape->setParent(view);
  }
  refresh();
}

// Without an ID nothing is asked. An error or an empty answer is dropped silently, which leaves
// the screen with what the cell supplied.
void WorldDetails::askWorld() {
  if (!id_) return;
  std::weak_ptr<WorldDetails> weak = self();
  auto& api = world_.require<SystemApi>(world_.platform().systemAccess());
  api.getWorld(*id_, [weak](std::optional<ApiError> err, std::optional<WorldRecord> world) {
    auto s = weak.lock();
    if (!s || s->removed() || err || !world) return;
    s->onWorld(*world);
  });
}

void WorldDetails::onWorld(const WorldRecord& world) {
  const auto& name = world.authorName;
  if (config_.mode == DetailsMode::Create) {
    // A missing or empty name shows as " @…" here, while explore mode leaves the button's initial
    // text and gives it no action.
    el_.author->setText(" @" + (name && !name->empty() ? *name : std::string("…")));
  } else if (name && !name->empty()) {
    el_.byBtn->setText("by @" + *name);
    if (world.authorId && !world.authorId->empty()) {
      std::weak_ptr<WorldDetails> weak = self();
      // The request is stored with a null UI and completed at the tap, so the closure holds no
      // pointer to a UI instance that might be gone by then.
      const ProfileRequest request{*name, *world.authorId, nullptr};
      el_.byBtn->setOnRelease([weak, request] {
        auto s = weak.lock();
        if (!s || s->removed() || !s->config_.createProfile) return;
        ProfileRequest r = request;
        r.uikit = &s->ui();
        if (auto profile = s->config_.createProfile(r)) s->push(profile);
      });
    }
  }
  // The answer sets the original state; the count is worked out again from the cell.
  liked_ = world.liked.value_or(false);
  originalLike_ = liked_;
  if (el_.likeBtn) {
    if (liked_ || taps_ > 0) el_.likeBtn->setColor(liked_ ? theme_->colorPositive : theme_->buttonColor);
    if (taps_ > 0) {
      el_.likeBtn->setText(item_details::likesText(item_grid::count(cell_->likes).value_or(0)));
    }
  }
  // The author text may have changed size, and the info panel's height and the author's position
  // depend on it.
  refresh();
}

// Only create mode shows the hint for an empty text; explore mode shows nothing.
// `descriptionEmpty_` records that the visible words are the hint, so that `editDescription` does
// not offer them as the user's own text.
void WorldDetails::setDescription(const std::optional<std::string>& text) {
  const bool empty = !text || text->empty();
  if (config_.mode == DetailsMode::Create && empty) {
    descriptionEmpty_ = true;
    el_.description->setText(world_details::kEmptyDescription);
    el_.description->setColor(theme_->textColorSecondary);
  } else {
    descriptionEmpty_ = false;
    el_.description->setText(text.value_or(""));
    el_.description->setColor(theme_->textColor);
  }
  placeDescription();
}

// Runs on each text change. The check yields a name only when it accepts the input, and that alone
// decides whether the button can be pressed.
void WorldDetails::checkName() {
  if (ApiOperations::checkWorldName(el_.name->Text()).name) {
    el_.editNameBtn->enable();
  } else {
    el_.editNameBtn->disable();
  }
}

void WorldDetails::onNameFocus() {
  editing_ = true;
  el_.editNameBtn->setText(world_details::kSubmit);
}

void WorldDetails::submitName() {
  const NameCheck check = ApiOperations::checkWorldName(el_.name->Text());
  // Editing ends before the check is judged, so a rejected name also brings back the edit label.
  // What is sent is the name returned by the check, not the raw input.
  editing_ = false;
  el_.editNameBtn->setText(world_details::kEdit);
  if (!check.name || !id_) return;
  // Holds the screen until it answers: a new title reaches the owner even after a close.
  auto screen = self();
  auto& api = world_.require<SystemApi>(world_.platform().systemAccess());
  api.patchWorld(*id_, WorldDraftFields{.title = *check.name},
                 [screen](std::optional<ApiError> err, std::optional<WorldRecord> world) {
                   if (err) {
                     // The input keeps the typed title.
                     if (!screen->removed()) screen->alert(err->message);
                     return;
                   }
                   if (world && screen->onContentUpdate) screen->onContentUpdate(*world);
                 });
}

// Shows the new state at once and undoes it only if the request fails.
void WorldDetails::toggleLike() {
  if (!id_) return;
  liked_ = !liked_;
  // Each tap takes a number so that a late failure can tell whether it is still current. If tap 1
  // likes and tap 2 unlikes, a failure of tap 1 finds `taps_` at 2 and only alerts; a failure of
  // tap 2 restores the liked state.
  const std::uint64_t tap = ++taps_;
  const bool sent = liked_;
  std::weak_ptr<WorldDetails> weak = self();
  auto& api = world_.require<SystemApi>(world_.platform().systemAccess());
  // Takes the screen as a parameter instead of capturing it, so the copy inside the API callback
  // does not extend the screen's life. The count starts from the cell's number on each call, so
  // repeated taps do not add up.
  auto show = [](WorldDetails& s) {
    s.el_.likeBtn->setColor(s.liked_ ? s.theme_->colorPositive : s.theme_->buttonColor);
    const double base = item_grid::count(s.cell_->likes).value_or(0);
    s.el_.likeBtn->setText(
        item_details::likesText(item_details::toggledLikes(base, s.liked_, s.originalLike_)));
    s.placeLikeRow();
  };
  api.likeWorld(*id_, sent, [weak, tap, sent, show](std::optional<ApiError> err) {
    auto s = weak.lock();
    if (!err || !s || s->removed()) return;
    // A later tap moved on: its own answer decides.
    if (tap == s->taps_ && s->liked_ == sent) {
      s->liked_ = !sent;
      show(*s);
    }
    s->alert(err->message);
  });
  show(*this);
}

void WorldDetails::editDescription() {
  std::weak_ptr<WorldDetails> weak = self();
  item_details::editDescription(world_, ui_.lock(), descriptionEmpty_ ? "" : el_.description->Text(), "World",
                                [weak](const std::string& text) {
                                  if (auto s = weak.lock(); s && !s->removed()) s->onDescriptionDone(text);
                                });
}

// The text is shown before it is sent, and without an ID it stays on the screen only. An empty
// text displays the hint, yet the request still carries the empty string.
void WorldDetails::onDescriptionDone(const std::string& text) {
  setDescription(text);
  if (!id_) return;
  std::weak_ptr<WorldDetails> weak = self();
  auto& api = world_.require<SystemApi>(world_.platform().systemAccess());
  api.patchWorld(*id_, WorldDraftFields{.description = text},
                 [weak](std::optional<ApiError> err, std::optional<WorldRecord>) {
                   // The typed text stays; the failure is told.
                   auto s = weak.lock();
                   if (err && s && !s->removed()) s->alert(err->message);
                 });
}

void WorldDetails::alert(const std::string& error) { item_details::tellFailure(world_, config_.alert, error); }

// The angle keeps growing even without a preview; `loadCell` sets it back to 0 for a new cell.
void WorldDetails::tick(double dt) {
  spin_ += dt;
  if (el_.shape && !el_.shape->isRemoved()) {
    el_.shape->pivot()->setLocalRotation(EulerRotation(kTilt.x, spin_, kTilt.z));
  }
}

}  // namespace oblar
