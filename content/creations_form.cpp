// The creation forms: template preview, name input with its live check, and Create.
#include <algorithm>
#include <exception>

#include "content/creations.hpp"
#include "core/api.hpp"
#include "core/system_api.hpp"
#include "platform/item_store.hpp"
#include "platform/platform.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

using creations::Message;
using creations::Tone;
using creations::What;

namespace {
// The x and z values stay as given here; the tick replaces only y, with the running spin_.
constexpr EulerRotation kPreviewTilt{-0.1, 0, -0.2};
}  // namespace

CreationForm::CreationForm(World& world, const SystemAccess& access, UIKitInstance& ui, What what,
                           std::optional<std::string> original, std::weak_ptr<CreationsScreen> screen)
    : world_(world),
      access_(access),
      ui_(ui.shared_from_this()),
      theme_(world.require<UITheme>().current),
      what_(what),
      original_(std::move(original)),
      screen_(std::move(screen)) {}

// Stops the load of a duplicate's original, whose answer would have no preview left to fill.
CreationForm::~CreationForm() { originalLoad_.cancel(); }

std::shared_ptr<CreationForm> CreationForm::self() {
  return std::static_pointer_cast<CreationForm>(shared_from_this());
}

UIKitInstance& CreationForm::ui() const {
  auto ui = ui_.lock();
  if (!ui) throw ScriptError("creations: the UI instance is gone");
  return *ui;
}

// current_ counts from 1 and is clamped to the list before it becomes an index: 1 reads element 0,
// and in a list of 4 a value of 9 reads element 3. The list must hold at least one template, or
// the clamp has no valid range.
const creations::Template& CreationForm::currentTemplate() const {
  const auto& list = creations::templates(what_, original_.has_value());
  return list[static_cast<std::size_t>(std::clamp(current_, 1, static_cast<int>(list.size())) - 1)];
}

// buildNode must come before loadOriginal, which replaces the shape in preview_, and before the
// focus call, which needs input_.
void CreationForm::build() {
  std::weak_ptr<CreationForm> weak = self();
  title = creations::formTitle(what_, original_.has_value());
  icon = creations::kFormIcon;
  buildNode();
  node = node_;

  create_ = ui().createButton(currentTemplate().button);
  create_->setColor(theme_->colorPositive);
  create_->setOnRelease([weak] {
    auto f = weak.lock();
    if (!f) return;
    try {
      f->create();
    } catch (const std::exception& e) {
      f->world_.console().print(std::string("❌ ") + e.what());
    }
  });
  setBottomCenter({create_});

  idealReducedContentSize = [weak](UINode&, double width, double height) -> std::optional<Vec2> {
    auto f = weak.lock();
    if (!f || f->removed()) return std::nullopt;
    // Caps the offer before layout, which may change the height again, so the size is read last.
    // An offer of 900 by 700 gives layout a node of 600 by 500.
    f->node_->setWidth(std::min(creations::kFormMaxWidth, width));
    f->node_->setHeight(std::min(creations::kFormMaxHeight, height));
    f->layout();
    return f->node_->size();
  };
  if (original_) loadOriginal();
  input_->focus();
}

