/*
 * Implements the node tree that the UI kinds share. Each node has a place in two structures, the
 * node tree, where parents own their children, and the scene tree of drawn objects, and attaching
 * or detaching updates both. Size, text, colour and input go through slots filled by the concrete
 * kind. A size change passes through resize(), which tells the children and then the parent.
 * remove() is final: it takes the subtree down and empties the slots.
 */
#include <algorithm>

#include "platform/image_quad.hpp"
#include "platform/script.hpp"
#include "platform/text_label.hpp"
#include "platform/world.hpp"
#include "ui/uikit.hpp"

namespace oblar {

UINode::UINode(const std::shared_ptr<UIKitInstance>& ui, uikit::NodeType type, SceneObjectPtr object)
    : ui_(ui), id_(ui->nextId()), type_(type), object_(std::move(object)) {}

// Unlike remove(), this runs no onRemove handler, and a child that is also held elsewhere outlives
// its parent.
UINode::~UINode() {
  // A node nobody holds any more takes its drawing with it; the children go newest first, so
  // each object leaves the end of this node's object's children.
  if (object_) object_->removeFromParent();
  while (!children_.empty()) children_.pop_back();
}

bool UINode::isAncestorOf(const UINode& other) const {
  for (auto p = other.parent(); p; p = p->parent()) {
    if (p.get() == this) return true;
  }
  return false;
}

void UINode::setParent(const UINodePtr& parent) {
  if (!parent) return detach();
  if (removed_ || !object_ || parent == parent_.lock()) return;
  // A node can't go under itself or its own subtree.
  if (parent.get() == this || isAncestorOf(*parent) || !parent->object_) return;
  // Scene objects are checked as well as nodes, because a node can hang under a bare object that
  // the node tree doesn't know of.
  if (parent->object_ == object_ || object_->isAncestorOf(*parent->object_)) return;
  // The old parent's child list may hold the last reference, which detach() erases.
  auto self = shared_from_this();
  detach();
  parent_ = parent;
  parent->children_.push_back(self);
  attachUnder(parent->object_);
}

// Attaches to a bare scene object, leaving the node without a parent node. Only under the UI root
// does the instance keep it in its list; elsewhere something else must own it.
void UINode::setParent(const SceneObjectPtr& parent) {
  if (!parent) return detach();
  if (removed_ || !object_ || parent == object_ || object_->isAncestorOf(*parent)) return;
  auto self = shared_from_this();
  detach();
  if (auto ui = ui_.lock(); ui && parent == ui->root_) ui->rootChildren_.push_back(self);
  attachUnder(parent);
}

void UINode::detach() {
  auto self = shared_from_this();
  if (object_) object_->removeFromParent();
  if (auto p = parent_.lock()) std::erase(p->children_, self);
  parent_.reset();
  if (auto ui = ui_.lock()) ui->eraseRootChild(*this);
}

void UINode::attachUnder(const SceneObjectPtr& parentObject) {
  parentObject->addChild(object_);
  Vec3 p = object_->localPosition();
  // The new child is already counted, so the first child under an empty object gets -0.2 and the
  // second -0.3. Attaching overwrites z, so a custom depth has to be set afterwards.
  p.z = attachedZ().value_or(uikit::LAYER_STEP * static_cast<double>(parentObject->childCount() + 1));
  object_->setLocalPosition(p);
  // Being attached counts as a resize of the parent, which lets the node lay itself out for its
  // new place.
  if (auto cb = parentDidResize) cb(*this);
}

bool UINode::hasParent() const { return object_ && object_->parent(); }

void UINode::remove() {
  if (removed_ || removing_) return;
  auto self = shared_from_this();
  // Guards against onRemove calling remove() again. That handler runs while the object, the
  // children and the slots are still in place.
  removing_ = true;
  if (auto cb = onRemove) cb(*this);
  removed_ = true;
  detach();
  if (auto ui = ui_.lock()) ui->forget(*this);
  if (object_) object_->removeFromParent();
  object_.reset();
  // Each child erases itself from children_ as it is removed, so the loop needs a copy.
  auto kids = children_;
  for (const auto& child : kids) child->remove();
  // The kind's cleanup comes after the children are gone but before the slots are emptied.
  clearKind();
  children_.clear();
  text_.reset();
  // Emptying callbacks and slots also frees whatever they captured, which breaks cycles through
  // nodes held by their own handlers.
  parentDidResize = contentDidResize = contentDidResizeSystem = onRemove = nullptr;
  _width = _height = _depth = {};
  _setWidth = _setHeight = nullptr;
  _text = {};
  _setText = nullptr;
  _color = {};
  _setColor = nullptr;
  _setIsMask = _setCollider = nullptr;
  pressSlot_ = releaseSlot_ = nullptr;
  cancelSlot_ = nullptr;
  dragSlot_ = nullptr;
}

void UINode::show() {
  if (!object_) return;
  SceneObjectPtr target;
  if (auto p = parent_.lock()) {
    target = p->object_;
  } else if (auto ui = ui_.lock()) {
    target = ui->root_;
  }
  // hide() took the object out of the scene, so it is put back under the parent node's object, or
  // under the root when there is no parent node. Its z stays as it was.
  if (target && object_->parent() != target) target->addChild(object_);
  object_->setHidden(false);
}

// Only the scene link is cut. The node keeps its parent and children, which is how show() finds
// its way back.
void UINode::hide() {
  if (!object_) return;
  object_->removeFromParent();
  object_->setHidden(true);
}

void UINode::toggle(std::optional<bool> shown) {
  if (shown.value_or(!isVisible())) {
    show();
  } else {
    hide();
  }
}

// Tells the node's own flag only: a child of a hidden node can still report true.
bool UINode::isVisible() const { return object_ && !object_->isHidden(); }

double UINode::Width() const { return _width.read(*this).value_or(0); }
double UINode::Height() const { return _height.read(*this).value_or(0); }
double UINode::Depth() const { return _depth.read(*this).value_or(0); }

void UINode::setWidth(std::optional<double> value) { resize(value, Width(), _setWidth); }
void UINode::setHeight(std::optional<double> value) { resize(value, Height(), _setHeight); }

void UINode::resize(std::optional<double> value, double current, const SizeSetter& setter) {
  // An unchanged size sends no notifications, which also ends layout loops once sizes settle. An
  // absent value is passed on to the setter.
  if (value && *value == current) return;
  if (!setter) return;
  auto self = shared_from_this();
  // The setter is copied because a node removed during the call has its slots emptied.
  auto fn = setter;
  fn(*this, value);
  notifyChildren();
  // Only the direct parent hears of it; the news climbs further when that parent changes its own
  // size in response.
  if (auto p = parent_.lock()) p->contentDidResizeWrapper();
}

void UINode::notifyChildren() {
  // Iterates over a copy, since a callback may add or remove children.
  auto kids = children_;
  for (const auto& child : kids) {
    if (auto cb = child->parentDidResize) cb(*child);
  }
}

// A script error from either setter is replaced by one general message. The width may already have
// changed when the height fails.
void UINode::setSize(const Vec2& size) {
  try {
    setWidth(size.x);
    setHeight(size.y);
  } catch (const ScriptError&) {
    throw ScriptError("size can't be set");
  }
}

Vec3 UINode::pos() const { return object_ ? object_->localPosition() : Vec3(); }

void UINode::setPos(const Vec2& p) { setPos(Vec3(p.x, p.y, 0)); }

void UINode::setPos(const Vec3& p) {
  if (!object_) return;
  // The z passed in is dropped, so moving a node doesn't disturb its layer.
  object_->setLocalPosition({p.x, p.y, object_->localPosition().z});
}

void UINode::setZ(double z) {
  if (!object_) return;
  Vec3 p = object_->localPosition();
  p.z = z;
  object_->setLocalPosition(p);
}

EulerRotation UINode::rotation() const { return object_ ? object_->localRotation() : EulerRotation(); }

void UINode::setRotation(const EulerRotation& r) {
  if (object_) object_->setLocalRotation(r);
}

std::string UINode::Text() const {
  if (_text) return _text.read(*this).value_or(std::string());
  return text_.value_or(std::string());
}

void UINode::setText(const std::string& text) {
  if (removed_) return;
  // Kinds with a text setter report a content resize, as new text may measure differently;
  // otherwise the string is just stored for Text().
  if (auto fn = _setText) {
    auto self = shared_from_this();
    fn(*this, text);
    contentDidResizeWrapper();
  } else {
    text_ = text;
  }
}

std::optional<RgbaColor> UINode::Color() const { return _color.read(*this); }

void UINode::setColor(const RgbaColor& color) {
  if (auto fn = _setColor) fn(*this, color);
}

void UINode::setIsMask(bool mask) {
  if (auto fn = _setIsMask) fn(*this, mask);
}

void UINode::setIsHidden(bool hidden) {
  if (object_) object_->setHidden(hidden);
}

// Only image quads and text labels have an anchor; for other objects the call does nothing.
void UINode::setPivot(const Vec2& pivot) {
  if (auto* quad = dynamic_cast<ImageQuad*>(object_.get())) {
    quad->setAnchor(pivot);
  } else if (auto* label = dynamic_cast<TextLabel*>(object_.get())) {
    label->setAnchor(pivot);
  }
}

void UINode::warn(const char* line) const {
  if (auto ui = ui_.lock()) ui->world_.console().print(line);
}

void UINode::writePress(PressHandler handler) {
  pressSlot_ = std::move(handler);
  // Hittability depends on both handlers, so clearing one leaves the node hittable while the other
  // is set.
  if (auto fn = _setCollider) fn(*this, hasOnPress() || hasOnRelease());
}

void UINode::writeRelease(PressHandler handler) {
  releaseSlot_ = std::move(handler);
  if (auto fn = _setCollider) fn(*this, hasOnPress() || hasOnRelease());
}

void UINode::writeCancel(CancelHandler handler) { cancelSlot_ = std::move(handler); }

void UINode::writeDrag(DragHandler handler) { dragSlot_ = std::move(handler); }

void UINode::press(const PointerHit& hit) {
  if (auto fn = pressSlot_) {
    auto self = shared_from_this();
    fn(*this, hit);
  }
}

void UINode::release(const PointerHit& hit) {
  // The slot is copied and the node kept alive because a handler may remove its own node, as a
  // combo box choice does when it closes the list.
  if (auto fn = releaseSlot_) {
    auto self = shared_from_this();
    fn(*this, hit);
  }
}

void UINode::cancel() {
  if (auto fn = cancelSlot_) {
    auto self = shared_from_this();
    fn(*this);
  }
}

void UINode::drag(double x, double y) {
  if (auto fn = dragSlot_) {
    auto self = shared_from_this();
    fn(*this, x, y);
  }
}

void UINode::contentDidResizeWrapper() {
  auto self = shared_from_this();
  // The kit's own handler runs before the user's, so the latter sees the layout already updated.
  if (auto fn = contentDidResizeSystem) fn(*this);
  if (auto fn = contentDidResize) fn(*this);
}

}  // namespace oblar
