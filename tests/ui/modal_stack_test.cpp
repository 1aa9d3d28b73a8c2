/*
 * Tests the content stack of a modal without any drawing: fake nodes and a window subclass write
 * each request they get into one log. A test performs an operation, takes the log and compares it,
 * so the order of callbacks, removals and layout passes is checked along with their presence.
 * Opening a window schedules a pass, which runs once the world's clock has advanced 0.02 s; later
 * operations either lay out at once or join a pass that is already waiting.
 */
#include "ui/modal_stack.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/world_fixture.hpp"
#include "ui/modal_content.hpp"

namespace oblar {
namespace {

using Log = std::vector<std::string>;

// Stands in for a drawn node. Removal is logged on every call, so a node destroyed twice would
// show up as a second entry.
struct FakeNode {
  std::string name;
  Log* log;
  bool removed = false;
  std::function<void(FakeNode&)> contentDidResize;

  bool isRemoved() const { return removed; }
  void remove() {
    removed = true;
    log->push_back("remove " + name);
  }
  void resized() {
    // The callback is copied before the call, so it can replace or clear contentDidResize while it
    // is running.
    auto fn = contentDidResize;
    if (fn) fn(*this);
  }
};
using FakeNodePtr = std::shared_ptr<FakeNode>;

// Declared ahead because the two types refer to each other: the content type takes the window as a
// parameter, and the window derives from a template over the content.
class TestWindow;
using Content = BasicModalContent<FakeNode, TestWindow>;
using ContentPtr = std::shared_ptr<Content>;

// Logs what the drawing side is asked to do.
class TestWindow : public BasicModal<Content>, public std::enable_shared_from_this<TestWindow> {
 public:
  TestWindow(Timers& timers, Log& log) : BasicModal(timers), log_(log) {}
  static std::shared_ptr<TestWindow> create(Timers& timers, Log& log, const ContentPtr& content) {
    // open has to wait until the shared_ptr exists. link relies on weak_from_this, which would be
    // empty if used from the constructor.
    auto w = std::make_shared<TestWindow>(timers, log);
    w->open(content);
    return w;
  }
  using BasicModal::parentDidResize;

 protected:
  void detachShown() override { log_.push_back("detach shown"); }
  void forgetShownNode() override { log_.push_back("forget node"); }
  // The content gets a weak reference, so it does not keep its window alive.
  void link(Content& content) override { content.modal_ = weak_from_this(); }
  void layoutPass() override {
    // The flag tells a pass that rebuilds the content from one that merely repositions it.
    // Clearing it here lets the following pass log a plain "layout" unless a rebuild is requested
    // again.
    log_.push_back(shouldRefreshContent ? "layout rebuild" : "layout");
    shouldRefreshContent = false;
  }
  void detachWindow() override { log_.push_back("detach window"); }
  void windowDidClose() override { log_.push_back("didClose"); }
  void removeWindow() override { log_.push_back("remove window"); }

 private:
  Log& log_;
};

// The nodes and lifecycle callbacks point back into this fixture's log, so contents and windows
// must not outlive it.
struct ModalStackTest : ::testing::Test {
  testing::WorldFixture fx;
  Log log;

