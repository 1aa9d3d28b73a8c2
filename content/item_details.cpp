/*
 * Shows one item's details: a turning preview, name, age, description, likes and author, with
 * controls that depend on the mode. build() creates the elements once, and loadCell fills them
 * from a grid cell at once, then corrects them as the answers for author, item and shape arrive.
 * Likes and description edits show before the server confirms them; a failed like is taken back,
 * while a failed description edit keeps its text. Callbacks hold the view weakly and check that
 * its node still exists. The item_details functions at the end hold the steps that need no view:
 * text editing, merged resizing and failure messages.
 */
#include "content/item_details.hpp"

#include <cmath>

#include "core/api.hpp"
#include "core/system_api.hpp"
#include "core/time.hpp"
#include "platform/device_bridge.hpp"
#include "platform/item_store.hpp"
#include "platform/platform.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {
// Keeps the view alive as long as its node's scene object.
struct ItemDetailsHolder {
  std::shared_ptr<ItemDetails> view;
};
// Only x and z are used as they stand; spin_ takes the place of y.
constexpr EulerRotation kTilt{-0.1, 0, -0.2};
}  // namespace

ItemDetailsPtr ItemDetailsModule::create(const ItemDetailsConfig& config) {
  UIKitInstance& ui = config.uikit ? *config.uikit : world_.require<UIKit>().sharedUI();
  auto view = ItemDetailsPtr(new ItemDetails(world_, ui, config));
  // Needs the shared_ptr made above, because build() calls shared_from_this().
  view->build();
  return view;
}

ItemDetails::ItemDetails(World& world, UIKitInstance& ui, ItemDetailsConfig config)
    : world_(world),
      ui_(ui.shared_from_this()),
      theme_(world.require<UITheme>().current),
      config_(std::move(config)) {}

ItemDetails::~ItemDetails() { layoutTimer_.cancel(); }

UINodePtr ItemDetails::node() const {
  auto n = node_.lock();
  // A removed node counts as none, even while something still holds it. removed() rests on this,
  // and the callbacks test it before they touch an element.
  return n && !n->isRemoved() ? n : nullptr;
}

bool ItemDetails::removed() const { return node() == nullptr; }

UIKitInstance& ItemDetails::ui() const {
  auto ui = ui_.lock();
  if (!ui) throw ScriptError("item_details: the UI instance is gone");
  return *ui;
}

void ItemDetails::build() {
  auto node = ui().createNode();
  node_ = node;
  // The node owns the view through this extension, while the view keeps only a weak pointer to the
  // node.
  node->object()->emplaceExtension<ItemDetailsHolder>(ItemDetailsHolder{shared_from_this()});
  std::weak_ptr<ItemDetails> weak = weak_from_this();
  // The node's size lives in the view: reads return width_ and height_, and writes go through
  // setSize, which stores the value at once and puts off the layout.
  node->_width = [weak](const UINode&) {
    auto v = weak.lock();
    return v ? v->width_ : 0.0;
  };
  node->_height = [weak](const UINode&) {
    auto v = weak.lock();
    return v ? v->height_ : 0.0;
  };
  node->_setWidth = [weak](UINode&, std::optional<double> w) {
    if (auto v = weak.lock()) v->setSize(0, w);
  };
  node->_setHeight = [weak](UINode&, std::optional<double> h) {
    if (auto v = weak.lock()) v->setSize(1, h);
  };

  const RgbaColor dark(0, 0, 0, 0.5);
  const RgbaColor text = theme_->textColor;
  auto panel = [&](bool mask) {
    auto f = ui().createFrame(dark);
    f->setParent(node);
    if (mask) f->setIsMask(true);
    return f;
  };
  el_.shapeArea = panel(false);
  el_.nameArea = panel(false);
  el_.name = ui().createText("name", text);
  el_.name->setParent(el_.nameArea);
  el_.infoArea = panel(false);
  el_.publishDate = ui().createText(item_details::kInitialAge, text, "small");
  el_.publishDate->setParent(el_.infoArea);
  el_.descriptionArea = panel(true);
  el_.description = ui().createText("description", text, "small");
  el_.description->setParent(el_.descriptionArea);
  el_.commentsBtn = ui().createButton("💬 0");
  el_.commentsBtn->setParent(node);
  el_.commentsBtn->disable();
  el_.copyNameBtn = ui().createButton(item_details::kCopyName, ButtonConfig{.textSize = "small"});
  el_.copyNameBtn->setParent(node);
  el_.copyNameBtn->setOnRelease([weak] {
    if (auto v = weak.lock(); v && !v->removed()) v->copyName();
  });
  // The mode decides which elements exist. byBtn and likeBtn are null in create mode; author,
  // likes and editDescriptionBtn are null in explore mode. Later code must test the mode or the
  // pointer before using them.
  if (config_.mode == DetailsMode::Explore) {
    buildExplore();
  } else {
    buildCreate();
  }
  node->object()->setTick([weak](SceneObject&, double dt) {
    if (auto v = weak.lock()) v->tick(dt);
  });
}