void CreationForm::buildNode() {
  std::weak_ptr<CreationForm> weak = self();
  node_ = ui().createNode();
  // These four hooks keep the node's size in the form's own fields, so a getter returns what was
  // last set. Setting no value stores 0, and a read after the form is gone gives 0.
  node_->_width = [weak](const UINode&) {
    auto f = weak.lock();
    return f ? f->width_ : 0.0;
  };
  node_->_height = [weak](const UINode&) {
    auto f = weak.lock();
    return f ? f->height_ : 0.0;
  };
  node_->_setWidth = [weak](UINode&, std::optional<double> v) {
    if (auto f = weak.lock()) f->width_ = v.value_or(0);
  };
  node_->_setHeight = [weak](UINode&, std::optional<double> v) {
    if (auto f = weak.lock()) f->height_ = v.value_or(0);
  };

  auto shape = world_.platform().appBundle().loadShape(currentTemplate().shape);
  // A shape missing from the bundle is replaced by a newly created one, so the preview node exists
  // in either case.
  if (!shape) shape = EditableVoxelShape::create();
  preview_ = ui().createShape(shape, ShapeNodeConfig{.spherized = true});
  preview_->setParent(node_);
  preview_->pivot()->setLocalRotation(kPreviewTilt);
  preview_->object()->setTick([weak](SceneObject&, double dt) {
    auto f = weak.lock();
    if (!f || !f->preview_ || f->preview_->isRemoved()) return;
    f->spin_ += dt;
    f->preview_->pivot()->setLocalRotation(EulerRotation(kPreviewTilt.x, f->spin_, kPreviewTilt.z));
  });

  input_ = ui().createTextInput("", creations::placeholder(what_));
  input_->setParent(node_);
  input_->onTextChange = [weak](UINode&) {
    if (auto f = weak.lock(); f && !f->removed()) f->onNameChange();
  };
  message_ = ui().createText(creations::explanation(what_), theme_->textColor);
  message_->setParent(node_);

  // Arrows exist for wearables only. layout tests previous_ alone before using both, so the two
  // must be created together.
  if (what_ == What::Wearable) {
    previous_ = ui().createButton(creations::kPrevious);
    next_ = ui().createButton(creations::kNext);
    for (const auto& b : {previous_, next_}) {
      b->setColor(theme_->buttonColorSecondary);
      b->setParent(node_);
    }
    previous_->setOnRelease([weak] {
      if (auto f = weak.lock(); f && !f->removed()) f->previousCategory();
    });
    next_->setOnRelease([weak] {
      if (auto f = weak.lock(); f && !f->removed()) f->nextCategory();
    });
  }
  node_->parentDidResize = [weak](UINode&) {
    if (auto f = weak.lock(); f && !f->removed()) f->layout();
  };
}

void CreationForm::loadOriginal() {
  std::weak_ptr<CreationForm> weak = self();
  // The template's shape stays on show until the answer arrives, and remains if the load yields no
  // shape.
  originalLoad_ = world_.require<ItemStore>().loadShape(*original_, false, [weak](std::shared_ptr<VoxelShape> shape) {
    auto f = weak.lock();
    if (!f || !shape || !f->preview_ || f->preview_->isRemoved()) return;
    f->preview_->setShape(shape);
  });
}

void CreationForm::nextCategory() {
  const int n = static_cast<int>(creations::templates(what_, original_.has_value()).size());
  current_ = creations::nextTemplate(current_, n);
  showTemplate();
}

void CreationForm::previousCategory() {
  const int n = static_cast<int>(creations::templates(what_, original_.has_value()).size());
  current_ = creations::previousTemplate(current_, n);
  showTemplate();
}

// Puts the explanation back even when a name is typed; the next edit brings the name check back. A
// shape missing from the bundle leaves the previous one on show.
void CreationForm::showTemplate() {
  const auto& t = currentTemplate();
  create_->setText(t.button);
  showMessage({creations::explanation(what_), Tone::Plain});
  if (auto shape = world_.platform().appBundle().loadShape(t.shape)) preview_->setShape(shape);
}

void CreationForm::onNameChange() {
  std::string username;
  if (auto screen = screen_.lock()) username = screen->username();
  showMessage(creations::liveMessage(what_, input_->Text(), username));
}

void CreationForm::showMessage(const Message& m) {
  if (removed()) return;
  message_->setText(m.text);
  switch (m.tone) {
    case Tone::Plain:
      message_->setColor(theme_->textColor);
      break;
    case Tone::Negative:
      message_->setColor(theme_->colorNegative);
      break;
    case Tone::Positive:
      message_->setColor(theme_->colorPositive);
      break;
  }
  // A new text can wrap to another height, and the message hangs below the input, so it is placed
  // again after each change.
  placeMessage();
}

// Centres the message with its top paddingBig below the input's lower edge. For w 300, a message
// 200 by 40, the input at y 162 and paddingBig 12, it lands at x 50, y 110. The maximum width is
// set before the size is read, since wrapping changes it.
void CreationForm::placeMessage() {
  const double w = node_->Width();
  message_->label()->setMaxWidth(std::max(w - 2 * theme_->padding, 1.0));
  message_->setPos((w - message_->Width()) / 2, input_->pos().y - theme_->paddingBig - message_->Height());
}

