// UI nodes: the elements every screen is built of.
//
// A node is drawn by one scene object that hangs, directly or through other nodes, under its
// instance's root. The instance keeps every node it made until the node is removed, so a node
// that is detached, hidden or moved elsewhere lives on; anything that may outlive a node holds
// a weak_ptr to it and tests isRemoved().
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/scene_object.hpp"
#include "platform/values.hpp"
#include "platform/voxel_shape.hpp"
#include "ui/uikit_metrics.hpp"

namespace oblar {

class UIKitInstance;
class UINode;
using UINodePtr = std::shared_ptr<UINode>;

namespace uikit {

// Decides how press, release and cancel handlers are wired.
enum class NodeType { None = 0, Frame = 1, Button = 2 };
// Buttons and text inputs store only Idle, Pressed and Focused.
enum class State { Idle = 0, Pressed = 1, Focused = 2, Disabled = 3, Selected = 4 };

}  // namespace uikit

// A hook that reads a value off a node: a value itself, a function of the node, or nothing.
template <class T>
class NodeHook {
 public:
  using Function = std::function<T(const UINode&)>;

  NodeHook() = default;
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_invocable_v<U&, const UINode&>) NodeHook(U&& value)
      : data_(std::in_place_index<1>, T(std::forward<U>(value))) {}
  template <class F>
  requires std::is_invocable_r_v<T, F&, const UINode&> NodeHook(F&& fn)
      : data_(std::in_place_index<2>, Function(std::forward<F>(fn))) {}

  explicit operator bool() const { return data_.index() != 0; }
  std::optional<T> read(const UINode& node) const {
    if (data_.index() == 1) return std::get<1>(data_);
    if (data_.index() == 2) {
      auto fn = std::get<2>(data_);
      return fn(node);
    }
    return std::nullopt;
  }

 private:
  std::variant<std::monostate, T, Function> data_;
};

// What a press or release found: the object hit (a node's quad, or a shape node's shape), the
// block of a shape and, for a press, the pointer relative to the node's bottom-left corner.
struct PointerHit {
  SceneObjectPtr object;
  std::optional<VoxelBlock> block;
  double x = 0;
  double y = 0;
};

class UINode : public Object, public std::enable_shared_from_this<UINode> {
 public:
  using Callback = std::function<void(UINode&)>;
  using PressHandler = std::function<void(UINode&, const PointerHit&)>;
  using CancelHandler = std::function<void(UINode&)>;
  using DragHandler = std::function<void(UINode&, double x, double y)>;
  using SizeSetter = std::function<void(UINode&, std::optional<double>)>;

  ~UINode() override;
  UINode(const UINode&) = delete;
  UINode& operator=(const UINode&) = delete;
  std::string_view typeName() const override { return "uikitNode"; }

  int id() const { return id_; }
  uikit::NodeType type() const { return type_; }
  // The scene object that draws the node; null after removal.
  const SceneObjectPtr& object() const { return object_; }
  // The parent node; null under the root, under a foreign scene object, or detached.
  UINodePtr parent() const { return parent_.lock(); }
  // The child nodes, in the order they were attached.
  const std::vector<UINodePtr>& children() const { return children_; }
  // The instance that made the node; null once the instance is gone.
  UIKitInstance* instance() const { return ui_.lock().get(); }
  bool isRemoved() const { return removed_; }

  // Moves the node under another node, under a scene object (the root among them), or, with
  // null, detaches it. Puts it in front of its new siblings and calls parentDidResize.
  void setParent(const UINodePtr& parent);
  void setParent(const SceneObjectPtr& parent);
  void setParent(std::nullptr_t) { detach(); }
  // True while the node's object hangs under some object.
  bool hasParent() const;
  // Removes and empties the node and its subtree, calling each onRemove first.
  void remove();
  void show();
  void hide();
  // Shows or hides; without a flag, flips the current visibility.
  void toggle(std::optional<bool> shown = std::nullopt);
  bool isVisible() const;