void ItemDetails::buildExplore() {
  auto node = this->node();
  el_.byBtn = ui().createButton("by...", ButtonConfig{.textSize = "small"});
  el_.byBtn->setParent(el_.infoArea);
  el_.signalBtn = ui().createButton("⚠️");
  el_.signalBtn->setParent(node);
  el_.signalBtn->disable();
  el_.likeBtn = ui().createButton(item_details::kNoLikes);
  el_.likeBtn->setParent(node);
}

void ItemDetails::buildCreate() {
  auto node = this->node();
  el_.byText = ui().createText("by", theme_->textColor, "small");
  el_.byText->setParent(el_.infoArea);
  el_.author = ui().createText(" @repo", theme_->colorPositive);
  el_.author->setParent(el_.infoArea);
  el_.likes = ui().createText(item_details::kNoLikes, theme_->textColor);
  el_.likes->setParent(node);
  el_.editDescriptionBtn = ui().createButton("✏️");
  el_.editDescriptionBtn->setParent(el_.descriptionArea);
  std::weak_ptr<ItemDetails> weak = weak_from_this();
  el_.editDescriptionBtn->setOnRelease([weak] {
    if (auto v = weak.lock(); v && !v->removed()) v->editDescription();
  });
}

void ItemDetails::setSize(int axis, std::optional<double> value) {
  std::weak_ptr<ItemDetails> weak = weak_from_this();
  item_details::mergeResize(world_, layoutTimer_, axis == 0 ? width_ : height_, value, [weak] {
    if (auto v = weak.lock(); v && !v->removed()) v->refresh();
  });
}

void ItemDetails::loadCell(const GridCellPtr& cell) {
  if (removed() || !cell) return;
  // setPreview does not remove an earlier shape, so its callers do that first.
  if (el_.shape) {
    el_.shape->remove();
    el_.shape.reset();
  }
  cell_ = cell;
  id_ = cell->id;
  created_ = cell->created;
  // In create mode the repo is shown straight from the cell; in explore mode the button gets its
  // text when the user search answers.
  if (config_.mode == DetailsMode::Create) {
    el_.author->setText(" @" + cell->repo.value_or(""));
  } else {
    askAuthor();
  }
  askItem();
  el_.name->setText(cell->name.value_or(""));
  setDescription(cell->description);
  showLikes();
  if (el_.likeBtn) {
    std::weak_ptr<ItemDetails> weak = weak_from_this();
    el_.likeBtn->setOnRelease([weak] {
      if (auto v = weak.lock(); v && !v->removed()) v->toggleLike();
    });
  }
  reloadInfo();
  copyName_ = cell->itemFullName;

  std::shared_ptr<VoxelShape> shape;
  // A copy is shown, so the cell's own shape stays with the grid.
  if (cell->item && cell->item->shape())
    shape = std::dynamic_pointer_cast<VoxelShape>(cell->item->shape()->copy(true));
  const bool placeholder = !shape;
  // Without a shape in the cell, a single translucent block stands in until reloadShape gets the
  // real one.
  if (placeholder) {
    auto one = EditableVoxelShape::create();
    one->addBlock(RgbaColor(255, 255, 255, 50), {0, 0, 0});
    shape = one;
  }
  spin_ = 0;
  setPreview(shape, item_details::kPreviewSize, item_details::kPreviewSize, {0, 0});
  refresh();
  // Comes last because the loaded shape takes its size and position from the preview already in
  // place.
  if (placeholder) reloadShape();
}

