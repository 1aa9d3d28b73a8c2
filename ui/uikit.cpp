/*
 * Builds the UI instances and connects them to the scene and the event bus. Each instance is
 * constructed first and built second: build makes the camera and the root, then listen subscribes
 * to pointer, keyboard and resize events. Events reach their handlers through contain, which
 * prints an error raised by a screen and lets routing go on. The instances share one focus slot
 * and one table of linked objects, while nodes, texts and the pressed node are kept per instance.
 * Keyboard events slide the root, and a screen resize puts it back and passes the change on to the
 * nodes.
 */
#include "ui/uikit.hpp"

#include <typeinfo>
#include <utility>

#include "core/ease.hpp"
#include "core/hierarchyactions.hpp"
#include "core/localevent.hpp"
#include "core/sfx.hpp"
#include "platform/input.hpp"
#include "platform/screen.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

// What a hittable object carries: the node it belongs to, and its place among the kit's links.
struct NodeLink {
  NodeLink(std::weak_ptr<UINode> n, std::weak_ptr<uikit::Shared::Links> l, std::uint64_t s)
      : node(std::move(n)), links(std::move(l)), seq(s) {}
  // Runs on unlink and when the carrying object is destroyed. The table holds bare object
  // pointers, so the entry has to go with the object; relinked marks the cached boxes as out of
  // date. The table is held weakly, so an object that outlives the kit skips this.
  ~NodeLink() {
    if (auto l = links.lock()) {
      l->objects.erase(seq);
      l->relinked = true;
    }
  }
  NodeLink(const NodeLink&) = delete;
  NodeLink& operator=(const NodeLink&) = delete;

  std::weak_ptr<UINode> node;
  std::weak_ptr<uikit::Shared::Links> links;
  std::uint64_t seq;
};

// Compares the exact type, so an object of a derived class such as ImageQuad does not count as
// empty.
bool isEmptyObject(const SceneObject& o) { return typeid(o) == typeid(SceneObject); }

Value first(const Args& args) { return args.empty() ? Value() : args[0]; }

}  // namespace

struct UIKitInstance::Listeners {
  std::vector<LocalEventListenerPtr> all;
  LocalEventListenerPtr down;
  LocalEventListenerPtr up;
};

// --- the module ---

UIKit::UIKit(World& world) : world_(world), state_(std::make_shared<uikit::Shared>()) {
  // build runs only once a shared_ptr owns the instance, because listen calls weak_from_this,
  // which gives an empty pointer inside the constructor.
  shared_ = std::shared_ptr<UIKitInstance>(new UIKitInstance(world_, state_, nullptr));
  shared_->build();
}

UIKit::UIKit(World& world, const SystemAccess& access) : UIKit(world) {
  // The delegated constructor has already finished here, so a throw runs ~UIKit and the shared
  // instance is torn down again.
  if (!world_.platform().isSystemAccess(&access)) throw ScriptError("uikit requires System privileges");
  state_->access = &access;
}

UIKit::~UIKit() = default;

UIKitInstance& UIKit::systemUI(const SystemAccess& access) {
  // Checked on each call, not just the one that builds the instance, so having a system instance
  // does not open it to other callers.
  if (!world_.platform().isSystemAccess(&access)) throw ScriptError("can't access system UI");
  if (!system_) {
    state_->access = &access;
    system_ = std::shared_ptr<UIKitInstance>(new UIKitInstance(world_, state_, &access));
    system_->build();
  }
  return *system_;
}

// --- instances ---

UIKitInstance::UIKitInstance(World& world, std::shared_ptr<uikit::Shared> shared, const SystemAccess* access)
    : world_(world),
      bus_(world.require<LocalEvent>()),
      ease_(world.require<Ease>()),
      sfx_(world.require<Sfx>()),
      theme_(world.require<UITheme>().current),
      shared_(std::move(shared)),
      access_(access) {}

UIKitInstance::~UIKitInstance() {
  if (listeners_) {
    for (const auto& l : listeners_->all) l->Remove();
  }
  if (selector_) selector_->close();
  // These are owning pointers too; left filled, they would keep nodes alive past the loop below.
  rootChildren_.clear();
  texts_.clear();
  // The newest first, so each object leaves the end of its parent's children.
  auto nodes = std::move(nodes_);
  while (!nodes.empty()) nodes.erase(std::prev(nodes.end()));
  if (root_) root_->removeFromParent();
  if (camera_) camera_->removeFromParent();
}

// listen comes last because the handlers use the camera, the root and the remembered font sizes.
void UIKitInstance::build() {
  world_.pointer().show();
  const auto& screen = world_.screen();
  camera_ = SceneCamera::create("UICamera");
  camera_->setOn(true);
  camera_->setFarPlane(uikit::UI_FAR);
  setLayer(*camera_);
  camera_->setProjection(Projection::Orthographic);
  camera_->setViewSize(screen.size());
  world_.root()->addChild(camera_);
  root_ = SceneObject::create("UIRoot");
  root_->setLocalPosition(restPosition());
  world_.root()->addChild(root_);
  fontSizes_ = world_.text().fontSizes;
  listen();
}