  // Sizes through the hooks; 0 without one. Writes run the size cascade.
  double Width() const;
  double Height() const;
  double Depth() const;
  void setWidth(std::optional<double> value);
  void setHeight(std::optional<double> value);
  Vec2 size() const { return {Width(), Height()}; }
  void setSize(double side) { setSize(Vec2(side, side)); }
  void setSize(const Vec2& size);

  // The object's local position. Writes keep the object's Z, so layering never changes;
  // setZ writes the Z alone.
  Vec3 pos() const;
  void setPos(const Vec2& p);
  void setPos(const Vec3& p);
  void setPos(double x, double y) { setPos(Vec2(x, y)); }
  void setZ(double z);
  EulerRotation rotation() const;
  void setRotation(const EulerRotation& r);

  // The text through _text, or the text last written on a node without _setText.
  std::string Text() const;
  // Runs _setText, then contentDidResizeWrapper; a node without _setText keeps the text.
  void setText(const std::string& text);
  // The colour through _color; absent without it.
  std::optional<RgbaColor> Color() const;
  // Runs _setColor when the node has it.
  void setColor(const RgbaColor& color);
  // Runs _setIsMask (frames clip their children).
  void setIsMask(bool mask);
  // The object's own hidden flag; the object stays attached (unlike hide).
  void setIsHidden(bool hidden);
  // The anchor of a quad or label object; ignored for other objects.
  void setPivot(const Vec2& pivot);

  // Handlers. Each takes (self, hit), (self) or nothing for press and release, (self) or
  // nothing for cancel, (self, x, y) or (x, y) for drag; null clears it. How a handler is
  // wired depends on the node's kind.
  template <class F>
  void setOnPress(F&& handler) {
    writePress(adaptPress(std::forward<F>(handler)));
  }
  template <class F>
  void setOnRelease(F&& handler) {
    writeRelease(adaptPress(std::forward<F>(handler)));
  }
  template <class F>
  void setOnCancel(F&& handler) {
    writeCancel(adaptCancel(std::forward<F>(handler)));
  }
  template <class F>
  void setOnDrag(F&& handler) {
    writeDrag(adaptDrag(std::forward<F>(handler)));
  }
  // Deprecated names of setOnPress and setOnRelease; each write prints a warning.
  template <class F>
  void setOnPressPrecise(F&& handler) {
    warn("⚠️ onPressPrecise is deprecated, use onPress");
    setOnPress(std::forward<F>(handler));
  }
  template <class F>
  void setOnReleasePrecise(F&& handler) {
    warn("⚠️ onReleasePrecise is deprecated, use onRelease");
    setOnRelease(std::forward<F>(handler));
  }
  bool hasOnPress() const { return static_cast<bool>(pressSlot_); }
  bool hasOnRelease() const { return static_cast<bool>(releaseSlot_); }
  bool hasOnCancel() const { return static_cast<bool>(cancelSlot_); }
  bool hasOnDrag() const { return static_cast<bool>(dragSlot_); }
  // Run the wired handlers, as the pointer routing does; nothing when absent.
  void press(const PointerHit& hit = {});
  void release(const PointerHit& hit = {});
  void cancel();
  void drag(double x, double y);

  // Layout callbacks (see the instance for when each is called).
  Callback parentDidResize;
  Callback contentDidResize;
  // Runs the kit's own re-layout, then contentDidResize.
  void contentDidResizeWrapper();
  // Called first by remove.
  Callback onRemove;

  // Hooks of a plain node (kinds install their own).
  NodeHook<double> _width;
  NodeHook<double> _height;
  NodeHook<double> _depth;
  SizeSetter _setWidth;
  SizeSetter _setHeight;
  NodeHook<std::string> _text;
  std::function<void(UINode&, const std::string&)> _setText;
  NodeHook<RgbaColor> _color;
  std::function<void(UINode&, const RgbaColor&)> _setColor;
  std::function<void(UINode&, bool)> _setIsMask;
  // Makes the node hittable or not.
  std::function<void(UINode&, bool)> _setCollider;

 protected:
  UINode(const std::shared_ptr<UIKitInstance>& ui, uikit::NodeType type, SceneObjectPtr object);