void ItemDetails::askAuthor() {
  const std::string repo = cell_->repo.value_or("");
  std::weak_ptr<ItemDetails> weak = weak_from_this();
  auto& api = world_.require<SystemApi>(world_.platform().systemAccess());
  api.searchUser(
      repo, [weak, repo](bool ok, std::optional<std::vector<UserRecord>> users, std::optional<std::string>) {
        auto v = weak.lock();
        if (!v || v->removed()) return;
        // Set before the result is checked, so the name appears even when the search fails; only
        // the press action needs a match.
        v->el_.byBtn->setText("by @" + repo);
        if (!ok || !users) return;
        for (const auto& u : *users) {
          if (u.username == repo && u.id) v->authorId_ = u.id;
        }
        // Bound only to the user whose name is the repository's exactly.
        if (!v->authorId_) return;
        v->el_.byBtn->setOnRelease([weak, repo] {
          auto v = weak.lock();
          // Without a profile factory or a live content the press does nothing. Both are looked up
          // at the press, not when the handler is bound.
          if (!v || v->removed() || !v->config_.createProfile) return;
          auto content = v->content.lock();
          if (!content) return;
          auto profile = v->config_.createProfile(ProfileRequest{repo, *v->authorId_, &v->ui()});
          if (profile) content->push(profile);
        });
        v->refresh();
      });
}

void ItemDetails::askItem() {
  if (!id_) return;
  std::weak_ptr<ItemDetails> weak = weak_from_this();
  auto& api = world_.require<SystemApi>(world_.platform().systemAccess());
  api.getItem(*id_, [weak](std::optional<ApiError> err, std::optional<ItemRecord> item) {
    auto v = weak.lock();
    if (!v || v->removed() || err || !item) return;
    v->onItem(*item);
  });
}

void ItemDetails::onItem(const ItemRecord& item) {
  const auto likes = item_grid::count(item.likes);
  if (config_.mode == DetailsMode::Create) {
    // An answer without a count leaves the text that came from the cell.
    if (likes) el_.likes->setText(item_details::likesText(*likes));
  } else {
    // The answer sets the original state; a tap made before it counts again from there.
    liked_ = item.liked.value_or(false);
    originalLiked_ = liked_;
    if (likes) originalLikes_ = likes;
    if (likes || taps_ > 0) showLikes();
    // The colour is reset only after a tap, as only a tap can have coloured the button before this
    // answer.
    if (liked_) el_.likeBtn->setColor(theme_->colorPositive);
    if (!liked_ && taps_ > 0) el_.likeBtn->setColor(theme_->buttonColor);
  }
  refresh();
}

void ItemDetails::setDescription(const std::optional<std::string>& text) {
  const bool empty = !text || text->empty();
  // Only create mode shows the prompt for an empty text. descriptionEmpty_ records that, so that
  // editing starts from an empty field and not from the prompt's words.
  if (config_.mode == DetailsMode::Create && empty) {
    descriptionEmpty_ = true;
    el_.description->setText(item_details::kEmptyDescription);
    el_.description->setColor(theme_->textColorSecondary);
  } else {
    descriptionEmpty_ = false;
    el_.description->setText(text.value_or(""));
    el_.description->setColor(theme_->textColor);
  }
  placeDescription();
}