void UIKitInstance::listen() {
  using N = LocalEvent::Name;
  listeners_ = std::make_unique<Listeners>();
  ListenConfig config;
  config.system = access_;
  // The bus keeps these callbacks, so they hold the instance weakly; a strong pointer would stop
  // it from being destroyed while it listens.
  std::weak_ptr<UIKitInstance> weak = weak_from_this();
  auto on = [&](int name, std::function<bool(UIKitInstance&, const Args&)> fn) {
    auto l = bus_.Listen(
        name,
        [weak, fn](const Args& args) {
          auto self = weak.lock();
          // Stays false when the instance is gone or the handler raises, so the event is then not
          // reported as captured.
          bool captured = false;
          if (self) self->contain([&] { captured = fn(*self, args); });
          return captured;
        },
        config);
    listeners_->all.push_back(l);
    return l;
  };
  // Adapts a member function to a listener. An event whose first argument is not a PointerInput is
  // left uncaptured.
  auto pointer = [](bool (UIKitInstance::*handler)(const PointerInput&)) {
    return [handler](UIKitInstance& ui, const Args& args) {
      auto event = first(args).asObjectOf<PointerInput>();
      return event ? (ui.*handler)(*event) : false;
    };
  };
  on(N::VirtualKeyboardShown, [](UIKitInstance& ui, const Args& args) {
    ui.onKeyboardShown(first(args).asNumber().value_or(0));
    return false;
  });
  on(N::VirtualKeyboardHidden, [](UIKitInstance& ui, const Args&) {
    ui.onKeyboardHidden();
    return false;
  });
  on(N::ScreenDidResize, [](UIKitInstance& ui, const Args&) {
    ui.onScreenResize();
    return false;
  });
  listeners_->down = on(N::PointerDown, pointer(&UIKitInstance::onPointerDown));
  listeners_->up = on(N::PointerUp, pointer(&UIKitInstance::onPointerUp));
  on(N::PointerDrag, pointer(&UIKitInstance::onPointerDrag));
  // This event carries a pointer index instead of a PointerInput, so it does not go through the
  // adapter above.
  on(N::PointerCancel, [](UIKitInstance& ui, const Args& args) {
    auto index = first(args).asInteger();
    return index ? ui.onPointerCancel(static_cast<int>(*index)) : false;
  });
}

bool UIKitInstance::isShown() const { return root_->parent() != nullptr; }

void UIKitInstance::hide() { root_->removeFromParent(); }

void UIKitInstance::show() {
  if (!root_->parent()) world_.root()->addChild(root_);
}

// Only press and release pause; drag, cancel, keyboard and resize events are still handled.
void UIKitInstance::turnOff() {
  listeners_->down->Pause();
  listeners_->up->Pause();
}

void UIKitInstance::turnOn() {
  listeners_->down->Resume();
  listeners_->up->Resume();
}

void UIKitInstance::setLayer(SceneObject& object) {
  const int layer = isSystem() ? uikit::UI_LAYER_SYSTEM : uikit::UI_LAYER;
  if (access_) {
    object.setLayers(RenderLayers{layer}, *access_);
  } else {
    object.setLayers(RenderLayers{layer});
  }
}

void UIKitInstance::setupUIObject(SceneObject& object, bool hittable) {
  HierarchyActions::applyToDescendants(object.shared_from_this(), WalkOptions{-1, true},
                                       [this](const SceneObjectPtr& o) {
                                         // Plain grouping objects are left as they are, but the
                                         // walk still handles their drawn descendants.
                                         if (isEmptyObject(*o)) return;
                                         setLayer(*o);
                                         o->setUnlit(true);
                                         o->setCollisionGroups({});
                                         o->setCollidesWithGroups({});
                                         o->setPhysicsKind(PhysicsKind::Disabled);
                                       });
  auto* quad = dynamic_cast<ImageQuad*>(&object);
  // Must follow the walk, which disables physics on the quad as well and would undo this.
  if (hittable && quad) setHittable(*quad, true);
}

// Switching off leaves the collision box as it was; switching on fits it to the quad's present
// size.
void UIKitInstance::setHittable(ImageQuad& quad, bool hittable) {
  quad.setPhysicsKind(hittable ? PhysicsKind::Trigger : PhysicsKind::Disabled);
  quad.setCollisionGroups(hittable ? CollisionGroups{uikit::UI_COLLISION_GROUP} : CollisionGroups{});
  if (hittable) fitCollisionBox(quad);
}

void UIKitInstance::fitCollisionBox(ImageQuad& quad) {
  quad.setCollisionBox(AxisBox({0, 0, 0}, {quad.width(), quad.height(), 0.1}));
}

void UIKitInstance::link(SceneObject& object, const std::shared_ptr<UINode>& node) {
  auto* ui = node->instance();
  if (!ui) return;
  auto& links = *ui->shared_->links;
  // The number only grows, so the map's key order is link order and a destroyed link can erase no
  // entry but its own.
  const std::uint64_t seq = links.next++;
  object.emplaceExtension<NodeLink>(node, ui->shared_->links, seq);
  links.objects.emplace(seq, &object);
  links.relinked = true;
}

