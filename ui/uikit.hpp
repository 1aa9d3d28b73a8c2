// The UI kit: node-based 2D interface on which every screen is built.
//
// UI coordinates are screen points with the origin at the bottom left. Each instance has its
// own orthographic camera and a root object that every node hangs under; the shared instance
// is what loading the module gives, the system instance is drawn on the elevated layer and
// served first for pointer input. Presses are found among the kit's hittable objects: a 2D
// test of each one's screen rectangle, then an exact ray test of those under the pointer,
// keys go to the one focused text input, and layout flows through two callbacks: sizes down
// with parentDidResize, content sizes up with contentDidResize.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/camera.hpp"
#include "platform/script.hpp"
#include "platform/text_label.hpp"
#include "ui/uikit_combo_box.hpp"
#include "ui/uikit_kinds.hpp"
#include "ui/uikit_metrics.hpp"
#include "ui/uikit_node.hpp"
#include "ui/uikit_text_input.hpp"

namespace oblar {

class World;
class LocalEvent;
class LocalEventListener;
class Ease;
class Sfx;
class PointerInput;
class SystemAccess;
struct Theme;

namespace uikit {
// What both instances share: the one focused text input and the privilege the kit was
// loaded with, or else the one the system instance was requested with (for the clipboard).
struct Shared {
  std::shared_ptr<TextInputNode> focused;
  const SystemAccess* access = nullptr;
  // Every object of both instances that points back at its node, in link order: the
  // candidates of the hit test. An object leaves it when it is unlinked or destroyed.
  struct Links {
    // An object's screen rectangle as last computed (rounded outwards), kept apart from the
    // rest so the scan reads 16 bytes an object.
    struct Box {
      float x0, y0, x1, y1;
    };
    // The object, and its placement version when its box was computed.
    struct Entry {
      SceneObject* object;
      std::uint64_t version;
      bool always;  // no assigned collision box: computed on every test
    };
    std::map<std::uint64_t, SceneObject*> objects;
    std::uint64_t next = 0;
    // The boxes in link order, rebuilt after a link change and checked against each object's
    // version after any change in the scene (`seen` is the scene's count then).
    std::vector<Box> boxes;
    std::vector<Entry> entries;
    std::vector<std::size_t> always;
    bool relinked = true;
    std::uint64_t seen = 0;
  };
  std::shared_ptr<Links> links = std::make_shared<Links>();
};
}  // namespace uikit

class UIKitInstance : public std::enable_shared_from_this<UIKitInstance> {
 public:
  static constexpr double kShapeScale = uikit::UI_SHAPE_SCALE;
  static constexpr double kButtonPadding = uikit::BUTTON_PADDING;
  static constexpr double kButtonBorder = uikit::BUTTON_BORDER;

  ~UIKitInstance();
  UIKitInstance(const UIKitInstance&) = delete;
  UIKitInstance& operator=(const UIKitInstance&) = delete;

  bool isSystem() const { return access_ != nullptr; }
  // True while the root hangs under the scene root.
  bool isShown() const;
  // Take the whole instance out of the scene and put it back.
  void hide();
  void show();
  // Pause and resume the press and release listeners, so presses pass on meanwhile.
  void turnOff();
  void turnOn();

  // A plain node with an empty object; its size is 0 until the owner sets the size hooks.
  UINodePtr createNode();
  // A frame of the colour (transparent when absent), or showing the config's image.
  std::shared_ptr<FrameNode> createFrame(std::optional<RgbaColor> color = std::nullopt,
                                         const FrameConfig& config = {});
  // Raises unless shape is a voxel shape.
  std::shared_ptr<ShapeNode> createShape(const std::shared_ptr<VoxelShape>& shape,
                                         const ShapeNodeConfig& config = {});
  std::shared_ptr<ShapeNode> createShape(const std::shared_ptr<VoxelShape>& shape, bool doNotFlip);
  // Black unless a colour is given; size "default", "big" or "small".
  std::shared_ptr<TextNode> createText(const std::string& text, std::optional<RgbaColor> color = std::nullopt,
                                       const std::string& size = "default");
  std::shared_ptr<ButtonNode> createButton(const std::string& label, const ButtonConfig& config = {});
  std::shared_ptr<TextInputNode> createTextInput(const std::string& text = "",
                                                 const std::string& placeholder = "",
                                                 const TextInputConfig& config = {});
  std::shared_ptr<TextInputNode> createTextInput(const std::string& text, const std::string& placeholder,
                                                 const std::string& textSize);
  // Null when choices are absent.
  std::shared_ptr<ComboBoxNode> createComboBox(const std::string& label,
                                               const std::optional<std::vector<std::string>>& choices,
                                               const ButtonConfig& config = {});

  // Deprecated; each prints a warning on its first call.
  void fitScreen();
  void pointerDown();
  void pointerUp();

  // The list of a combo box that is open on this instance, or null.
  std::shared_ptr<ComboBoxSelector> openSelector() const { return selector_; }