  FakeNodePtr node(const std::string& name) {
    return std::make_shared<FakeNode>(FakeNode{name, &log, false, {}});
  }
  // A content named `name` with a node of that name, logging its lifecycle callbacks.
  ContentPtr content(const std::string& name) {
    auto c = std::make_shared<Content>();
    c->node = node(name);
    c->didBecomeActive = [this, name](Content&) { log.push_back(name + " active"); };
    c->willResignActive = [this, name](Content&) { log.push_back(name + " resigns"); };
    return c;
  }
  void settle() { fx.world.step(0.02); }
  // Hands over the entries and leaves the log empty, so each expectation covers just what happened
  // since the previous take.
  Log take() { return std::exchange(log, {}); }
};

TEST_F(ModalStackTest, LifecycleOverPushPopReplaceAndClose) {
  auto a = content("A");
  auto w = TestWindow::create(fx.world.timers(), log, a);
  EXPECT_EQ(take(), (Log{"A active"}));
  settle();
  EXPECT_EQ(take(), (Log{"layout rebuild"}));

  auto b = content("B");
  // With no pass waiting, push lays out immediately, and B becomes active after that.
  w->push(b);
  EXPECT_EQ(take(), (Log{"detach shown", "A resigns", "layout rebuild", "B active"}));

  // While a pass is pending, the new content becomes active before it is laid out.
  w->parentDidResize();
  auto c = content("C");
  b->push(c);
  EXPECT_EQ(take(), (Log{"detach shown", "B resigns", "C active"}));
  settle();
  EXPECT_EQ(take(), (Log{"layout rebuild"}));

  c->pop();
  EXPECT_EQ(take(),
            (Log{"detach shown", "C resigns", "remove C", "forget node", "layout rebuild", "B active"}));
  EXPECT_TRUE(c->node == nullptr);

  auto d = content("D");
  // B is replaced in its own position, so A stays below and is neither activated nor laid out in
  // between.
  b->pushAndRemoveSelf(d);
  EXPECT_EQ(take(), (Log{"detach shown", "B resigns", "remove B", "layout rebuild", "D active"}));
  EXPECT_EQ(w->contentStack(), (std::vector<ContentPtr>{a, d}));

  // Only the top content resigns; every content is cleaned up after didClose.
  w->close();
  EXPECT_EQ(take(), (Log{"D resigns", "detach window", "didClose", "remove A", "remove D", "remove window"}));
  EXPECT_TRUE(w->contentStack().empty());
  EXPECT_FALSE(a->getModalIfContentIsActive());
  EXPECT_FALSE(d->getModalIfContentIsActive());

  // A closed window ignores everything.
  auto e = content("E");
  w->push(e);
  w->pop();
  w->refresh();
  w->refreshContent(true);
  w->parentDidResize();
  w->close();
  settle();
  EXPECT_EQ(take(), Log{});
  // The null check comes before the closed check, so this throws where a real content would be
  // ignored.
  EXPECT_THROW(w->push(nullptr), ScriptError);
}

TEST_F(ModalStackTest, RequestsMergeIntoTheScheduledPass) {
  auto w = TestWindow::create(fx.world.timers(), log, content("A"));
  take();
  // The pass scheduled by opening is still waiting, so these four requests join it. Nothing
  // happens at 0.01 s and a single rebuild follows at 0.02 s.
  w->refresh();
  w->refreshContent();
  w->refreshContent(true);
  w->parentDidResize();
  EXPECT_TRUE(w->hasPendingLayout());
  fx.world.step(0.01);
  EXPECT_EQ(take(), Log{});
  fx.world.step(0.01);
  EXPECT_EQ(take(), (Log{"layout rebuild"}));
  EXPECT_FALSE(w->hasPendingLayout());
  settle();
  EXPECT_EQ(take(), Log{});

  // Without a pending pass, a plain request lays out at once; a resize lays out later and
  // does not rebuild.
  w->refresh();
  EXPECT_EQ(take(), (Log{"layout rebuild"}));
  w->parentDidResize();
  w->parentDidResize();
  EXPECT_EQ(take(), Log{});
  settle();
  EXPECT_EQ(take(), (Log{"layout"}));
  // Passing true defers the rebuild, and the refresh after it joins that pass instead of running
  // one of its own.
  w->refreshContent(true);
  w->refresh();
  settle();
  EXPECT_EQ(take(), (Log{"layout rebuild"}));
}

TEST_F(ModalStackTest, APendingPassOfAGoneWindowDoesNothing) {
  auto w = TestWindow::create(fx.world.timers(), log, content("A"));
  // The scheduled pass must not keep the window alive or touch it afterwards. take then discards
  // whatever the destruction logged.
  w.reset();
  take();
  settle();
  EXPECT_EQ(take(), Log{});
}

TEST_F(ModalStackTest, PopBelowTheTopAndOutOfRange) {
  auto a = content("A");
  auto w = TestWindow::create(fx.world.timers(), log, a);
  settle();
  take();
  // The last remaining content can't be popped, either as the top or by its number.
  w->pop();
  w->pop(1);
  EXPECT_EQ(take(), Log{});
  auto b = content("B"), c = content("C");
  w->push(b);
  w->push(c);
  take();
  // Positions count from 1 at the bottom, so with three contents 4 and 5 lie past the top, and 0
  // and -1 are below the range.
  for (std::ptrdiff_t n : {5, 4, 0, -1}) w->pop(n);
  EXPECT_EQ(take(), Log{});
  // Silent: no callback, no layout.
  w->pop(1);
  EXPECT_EQ(take(), (Log{"remove A"}));
  EXPECT_EQ(w->contentStack(), (std::vector<ContentPtr>{b, c}));
  // At the top, pop(n) is pop().
  w->pop(2);
  EXPECT_EQ(take(),
            (Log{"detach shown", "C resigns", "remove C", "forget node", "layout rebuild", "B active"}));
}

TEST_F(ModalStackTest, CoveredAndFreeContents) {
  auto a = content("A"), b = content("B");
  auto w = TestWindow::create(fx.world.timers(), log, a);
  settle();
  w->push(b);
  take();
  EXPECT_FALSE(a->getModalIfContentIsActive());
  EXPECT_EQ(b->getModalIfContentIsActive(), w);
  auto x = content("X"), y = content("Y");
  // A is covered by B, so its requests are dropped: pushing from it does not add X, and popping
  // from it does not remove B.
  a->push(x);
  a->pop();
  a->refreshModal();
  EXPECT_EQ(take(), Log{});
  EXPECT_EQ(w->contentStack().size(), 2u);

  try {
    // Unlike push, replacing oneself is an error when the caller can't do it, and the message
    // separates a covered content from one that is in no window. The stack is unchanged after each
    // failure.
    a->pushAndRemoveSelf(y);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "pushAndRemoveSelf: caller is not active content");
  }
  auto z = content("Z");
  try {
    z->pushAndRemoveSelf(y);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "pushAndRemoveSelf: can't get modal");
  }
  try {
    w->push(nullptr);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "can't push nil content");
  }
  EXPECT_THROW(b->pushAndRemoveSelf(nullptr), ScriptError);
  EXPECT_EQ(w->contentStack(), (std::vector<ContentPtr>{a, b}));
  EXPECT_EQ(take(), Log{});

  b->refreshModal();
  EXPECT_EQ(take(), (Log{"layout rebuild"}));
}

