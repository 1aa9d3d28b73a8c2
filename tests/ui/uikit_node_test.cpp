/*
 * Exercises UI nodes in a world that the fixture steps: where a node sits in the tree, how size,
 * text and screen changes spread to its neighbours through callbacks, and how long a node lives.
 * Two links are told apart throughout, the node's own parent and the attachment of its scene
 * object, because a node can have one without the other. Where order matters, callbacks append
 * their names to a shared log, which is cleared after setup and then compared whole.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/ui_fixture.hpp"

namespace oblar {
namespace {

using testing::UIFixture;

struct UIKitNodeTest : ::testing::Test {
  UIFixture fx;
  std::vector<std::string> log;

  // A plain node whose size the owner keeps, logging every callback under its name.
  UINodePtr sized(const std::string& name) {
    auto node = fx.ui.createNode();
    // The width lives on the heap because both hooks outlive this call and must see the same
    // value.
    auto width = std::make_shared<double>(0);
    node->_width = [width](const UINode&) { return *width; };
    node->_setWidth = [this, width, name](UINode&, std::optional<double> v) {
      *width = v.value_or(0);
      log.push_back(name + ".setWidth");
    };
    node->parentDidResize = [this, name](UINode&) { log.push_back(name + ".parentDidResize"); };
    node->contentDidResize = [this, name](UINode&) { log.push_back(name + ".contentDidResize"); };
    return node;
  }
};

// Z depends on how many siblings are already there: -0.2 for the first, -0.3 for the second,
// counted afresh under each parent. The two children are created at the root and get their final Z
// on moving under a.
TEST_F(UIKitNodeTest, SiblingsLayerTowardsTheCameraAndPositionWritesKeepZ) {
  auto a = fx.ui.createNode();
  auto b = fx.ui.createNode();
  auto child = fx.ui.createNode();
  child->setParent(a);
  auto second = fx.ui.createNode();
  second->setParent(a);
  struct Case {
    const char* name;
    UINodePtr node;
    double z;
  } cases[] = {{"first at the root", a, -0.2},
               {"second at the root", b, -0.3},
               {"first child", child, -0.2},
               {"second child", second, -0.3}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.node->pos().z, c.z) << c.name;

  const double z = b->pos().z;
  b->setPos(10, 20);
  EXPECT_EQ(b->pos(), Vec3(10, 20, z));
  // The Z of a Vec3 is dropped, so moving a node can't disturb its layer; setZ is the way to
  // change it.
  b->setPos(Vec3(1, 2, 3));
  EXPECT_EQ(b->pos(), Vec3(1, 2, z));
  b->setZ(-5);
  EXPECT_EQ(b->pos(), Vec3(1, 2, -5));

  // Z values are not renumbered: after a removal a new sibling shares a remaining one's Z.
  child->remove();
  auto third = fx.ui.createNode();
  third->setParent(a);
  EXPECT_DOUBLE_EQ(third->pos().z, second->pos().z);
}

// A width change runs the node's own setter, then its children's parentDidResize in the order they
// were attached, and last the parent's contentDidResize.
TEST_F(UIKitNodeTest, SizeCascadeCallsChildrenThenTheParentsContent) {
  auto parent = sized("parent");
  auto node = sized("node");
  auto c1 = sized("c1");
  auto c2 = sized("c2");
  node->setParent(parent);
  c1->setParent(node);
  c2->setParent(node);
  log.clear();

  node->setWidth(100);
  EXPECT_EQ(log, (std::vector<std::string>{"node.setWidth", "c1.parentDidResize", "c2.parentDidResize",
                                           "parent.contentDidResize"}));
  log.clear();
  node->setWidth(100);  // unchanged
  auto bare = fx.ui.createNode();
  bare->setParent(node);
  log.clear();
  // Without a setter nothing is stored and the cascade doesn't start, so node hears nothing about
  // its child.
  bare->setWidth(50);  // no setter
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(bare->Width(), 0);

  node->setSize(20);
  EXPECT_EQ(node->Width(), 20);
  EXPECT_EQ(log.front(), "node.setWidth");
}

// Of the four calls just the moves to a and to b count: the second changes nothing, and the third
// leaves the node without a parent to follow.
TEST_F(UIKitNodeTest, SetParentCallsParentDidResizeOnlyOnARealMove) {
  auto a = sized("a");
  auto b = sized("b");
  auto node = sized("node");
  log.clear();
  node->setParent(a);
  node->setParent(a);  // the same parent again
  node->setParent(nullptr);
  EXPECT_FALSE(node->hasParent());
  node->setParent(b);
  EXPECT_EQ(log, (std::vector<std::string>{"node.parentDidResize", "node.parentDidResize"}));
  EXPECT_EQ(node->parent(), b);
  EXPECT_EQ(b->children().size(), 1u);
  EXPECT_TRUE(a->children().empty());

  // A node can't go under its own subtree.
  b->setParent(node);
  EXPECT_EQ(node->parent(), b);
  EXPECT_EQ(b->parent(), nullptr);
}

// Without hooks a node keeps the text itself. With them the write must land before
// contentDidResize runs, so that the callback can measure the new text.
TEST_F(UIKitNodeTest, TextWritesGoThroughTheHookThenTheContentCallback) {
  auto plain = fx.ui.createNode();
  plain->setText("kept");
  EXPECT_EQ(plain->Text(), "kept");

  auto node = sized("node");
  std::string stored;
  node->_text = [&stored](const UINode&) { return stored; };
  node->_setText = [this, &stored](UINode&, const std::string& t) {
    stored = t;
    log.push_back("setText");
  };
  log.clear();
  node->setText("hello");
  EXPECT_EQ(node->Text(), "hello");
  EXPECT_EQ(log, (std::vector<std::string>{"setText", "node.contentDidResize"}));
}

// Removal walks the tree depth first, each parent before its children. Every onRemove runs while
// its node still has its object, which the names without "(emptied)" prove, and afterwards the
// node is left without object, parent, children, press handler or content.
TEST_F(UIKitNodeTest, RemoveEmptiesTheSubtreeCallingEachOnRemoveFirst) {
  auto root = fx.ui.createNode();
  auto a = fx.ui.createNode();
  auto a1 = fx.ui.createNode();
  auto a2 = fx.ui.createFrame();
  auto b = fx.ui.createText("b");
  a->setParent(root);
  a1->setParent(a);
  a2->setParent(a);
  b->setParent(root);
  for (auto [node, name] :
       {std::pair{root, "root"}, {a, "a"}, {a1, "a1"}, {UINodePtr(a2), "a2"}, {UINodePtr(b), "b"}}) {
    node->onRemove = [this, name = std::string(name)](UINode& self) {
      log.push_back(name + (self.object() ? "" : " (emptied)"));
    };
  }
  a2->setOnPress([] {});
  std::weak_ptr<UINode> weak = a1;
  std::string late;
  // The timer holds the node weakly. A removed node can still be locked while someone keeps a
  // handle, so both the lock and isRemoved have to be checked.
  fx.world.timers().after(0.5, [weak, &late] {
    auto node = weak.lock();
    late = node && !node->isRemoved() ? "touched" : "dropped";
  });

  root->remove();
  EXPECT_EQ(log, (std::vector<std::string>{"root", "a", "a1", "a2", "b"}));
  for (const UINodePtr& n : {root, a, a1, UINodePtr(a2), UINodePtr(b)}) {
    EXPECT_TRUE(n->isRemoved());
    EXPECT_EQ(n->object(), nullptr);
    EXPECT_EQ(n->parent(), nullptr);
    EXPECT_TRUE(n->children().empty());
    EXPECT_FALSE(n->hasOnPress());
    EXPECT_EQ(n->Width(), 0);
    EXPECT_EQ(n->Text(), "");
    EXPECT_FALSE(n->Color());
  }
  EXPECT_EQ(a2->background(), nullptr);
  EXPECT_EQ(b->label(), nullptr);
  root->remove();  // once only
  EXPECT_EQ(log.size(), 5u);

  a1.reset();
  fx.run(1);
  EXPECT_EQ(late, "dropped");
  EXPECT_TRUE(weak.expired());
}

// Hiding detaches the scene object but keeps the node's parent, which is how showing it again
// knows where to attach. toggle with an argument sets that state instead of flipping it.
TEST_F(UIKitNodeTest, ShowHideAndToggleKeepTheParent) {
  auto parent = fx.ui.createNode();
  auto node = fx.ui.createNode();
  node->setParent(parent);
  node->hide();
  EXPECT_FALSE(node->isVisible());
  EXPECT_FALSE(node->hasParent());
  EXPECT_EQ(node->parent(), parent);
  node->toggle();
  EXPECT_TRUE(node->isVisible());
  EXPECT_EQ(node->object()->parent(), parent->object());
  node->toggle(false);
  EXPECT_FALSE(node->isVisible());
  node->toggle(true);
  EXPECT_TRUE(node->isVisible());
  // A hidden object that stays attached.
  node->object()->setHidden(true);
  EXPECT_FALSE(node->isVisible());
  EXPECT_TRUE(node->hasParent());
}

TEST_F(UIKitNodeTest, ScreenResizeLaysOutTheRootNodesOnly) {
  auto atRoot = fx.ui.createNode();
  auto detached = fx.ui.createNode();
  int calls = 0, detachedCalls = 0;
  atRoot->parentDidResize = [&](UINode&) { ++calls; };
  detached->setParent(nullptr);
  detached->show();  // hangs under the root, but not through setParent
  detached->parentDidResize = [&](UINode&) { ++detachedCalls; };
  EXPECT_TRUE(detached->hasParent());

  fx.world.screen().setSize(800, 600);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(detachedCalls, 0);
  // The root lies half the screen size to the left of and below the scene's origin: 800 / 2 and
  // 600 / 2.
  EXPECT_EQ(fx.rootOf(*atRoot)->localPosition(), Vec3(-400, -300, uikit::UI_FAR));
}

// A text remembers its size class, and a screen change looks the class up again. "huge" is no
// known class, so that label stays at 16 both times.
TEST_F(UIKitNodeTest, FontSizesAreAppliedAgainByClassAfterAScreenChange) {
  auto parent = sized("parent");
  auto normal = fx.ui.createText("a");
  auto big = fx.ui.createText("a", std::nullopt, "big");
  auto small = fx.ui.createText("a", std::nullopt, "small");
  auto other = fx.ui.createText("a", std::nullopt, "huge");
  small->setParent(parent);
  EXPECT_EQ(normal->label()->fontSize(), 16);
  EXPECT_EQ(big->label()->fontSize(), 24);
  EXPECT_EQ(small->label()->fontSize(), 12);
  EXPECT_EQ(other->label()->fontSize(), 16);  // the platform's initial size
  log.clear();

  fx.world.text().fontSizes = FontSizes{18, 30, 10};
  fx.world.screen().setSize(1001, 500);
  EXPECT_EQ(normal->label()->fontSize(), 18);
  EXPECT_EQ(big->label()->fontSize(), 30);
  EXPECT_EQ(small->label()->fontSize(), 10);
  EXPECT_EQ(other->label()->fontSize(), 16);
  // The text is resized first and tells its parent, and then the root nodes are laid out; a layout
  // run earlier would work with the old text size.
  EXPECT_EQ(log, (std::vector<std::string>{"parent.contentDidResize", "parent.parentDidResize"}));

  log.clear();
  fx.world.screen().setSize(1002, 500);  // sizes unchanged: no text is touched
  EXPECT_EQ(log, (std::vector<std::string>{"parent.parentDidResize"}));
}

// The test lets go of its own handle after each way of leaving, and the node must still exist, so
// the kit has to hold nodes that aren't attached anywhere. Removing the node is what ends that
// hold.
TEST_F(UIKitNodeTest, ANodeLivesUntilRemovedHoweverItLeaves) {
  struct Case {
    const char* name;
    std::function<void(UIFixture&, const UINodePtr&)> leave;
  } cases[] = {
      {"detached", [](UIFixture&, const UINodePtr& n) { n->setParent(nullptr); }},
      {"hidden", [](UIFixture&, const UINodePtr& n) { n->hide(); }},
      {"under a parent that is detached",
       [](UIFixture& f, const UINodePtr& n) {
         auto parent = f.ui.createNode();
         n->setParent(parent);
         parent->setParent(nullptr);
       }},
      {"moved to the other instance and detached there",
       [](UIFixture& f, const UINodePtr& n) {
         auto other = f.systemUI().createNode();
         n->setParent(other);
         other->setParent(nullptr);
       }},
  };
  for (const auto& c : cases) {
    UIFixture f;
    auto text = f.ui.createText("abc");
    std::weak_ptr<UINode> weak = text;
    c.leave(f, text);
    text.reset();
    ASSERT_FALSE(weak.expired()) << c.name;
    // Removing the node ends it, and a later font change touches it no more.
    auto label = std::static_pointer_cast<TextNode>(weak.lock())->label();
    // The locked handle is a temporary that ends with this statement, so weak can expire right
    // away. The label is held separately and must stay at its old size, 16, through the font
    // change.
    weak.lock()->remove();
    EXPECT_TRUE(weak.expired()) << c.name;
    f.world.text().fontSizes = FontSizes{18, 30, 10};
    f.world.screen().setSize(1001, 500);
    EXPECT_EQ(label->fontSize(), 16) << c.name;
  }
}

TEST_F(UIKitNodeTest, TextNodesMeasureTheirLabel) {
  auto text = fx.ui.createText("abcde");
  EXPECT_EQ(text->Text(), "abcde");
  EXPECT_EQ(text->Color(), RgbaColor(0, 0, 0, 255));
  EXPECT_EQ(text->size(), Vec2(40, 20));
  text->setWidth(100);  // no setter: ignored
  EXPECT_EQ(text->Width(), 40);
  // The size includes the object's scale: 40 * 2 = 80 and 20 * 3 = 60.
  text->object()->setLocalScale({2, 3, 1});
  EXPECT_EQ(text->size(), Vec2(80, 60));
  text->setColor(RgbaColor(1, 2, 3));
  EXPECT_EQ(text->label()->color(), RgbaColor(1, 2, 3));
  EXPECT_EQ(text->label()->anchor(), Vec2(0, 0));
  EXPECT_EQ(text->label()->backgroundColor(), RgbaColor::transparent());
  EXPECT_TRUE(text->label()->isUnlit());
}

// A frame can be hit while it has a press or a release handler. Setting the first one turns its
// background into a trigger, and clearing the last one disables it again, so that taps go through.
TEST_F(UIKitNodeTest, FramesTakePressesOnlyWithAPressOrReleaseHandler) {
  auto frame = fx.ui.createFrame();
  EXPECT_EQ(frame->Color(), RgbaColor::transparent());
  EXPECT_EQ(frame->size(), Vec2(1, 1));
  EXPECT_EQ(frame->pos().x, 0);
  EXPECT_EQ(frame->object()->parent(), fx.rootOf(*frame));
  EXPECT_EQ(frame->background()->physicsKind(), PhysicsKind::Disabled);

  frame->setSize(Vec2(100, 100));
  frame->setOnPress([] {});
  frame->setOnRelease([] {});
  EXPECT_EQ(frame->background()->physicsKind(), PhysicsKind::Trigger);
  EXPECT_EQ(frame->background()->collisionBox(), AxisBox({0, 0, 0}, {100, 100, 0.1}));
  frame->setOnPress(nullptr);
  EXPECT_TRUE(fx.tap(50, 50));  // the release handler keeps it hittable
  frame->setOnRelease(nullptr);
  EXPECT_FALSE(fx.tap(50, 50));
  EXPECT_EQ(frame->background()->physicsKind(), PhysicsKind::Disabled);

  frame->setColor(RgbaColor(10, 20, 30));
  EXPECT_EQ(frame->Color(), RgbaColor(10, 20, 30));
  frame->setIsMask(true);
  EXPECT_TRUE(frame->background()->isMask());

  auto image = fx.ui.createFrame(RgbaColor(1, 1, 1), FrameConfig{ByteData{1, 2, 3}});
  EXPECT_EQ(fx.world.console().last(), "image taken into account");
  EXPECT_TRUE(image->background()->isDoubleSided());
  // An image resets the colour to white, replacing the one set above, and makes the background
  // double-sided.
  frame->setImage(ByteData{4});
  EXPECT_EQ(frame->Color(), RgbaColor::white());
  EXPECT_TRUE(frame->background()->isDoubleSided());
}

TEST_F(UIKitNodeTest, ObjectWritesThroughTheNode) {
  auto frame = fx.ui.createFrame();
  auto text = fx.ui.createText("a");
  auto plain = fx.ui.createNode();
  frame->setPivot({0.5, 0.5});
  text->setPivot({0, 1});
  plain->setPivot({1, 1});  // nothing to anchor: ignored
  EXPECT_EQ(frame->background()->anchor(), Vec2(0.5, 0.5));
  EXPECT_EQ(text->label()->anchor(), Vec2(0, 1));
  frame->setIsHidden(true);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_TRUE(frame->hasParent());
  frame->setRotation({0, 1, 0});
  EXPECT_EQ(frame->rotation().y, 1);

  int presses = 0;
  frame->setIsHidden(false);
  frame->setSize(Vec2(10, 10));
  // The old names still set the handlers, each with a warning, even when the handler is null.
  frame->setOnPressPrecise([&] { ++presses; });
  frame->setOnReleasePrecise(nullptr);
  fx.tap(5, 5);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(fx.lines(), (std::vector<std::string>{"⚠️ onPressPrecise is deprecated, use onPress",
                                                  "⚠️ onReleasePrecise is deprecated, use onRelease"}));
}

// Each instance remembers which names it has warned about, so the second fitScreen and pointerUp
// are silent, while the system instance warns about fitScreen afresh.
TEST_F(UIKitNodeTest, DeprecatedOperationsWarnOncePerInstance) {
  fx.ui.fitScreen();
  fx.ui.fitScreen();
  fx.ui.pointerDown();
  fx.ui.pointerUp();
  fx.ui.pointerUp();
  fx.systemUI().fitScreen();
  EXPECT_EQ(fx.lines(), (std::vector<std::string>{
                            "⚠️ uikit.fitScreen is deprecated, no need to call it anymore!",
                            "⚠️ uikit.pointerDown is deprecated, no need to call it anymore!",
                            "⚠️ uikit.pointerUp is deprecated, no need to call it anymore!",
                            "⚠️ uikit.fitScreen is deprecated, no need to call it anymore!",
                        }));
}

}  // namespace
}  // namespace oblar