 private:
  friend class UIKit;
  friend class UINode;
  friend class FrameNode;
  friend class ShapeNode;
  friend class TextNode;
  friend class ButtonNode;
  friend class TextInputNode;
  friend class ComboBoxNode;
  friend class ComboBoxSelector;

  struct Listeners;
  struct Hit {
    UINodePtr node;
    PointerHit hit;
  };

  UIKitInstance(World& world, std::shared_ptr<uikit::Shared> shared, const SystemAccess* access);
  void build();
  void listen();

  // Puts the object and its drawn descendants on the instance's layer, unlit and without
  // physics; with `hittable`, a quad becomes a trigger of the kit's group over its area.
  void setupUIObject(SceneObject& object, bool hittable = false);
  void setLayer(SceneObject& object);
  // A trigger of the kit's group over the quad's area, or no physics at all.
  static void setHittable(ImageQuad& quad, bool hittable);
  static void fitCollisionBox(ImageQuad& quad);
  // Points an object back at its node, for the hit test.
  static void link(SceneObject& object, const std::shared_ptr<UINode>& node);
  static void unlink(SceneObject& object);
  static UINodePtr nodeOf(const SceneObject& object);
  // Keeps a new node until it is removed and attaches it under the root.
  template <class T>
  std::shared_ptr<T> adopt(std::shared_ptr<T> node) {
    nodes_.emplace(node->id(), node);
    node->setParent(root_);
    return node;
  }
  // A frame's quad, set up as a drawn object.
  std::shared_ptr<ImageQuad> frameQuad(std::optional<RgbaColor> color, const FrameConfig& config);
  std::shared_ptr<ComboBoxSelector> createSelector();
  int nextId() { return nextId_++; }

  // Routing.
  std::optional<Hit> hitTest(const PointerInput& event) const;
  static Vec2 offsetOf(const UINode& node);
  bool onPointerDown(const PointerInput& event);
  bool onPointerUp(const PointerInput& event);
  bool onPointerDrag(const PointerInput& event);
  bool onPointerCancel(int index);
  void onKeyboardShown(double height);
  void onKeyboardHidden();
  void onScreenResize();
  void easeRootTo(const Vec3& target);
  Vec3 restPosition() const;
  // Clears the kit's focus, then lets the input go.
  void unfocusFocused();
  // Runs a handler of the screens; an error it raises is printed as "❌ <error>" and goes no
  // further, so the kit's own listeners keep routing. Gives false when it failed.
  template <class F>
  bool contain(F&& handler) {
    auto error = ScriptLimiter::run(handler);
    if (error) report(*error);
    return !error;
  }
  void report(const std::string& error);

  void eraseRootChild(const UINode& node);
  void forget(const UINode& node);
  // The remembered font size of a size class; absent for a class the kit doesn't know.
  std::optional<double> fontSizeOf(const std::string& sizeClass) const;
  void warnOnce(bool& warned, const char* message);

  World& world_;
  LocalEvent& bus_;
  Ease& ease_;
  Sfx& sfx_;
  std::shared_ptr<const Theme> theme_;
  std::shared_ptr<uikit::Shared> shared_;
  const SystemAccess* access_;
  std::shared_ptr<SceneCamera> camera_;
  SceneObjectPtr root_;
  // Every live node, kept from creation until remove: detaching, hiding or moving a node never
  // ends it.
  std::map<int, UINodePtr> nodes_;
  std::vector<UINodePtr> rootChildren_;
  std::map<int, std::weak_ptr<TextNode>> texts_;
  int nextId_ = 1;
  std::optional<int> pointerIndex_;
  UINodePtr pressed_;
  std::shared_ptr<ComboBoxSelector> selector_;
  FontSizes fontSizes_;
  std::unique_ptr<Listeners> listeners_;
  bool warnedFitScreen_ = false;
  bool warnedPointerDown_ = false;
  bool warnedPointerUp_ = false;
};

class UIKit {
 public:
  static constexpr std::string_view kName = "uikit";

  // Builds the shared instance. Loaded with the platform's privilege, the kit reads the
  // clipboard with it in every world; without, only once the system instance was asked for.
  explicit UIKit(World& world);
  UIKit(World& world, const SystemAccess& access);
  ~UIKit();
  UIKit(const UIKit&) = delete;
  UIKit& operator=(const UIKit&) = delete;

  UIKitInstance& sharedUI() { return *shared_; }
  // The system instance, built on the first call; raises "can't access system UI" unless
  // access is the platform's privileged interface.
  UIKitInstance& systemUI(const SystemAccess& access);
  // The focused text input of either instance, or null.
  std::shared_ptr<TextInputNode> focused() const { return state_->focused; }

 private:
  World& world_;
  std::shared_ptr<uikit::Shared> state_;
  std::shared_ptr<UIKitInstance> shared_;
  std::shared_ptr<UIKitInstance> system_;
};

}  // namespace oblar