TEST_F(ModalStackTest, BarSlotWrites) {
  auto a = content("A");
  auto w = TestWindow::create(fx.world.timers(), log, a);
  settle();
  take();
  auto x = node("x"), y = node("y"), z = node("z");
  a->setBottomRight({x, y});
  EXPECT_EQ(take(), (Log{"layout rebuild"}));
  // The same list again keeps its elements; only those left out are destroyed.
  a->setBottomRight({x, y});
  EXPECT_EQ(take(), (Log{"layout rebuild"}));
  // The new list is compared with the old one: y is kept, x is removed, and the null entry is
  // skipped.
  a->setBottomRight({y, z, nullptr});
  EXPECT_EQ(take(), (Log{"remove x", "layout rebuild"}));
  a->setBottomRight({});
  EXPECT_EQ(take(), (Log{"remove y", "remove z", "layout rebuild"}));
  EXPECT_TRUE(a->bottomRight().empty());

  // Size changes of an element lay out within 0.02 s, only while the content is on top.
  auto label = node("label");
  a->setTopCenter({label});
  take();
  // Two size changes before the pass produce a single rebuild.
  label->resized();
  label->resized();
  EXPECT_EQ(take(), Log{});
  settle();
  EXPECT_EQ(take(), (Log{"layout rebuild"}));
  w->push(content("B"));
  take();
  label->resized();
  // The slot of a covered content can still be written, but the window doesn't lay out for it.
  a->setTopLeft({node("t")});
  settle();
  EXPECT_EQ(take(), Log{});

  // Cleanup destroys the node and every element, and leaves the slots empty.
  w->pop();
  EXPECT_EQ(take(),
            (Log{"detach shown", "B resigns", "remove B", "forget node", "layout rebuild", "A active"}));
  auto free = content("F");
  free->setTopLeft({node("f1")});
  free->setBottomCenter({node("f2"), nullptr});
  free->title = "Title";
  free->icon = "🔎";
  free->tabs.push_back({"Tab", std::nullopt, nullptr, true});
  free->idealReducedContentSize = [](FakeNode&, double, double) { return std::nullopt; };
  EXPECT_EQ(take(), Log{});
  // The bar elements go first and the node last. Title, icon, tabs and the ideal-size callback are
  // reset, while the close button setting and the lifecycle callbacks survive.
  free->cleanup();
  EXPECT_EQ(take(), (Log{"remove f1", "remove f2", "remove F"}));
  EXPECT_TRUE(free->topLeft().empty() && free->bottomCenter().empty() && free->tabs.empty());
  EXPECT_FALSE(free->title || free->icon || free->idealReducedContentSize || free->node);
  EXPECT_TRUE(free->closeButton && free->isModalContent && free->didBecomeActive);
  // A second cleanup and the destructor after it find nothing left to remove.
  free->cleanup();
  free.reset();
  EXPECT_EQ(take(), Log{});
}

TEST_F(ModalStackTest, ADroppedContentCleansUp) {
  // The content was never in a window, so dropping its last reference is what triggers the
  // cleanup, in the same order as an explicit call.
  auto c = content("C");
  c->setBottomLeft({node("b")});
  c.reset();
  EXPECT_EQ(take(), (Log{"remove b", "remove C"}));
}

}  // namespace
}  // namespace oblar