void CreationForm::layout() {
  if (removed()) return;
  const double p = theme_->padding;
  const double w = node_->Width();
  // Widths are set before heights are read, because the message's height depends on where its text
  // wraps.
  input_->setWidth(w);
  message_->label()->setMaxWidth(std::max(w - 2 * p, 1.0));
  const double ti = input_->Height();
  const double tt = message_->Height();
  double arrows = 0;
  if (previous_) arrows = previous_->Width() + next_->Width();
  const auto sizes = creations::formLayout(w, node_->Height(), ti, tt, p, arrows);
  const double s = sizes.preview;
  // The computed height replaces the offered one, and top is read afterwards because the children
  // are placed downward from it.
  node_->setHeight(sizes.height);
  const double top = node_->Height();
  // Without room for a preview it is hidden, while the arrows below keep a height of at least 1.
  if (s > 0) {
    preview_->show();
    preview_->setHeight(s);
    preview_->setPos((w - preview_->Width()) / 2, top - s);
  } else {
    preview_->hide();
  }
  if (previous_) {
    for (const auto& b : {previous_, next_}) b->setHeight(std::max(s, 1.0));
    previous_->setPos(0, top - s);
    next_->setPos(w - next_->Width(), top - s);
  }
  // With top 400, s 200, p 8 and ti 30, the preview and arrows sit at y 200 and the input at y
  // 162. placeMessage reads this position, so it must run after.
  input_->setPos((w - input_->Width()) / 2, top - s - p - ti);
  placeMessage();
}

void CreationForm::create() {
  // A release while a request is still running is ignored, so the form has one creation under way
  // at a time.
  if (removed() || request_.isActive()) return;
  const std::string name = input_->Text();
  const bool world = what_ == What::World;
  const NameCheck check = world ? Api::checkWorldName(name) : Api::checkItemName(name);
  if (check.error) return showMessage({"❌ " + *check.error, Tone::Negative});
  create_->disable();
  input_->disable();
  showMessage({creations::kCreating, Tone::Plain});
  std::optional<std::string> category = currentTemplate().category;
  // The category "null" means that none is sent, and a duplicate names its original instead. The
  // same value is captured for the item details, whose Edit button passes it to the editor.
  if (category == "null" || original_) category.reset();

  std::weak_ptr<CreationForm> weak = self();
  auto& sys = world_.require<SystemApi>(access_);
  if (world) {
    WorldDraftFields data;
    data.title = name;
    request_ = sys.createWorld(data, [weak](std::optional<ApiError> err, std::optional<WorldRecord> record) {
      if (auto f = weak.lock()) f->onCreated(std::move(err), std::nullopt, record, std::nullopt);
    });
  } else {
    ItemDraftFields data;
    data.name = check.name;
    data.category = category;
    data.original = original_;
    request_ = sys.createItem(data, [weak, category](std::optional<ApiError> err, std::optional<ItemRecord> record) {
      if (auto f = weak.lock()) f->onCreated(std::move(err), record, std::nullopt, category);
    });
  }
}

void CreationForm::onCreated(std::optional<ApiError> err, const std::optional<ItemRecord>& item,
                             const std::optional<WorldRecord>& world, std::optional<std::string> category) {
  // Success needs both no error and a record, so an answer with neither counts as a failure and
  // unlocks the form for another try.
  const bool ok = !err && (item || world);
  auto screen = screen_.lock();
  if (!ok) {
    if (removed()) return;
    // A 409 is reported as a taken name for items and wearables; a world gets the general error
    // message.
    const bool taken = err && err->statusCode == 409 && what_ != What::World;
    showMessage({taken ? creations::kNameTaken : creations::kError, Tone::Negative});
    create_->enable();
    input_->enable();
    return;
  }
  // Marked before the checks below, so the list is downloaded again even when the form is no
  // longer active and no details are pushed.
  if (screen) screen->gridNeedRefresh = true;
  if (!screen || removed() || !getModalIfContentIsActive()) return;
  ModalContentPtr details;
  if (world) {
    auto cell = std::make_shared<GridCell>();
    cell->type = "world";
    cell->id = world->id;
    cell->title = world->title;
    cell->created = world->createdTime;
    cell->description = "";
    details = screen->worldContent(cell, false);
  } else {
    auto cell = std::make_shared<GridCell>();
    cell->type = "item";
    cell->id = item->id;
    cell->name = item->name;
    cell->repo = item->repo;
    cell->created = item->createdTime;
    cell->description = "";
    // Joins repo and name with a dot, as in "studio.sword". The details use it both as the
    // editor's target and as the original of a duplicate.
    cell->itemFullName = item->repo.value_or("") + "." + item->name.value_or("");
    details = screen->itemContent(cell, category, false);
  }
  // The details take the form's place, so going back does not return to a form whose input is
  // still disabled.
  if (details) pushAndRemoveSelf(details);
}

}  // namespace oblar