void UIKitInstance::unlink(SceneObject& object) { object.removeExtension<NodeLink>(); }

// Null for an object without a link, for a node that no longer exists and for one already removed
// but still held somewhere.
UINodePtr UIKitInstance::nodeOf(const SceneObject& object) {
  const auto* link = object.extension<NodeLink>();
  auto node = link ? link->node.lock() : nullptr;
  return node && !node->isRemoved() ? node : nullptr;
}

void UIKitInstance::eraseRootChild(const UINode& node) {
  std::erase_if(rootChildren_, [&](const UINodePtr& n) { return n.get() == &node; });
}

void UIKitInstance::forget(const UINode& node) {
  texts_.erase(node.id());
  nodes_.erase(node.id());
  // pressed_ and the focus slot own their nodes, so either would keep a removed node alive and
  // receiving input.
  if (pressed_.get() == &node) pressed_.reset();
  if (shared_->focused.get() == &node) unfocusFocused();
}

void UIKitInstance::unfocusFocused() {
  // The slot is emptied before unfocus runs, so a nested call finds nothing to do. The local
  // pointer keeps the input alive until its handlers return.
  if (auto input = std::exchange(shared_->focused, nullptr)) contain([&] { input->unfocus(); });
}

void UIKitInstance::report(const std::string& error) { world_.console().print("❌ " + error); }

// The camera's view is centred, so half a screen of offset puts the root's origin at the bottom
// left: for 800 by 600 points, x is -400 and y is -300.
Vec3 UIKitInstance::restPosition() const {
  const auto& s = world_.screen();
  return {-s.width() / 2, -s.height() / 2, uikit::UI_FAR};
}

void UIKitInstance::easeRootTo(const Vec3& target) {
  // An earlier move still running would compete with the new one for the same position.
  ease_.cancel(*root_);
  ease_.inOutSine(root_, 0.2)->set("LocalPosition", Value(target));
}

// Raises the root just enough to put the focused input, with padding below it, on top of the
// keyboard. With a screen height of 600, a keyboard of 300 and bottom at 50, y becomes 300 - 50 -
// 300 = -50, which is 250 above the rest position of -300. Nothing moves when the input already
// clears the keyboard.
void UIKitInstance::onKeyboardShown(double height) {
  auto input = shared_->focused;
  if (!input) return;
  const double bottom = offsetOf(*input).y - theme_->paddingBig;
  if (bottom >= height) return;
  const auto& s = world_.screen();
  easeRootTo({-s.width() / 2, height - bottom - s.height() / 2, uikit::UI_FAR});
}

void UIKitInstance::onKeyboardHidden() {
  unfocusFocused();
  easeRootTo(restPosition());
}

std::optional<double> UIKitInstance::fontSizeOf(const std::string& sizeClass) const {
  if (sizeClass.empty() || sizeClass == "default") return fontSizes_.normal;
  if (sizeClass == "big") return fontSizes_.big;
  if (sizeClass == "small") return fontSizes_.small;
  return std::nullopt;
}

void UIKitInstance::onScreenResize() {
  camera_->setViewSize(world_.screen().size());
  // A keyboard move still running would overwrite the rest position set on the next line.
  ease_.cancel(*root_);
  root_->setLocalPosition(restPosition());
  if (world_.text().fontSizes != fontSizes_) {
    fontSizes_ = world_.text().fontSizes;
    // Owning copies are collected first, since the resize callbacks below may create or remove
    // texts and so change texts_ during the walk.
    std::vector<std::shared_ptr<TextNode>> texts;
    for (const auto& [id, weak] : texts_) {
      if (auto t = weak.lock()) texts.push_back(t);
    }
    for (const auto& t : texts) {
      if (!t->label()) continue;
      // A size class the kit doesn't know leaves the label's font size alone.
      if (auto size = fontSizeOf(t->fontsize())) t->label()->setFontSize(*size);
      if (auto p = t->parent()) contain([&] { p->contentDidResizeWrapper(); });
    }
  }
  // Runs after the font update, so layouts measure the new text sizes. The list is copied because
  // a callback may add or remove root children.
  auto nodes = rootChildren_;
  for (const auto& n : nodes) {
    // The callback is copied too, so a handler that replaces parentDidResize does not destroy the
    // function it is running in.
    if (auto cb = n->parentDidResize) contain([&] { cb(*n); });
  }
}

// The flag belongs to one message of one instance, so each instance prints each warning once.
void UIKitInstance::warnOnce(bool& warned, const char* message) {
  if (warned) return;
  warned = true;
  world_.console().print(message);
}

void UIKitInstance::fitScreen() {
  warnOnce(warnedFitScreen_, "⚠️ uikit.fitScreen is deprecated, no need to call it anymore!");
}

void UIKitInstance::pointerDown() {
  warnOnce(warnedPointerDown_, "⚠️ uikit.pointerDown is deprecated, no need to call it anymore!");
}

void UIKitInstance::pointerUp() {
  warnOnce(warnedPointerUp_, "⚠️ uikit.pointerUp is deprecated, no need to call it anymore!");
}

}  // namespace oblar