  // The handler writes; the default wiring tells _setCollider whether any press handler is set.
  virtual void writePress(PressHandler handler);
  virtual void writeRelease(PressHandler handler);
  virtual void writeCancel(CancelHandler handler);
  void writeDrag(DragHandler handler);
  // A fixed local Z that the object takes whenever it is attached (shape nodes).
  virtual std::optional<double> attachedZ() const { return std::nullopt; }
  // Empties the kind's own state on removal.
  virtual void clearKind() {}
  // The sound a press plays; "" for none.
  virtual std::string pressSound() const { return {}; }

  using Slot = std::function<void(UINode&, const PointerHit&)>;
  using CancelSlot = std::function<void(UINode&)>;
  using DragSlot = std::function<void(UINode&, double, double)>;
  Slot pressSlot_;
  Slot releaseSlot_;
  CancelSlot cancelSlot_;
  DragSlot dragSlot_;

  // The kit's own re-layout after a content change (buttons, text inputs).
  Callback contentDidResizeSystem;

  void setObject(SceneObjectPtr object) { object_ = std::move(object); }
  // Calls parentDidResize on each child node that has it.
  void notifyChildren();

 private:
  friend class UIKitInstance;

  void detach();
  void warn(const char* line) const;
  void attachUnder(const SceneObjectPtr& parentObject);
  void resize(std::optional<double> value, double current, const SizeSetter& setter);
  bool isAncestorOf(const UINode& other) const;

  template <class F>
  static PressHandler adaptPress(F&& f) {
    if constexpr (std::is_null_pointer_v<std::decay_t<F>>) {
      return {};
    } else {
      if constexpr (requires { static_cast<bool>(f); }) {
        if (!static_cast<bool>(f)) return {};
      }
      if constexpr (std::is_invocable_v<F&, UINode&, const PointerHit&>) {
        return PressHandler(std::forward<F>(f));
      } else if constexpr (std::is_invocable_v<F&, UINode&>) {
        return [fn = std::forward<F>(f)](UINode& self, const PointerHit&) mutable { fn(self); };
      } else {
        static_assert(std::is_invocable_v<F&>,
                      "a press or release handler takes (self, hit), (self) or nothing");
        return [fn = std::forward<F>(f)](UINode&, const PointerHit&) mutable { fn(); };
      }
    }
  }
  template <class F>
  static CancelHandler adaptCancel(F&& f) {
    if constexpr (std::is_null_pointer_v<std::decay_t<F>>) {
      return {};
    } else {
      if constexpr (requires { static_cast<bool>(f); }) {
        if (!static_cast<bool>(f)) return {};
      }
      if constexpr (std::is_invocable_v<F&, UINode&>) {
        return CancelHandler(std::forward<F>(f));
      } else {
        static_assert(std::is_invocable_v<F&>, "a cancel handler takes (self) or nothing");
        return [fn = std::forward<F>(f)](UINode&) mutable { fn(); };
      }
    }
  }
  template <class F>
  static DragHandler adaptDrag(F&& f) {
    if constexpr (std::is_null_pointer_v<std::decay_t<F>>) {
      return {};
    } else {
      if constexpr (requires { static_cast<bool>(f); }) {
        if (!static_cast<bool>(f)) return {};
      }
      if constexpr (std::is_invocable_v<F&, UINode&, double, double>) {
        return DragHandler(std::forward<F>(f));
      } else {
        static_assert(std::is_invocable_v<F&, double, double>, "a drag handler takes (self, x, y) or (x, y)");
        return [fn = std::forward<F>(f)](UINode&, double x, double y) mutable { fn(x, y); };
      }
    }
  }

  std::weak_ptr<UIKitInstance> ui_;
  int id_;
  uikit::NodeType type_;
  SceneObjectPtr object_;
  std::weak_ptr<UINode> parent_;
  std::vector<UINodePtr> children_;
  std::optional<std::string> text_;
  bool removing_ = false;
  bool removed_ = false;
};

}  // namespace oblar