void ItemDetails::showLikes() {
  std::string text = item_details::kNoLikes;
  const auto cellLikes = cell_ ? item_grid::count(cell_->likes) : std::nullopt;
  if (config_.mode == DetailsMode::Create) {
    if (cellLikes) text = item_details::likesText(*cellLikes);
    el_.likes->setText(text);
    return;
  }
  // After a tap or an answer with a count, the number is worked out from the original count and
  // state, with the cell's count and then 0 as fallback. Before that, the cell's count is shown as
  // it is.
  if (taps_ > 0 || originalLikes_) {
    const double base = originalLikes_ ? *originalLikes_ : cellLikes.value_or(0);
    text = item_details::likesText(item_details::toggledLikes(base, liked_, originalLiked_));
  } else if (cellLikes) {
    text = item_details::likesText(*cellLikes);
  }
  el_.likeBtn->setText(text);
}

void ItemDetails::reloadInfo() {
  // Without a creation date the age text stays unchanged.
  if (!created_ || removed()) return;
  const Age age = world_.require<Time>().ago(created_);
  el_.publishDate->setText(item_details::ageText(age.count, age.unit));
}

void ItemDetails::setPreview(const std::shared_ptr<VoxelShape>& shape, double width, double height,
                             Vec2 pos) {
  auto node = this->node();
  el_.shape = ui().createShape(shape, ShapeNodeConfig{.spherized = true});
  // Starts at the current spin_, so a shape swapped in later goes on from the same angle instead
  // of jumping back.
  el_.shape->pivot()->setLocalRotation(EulerRotation(kTilt.x, spin_, kTilt.z));
  el_.shape->setParent(node);
  el_.shape->setWidth(width);
  el_.shape->setHeight(height);
  el_.shape->setPos(pos);
}

void ItemDetails::reloadShape() {
  if (!cell_ || !cell_->itemFullName || removed()) return;
  std::weak_ptr<ItemDetails> weak = weak_from_this();
  world_.require<ItemStore>().loadShape(
      *cell_->itemFullName, false, [weak](std::shared_ptr<VoxelShape> shape) {
        auto v = weak.lock();
        if (!v || v->removed() || !v->cell_ || !shape) return;
        double w = item_details::kPreviewSize, h = item_details::kPreviewSize;
        Vec2 pos(0, 0);
        if (v->el_.shape) {
          // The new shape takes over the old one's measured box and place, so no new layout is
          // needed after the swap.
          w = v->el_.shape->Width();
          h = v->el_.shape->Height();
          const Vec3 p = v->el_.shape->pos();
          pos = Vec2(p.x, p.y);
          v->el_.shape->remove();
          v->el_.shape.reset();
        }
        v->setPreview(shape, w, h, pos);
      });
}

void ItemDetails::toggleLike() {
  if (!id_) return;
  // The state flips before the answer, and sent records what this request asked for.
  liked_ = !liked_;
  const std::uint64_t tap = ++taps_;
  const bool sent = liked_;
  std::weak_ptr<ItemDetails> weak = weak_from_this();
  auto& api = world_.require<SystemApi>(world_.platform().systemAccess());
  api.likeItem(*id_, sent, [weak, tap, sent](std::optional<ApiError> err) {
    auto v = weak.lock();
    if (!err || !v || v->removed()) return;
    // A later tap moved on: its own answer decides.
    if (tap == v->taps_ && v->liked_ == sent) {
      v->liked_ = !sent;
      v->el_.likeBtn->setColor(v->liked_ ? v->theme_->colorPositive : v->theme_->buttonColor);
      v->showLikes();
      v->refresh();
    }
    v->alert(err->message);
  });
  el_.likeBtn->setColor(liked_ ? theme_->colorPositive : theme_->buttonColor);
  showLikes();
  refresh();
}

void ItemDetails::copyName() {
  world_.platform().deviceBridge().copyToClipboard(copyName_.value_or(""));
  const double before = el_.copyNameBtn->Width();
  el_.copyNameBtn->setText(item_details::kCopied);
  // Stops the button from shrinking under the finger: if it was 90 wide and the new text needs 60,
  // it stays at 90. The timer below clears the forced width again.
  if (el_.copyNameBtn->Width() < before) el_.copyNameBtn->setWidth(before);
  std::weak_ptr<ItemDetails> weak = weak_from_this();
  world_.timers().after(item_details::kCopiedTime, [weak] {
    auto v = weak.lock();
    if (!v || v->removed()) return;
    v->el_.copyNameBtn->setWidth(std::nullopt);
    v->el_.copyNameBtn->setText(item_details::kCopyName);
    v->refresh();
  });
  refresh();
}

void ItemDetails::editDescription() {
  std::weak_ptr<ItemDetails> weak = weak_from_this();
  item_details::editDescription(world_, ui_.lock(), descriptionEmpty_ ? "" : el_.description->Text(), "Item",
                                [weak](const std::string& text) {
                                  if (auto v = weak.lock(); v && !v->removed()) v->onDescriptionDone(text);
                                });
}

void ItemDetails::onDescriptionDone(const std::string& text) {
  // The text shows before the request goes out; without an id it is shown but not sent.
  setDescription(text);
  if (!id_) return;
  std::weak_ptr<ItemDetails> weak = weak_from_this();
  auto& api = world_.require<SystemApi>(world_.platform().systemAccess());
  api.patchItem(*id_, ItemDraftFields{.description = text},
                [weak](std::optional<ApiError> err, std::optional<ItemRecord>) {
                  // The typed text stays; the failure is told.
                  auto v = weak.lock();
                  if (err && v && !v->removed()) v->alert(err->message);
                });
}

void ItemDetails::alert(const std::string& error) { item_details::tellFailure(world_, config_.alert, error); }

namespace item_details {

void editDescription(World& world, const std::shared_ptr<UIKitInstance>& ui, const std::string& text,
                     const std::string& what, std::function<void(const std::string&)> done) {
  auto& bridge = world.platform().deviceBridge();
  // Without a UI or an editor nothing opens, and done is not called.
  if (!ui || !bridge.textEditorAvailable()) return;
  std::weak_ptr<UIKitInstance> weakUi = ui;
  TextEditorRequest request;
  request.text = text;
  request.title = "Description";
  request.placeholder = "How would you describe that " + what + "?";
  request.pattern = "";
  request.maxLength = kDescriptionLimit;
  // The UI comes back on before done runs, so done can work with it. Cancelling also turns it on
  // but does not call done. The weak pointer keeps an open editor from prolonging the UI's life.
  request.onDone = [weakUi, done = std::move(done)](const std::string& typed) {
    if (auto u = weakUi.lock()) u->turnOn();
    done(typed);
  };
  request.onCancel = [weakUi] {
    if (auto u = weakUi.lock()) u->turnOn();
  };
  bridge.openTextEditor(std::move(request));
  ui->turnOff();
}

void mergeResize(World& world, TimerHandle& timer, double& stored, std::optional<double> value,
                 std::function<void()> layout) {
  if (!value || stored == *value) return;
  // Stored at once, so a read right after the write already gives the new size.
  stored = *value;
  // A width and a height set one after the other cause one layout: the first starts the timer, the
  // second finds it active, and the layout then sees both values.
  if (!timer.isActive()) timer = world.timers().after(kLayoutDelay, std::move(layout));
}

void tellFailure(World& world, const DetailsAlert& alert, const std::string& error) {
  const std::string message = "❌ " + error;
  if (alert) {
    alert(message);
  } else {
    world.console().print(message);
  }
}

}  // namespace item_details

void ItemDetails::tick(double dt) {
  // Grows by dt radians even without a shape, so a preview that arrives later joins the running
  // turn.
  spin_ += dt;
  if (el_.shape && !el_.shape->isRemoved()) {
    el_.shape->pivot()->setLocalRotation(EulerRotation(kTilt.x, spin_, kTilt.z));
  }
}

}  // namespace oblar
