/*
 * Puts contents into modal windows inside the fixture's UI world and checks what reaches the
 * owner, the contents and the node tree. The window's callbacks and the contents' hooks write
 * short words into one shared log; a test acts, steps the clock where a pass is delayed, then
 * compares the log and empties it. Since the log keeps call order, an expectation fixes the
 * sequence of resigning, removing, placing and activating as well as their number. Other tests
 * read sizes, positions, parents and colours after a pass, or check what keeps a window alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/popup_fixture.hpp"

namespace oblar {
namespace {

using Log = std::vector<std::string>;

using testing::onScreen;

// Member order matters: modal and theme are references obtained from fx.world, so fx has to be
// built before them and outlive them.
struct ModalWindowTest : ::testing::Test {
  // Before the world, which removes the nodes left when it goes.
  Log log;
  testing::UIFixture fx;
  ModalModule& modal = fx.world.require<ModalModule>();
  const Theme& theme = *fx.world.require<UITheme>().current;
  // Windows read these through the callbacks given in open(), so a test may change them while a
  // window is open and the next pass uses the new value, as TabRow does when it goes from 200 to
  // 400.
  double maxW = 400, maxH = 300;

  // A content with a frame node named `name`, logging its lifecycle and its node's removal.
  ModalContentPtr content(const std::string& name) {
    auto c = modal.createContent();
    c->node = frame(name);
    // The hooks copy the name but share the fixture's log, so the entries of several contents
    // interleave in the order in which they happened.
    c->didBecomeActive = [this, name](ModalContent&) { log.push_back(name + " active"); };
    c->willResignActive = [this, name](ModalContent&) { log.push_back(name + " resigns"); };
    return c;
  }
  std::shared_ptr<FrameNode> frame(const std::string& name, Vec2 size = {}) {
    auto f = fx.ui.createFrame(RgbaColor(10, 20, 30));
    f->setSize(size);
    // Logs the removal of the node, not its detaching: a content covered by a push loses its
    // parent and leaves no "remove" entry.
    f->onRemove = [this, name](UINode&) { log.push_back("remove " + name); };
    return f;
  }
  // A window placed at (100, 50), logging each placement.
  std::shared_ptr<Modal> open(const ModalContentPtr& c) {
    // The size callbacks return the fields as they are when called, not as they were at creation.
    // One "position" in the log stands for one placement, which is how the tests count passes.
    auto w = modal.create(
        c, [this] { return maxW; }, [this] { return maxH; },
        [this](Modal& m, bool) {
          log.push_back("position");
          m.node()->setPos(100, 50);
        });
    // Heard when the window is closed; removing the window's node directly does not log it, as
    // ARemovedWindowNodeLetsTheWindowGo expects.
    w->didClose = [this](Modal&) { log.push_back("didClose"); };
    return w;
  }
  // A scheduled pass comes 0.02 s after its request, so one call runs the pass that is due. A
  // request made inside that pass is still waiting afterwards and needs a second call.
  void settle() { fx.world.step(0.02); }
  // Hands out the log and leaves it empty, so an expectation sees what happened since the previous
  // take() and nothing older.
  Log take() { return std::exchange(log, {}); }
};

TEST_F(ModalWindowTest, LifecycleThroughTheWindow) {
  auto a = content("A");
  auto w = open(a);
  // Activation happens inside create, ahead of any layout. Until the first pass the window is
  // parked at y = -10000 and the content has no parent, so a half-built window is not seen.
  EXPECT_EQ(take(), (Log{"A active"}));
  EXPECT_EQ(w->node()->pos().y, -10000);
  EXPECT_FALSE(a->node->hasParent());
  settle();
  EXPECT_EQ(take(), (Log{"position"}));
  EXPECT_EQ(a->node->parent(), w->background());
  EXPECT_FALSE(w->backButton());

  auto b = content("B");
  // Once the first pass has run, a push lays out at once, without settle(). A is detached but not
  // removed, because it stays on the stack for the way back.
  w->push(b);
  EXPECT_EQ(take(), (Log{"A resigns", "position", "B active"}));
  EXPECT_FALSE(a->node->hasParent());
  EXPECT_EQ(b->node->parent(), w->background());
  ASSERT_TRUE(w->backButton());
  EXPECT_EQ(w->shown().topLeft.front(), w->backButton());

  // The back button pops.
  w->backButton()->release();
  // A popped content is destroyed before the window is placed again, and the content below becomes
  // active last, when it is already attached and laid out.
  EXPECT_EQ(take(), (Log{"B resigns", "remove B", "position", "A active"}));
  EXPECT_FALSE(w->backButton());
  EXPECT_EQ(a->node->parent(), w->background());

  auto c = content("C"), d = content("D");
  w->push(c);
  take();
  // D takes C's place instead of standing on top of it: the stack goes from {A, C} to {A, D}, so
  // there is still something to go back to and the back button stays.
  c->pushAndRemoveSelf(d);
  EXPECT_EQ(take(), (Log{"C resigns", "remove C", "position", "D active"}));
  EXPECT_EQ(w->contentStack(), (std::vector<ModalContentPtr>{a, d}));
  ASSERT_TRUE(w->backButton());

  // A tap on the close button closes: the top resigns, the owner hears, every content goes.
  const Vec2 close = onScreen(*w->closeButton());
  EXPECT_TRUE(fx.tap(close.x + 5, close.y + 5));
  // A has no "A resigns" here, because it already resigned when C was pushed over it. The
  // contents' nodes are removed after the owner has heard of the closing, from the bottom of the
  // stack up.
  EXPECT_EQ(take(), (Log{"D resigns", "didClose", "remove A", "remove D"}));
  EXPECT_TRUE(w->isClosed());
  EXPECT_TRUE(w->node()->isRemoved());
  EXPECT_TRUE(modal.openWindows().empty());

  // A closed window ignores everything.
  auto e = content("E");
  // The empty log at the end shows that E was not activated either, and that no pass was left
  // scheduled.
  w->push(e);
  w->pop();
  w->refresh();
  w->close();
  settle();
  EXPECT_EQ(take(), Log{});
}

TEST_F(ModalWindowTest, RequestsMergeIntoOnePass) {
  auto c = content("A");
  auto w = open(c);
  // Filled right after creation: all of it shows at the first pass, and only then.
  c->title = "Title";
  auto ok = fx.ui.createButton("Okay");
  c->setBottomRight({ok});
  // Three further requests fall into the delay that creation started. They neither build anything
  // early nor add passes of their own.
  w->refresh();
  c->refreshModal();
  w->refreshContent(true);
  take();
  // Half of the delay: nothing may have happened yet. The second half completes the 0.02 s and
  // brings exactly one placement.
  fx.world.step(0.01);
  EXPECT_EQ(take(), Log{});
  EXPECT_FALSE(w->titleText());
  fx.world.step(0.01);
  EXPECT_EQ(take(), (Log{"position"}));
  ASSERT_TRUE(w->titleText());
  EXPECT_EQ(w->titleText()->Text(), "Title");
  EXPECT_EQ(ok->parent(), w->bottomBar());

  // Label changes of a bar element merge into one pass 0.02 s later.
  ok->setText("Fine");
  ok->setText("Longer label");
  EXPECT_EQ(take(), Log{});
  settle();
  EXPECT_EQ(take(), (Log{"position"}));
  // The right edge of the button is one padding away from the bar's edge, measured with the width
  // of the last label, so the pass ran after both changes.
  EXPECT_EQ(ok->pos().x, w->bottomBar()->Width() - ok->Width() - theme.modalBottomBarPadding);

  // The same list again keeps its element.
  c->setBottomRight({ok});
  // Unlike a label change, setting a bar's list after the first pass lays out immediately. The
  // element is in both the old and the new list, so it must not be destroyed with the old one.
  EXPECT_EQ(take(), (Log{"position"}));
  EXPECT_FALSE(ok->isRemoved());
  EXPECT_EQ(ok->parent(), w->bottomBar());

  // A resize of the screen lays out again in a pass of its own, without rebuilding.
  auto title = w->titleText();
  fx.world.screen().setSize(800, 400);
  fx.world.screen().setSize(900, 400);
  EXPECT_EQ(take(), Log{});
  settle();
  EXPECT_EQ(take(), (Log{"position"}));
  // Comparing the pointers proves that the title node was kept: a rebuild would have made a new
  // one.
  EXPECT_EQ(w->titleText(), title);
  // So does a move to another parent.
  auto layer = fx.ui.createNode();
  w->node()->setParent(layer);
  settle();
  EXPECT_EQ(take(), (Log{"position"}));
}

// One row of the layout table. border is the outer size of the window, content and contentPos are
// the size and place of the content's node, topH and bottomH the heights of the bars, and max is
// what the size callbacks answer.
struct LayoutCase {
  const char* name;
  std::function<void(ModalContent&, ModalWindowTest&)> setup;
  Vec2 border, content, contentPos;
  double topH = 0, bottomH = 0;
  Vec2 max = {400, 300};
};

// Sizes in the fixture: the close button is 30 x 34, an icon frame 30 x 34, a title of five
// letters 40 x 20, a tab label 20 high; p = 6, b = 0, tp = bp = 3.
TEST_F(ModalWindowTest, LayoutTable) {
  auto noClose = [](ModalContent& c, ModalWindowTest&) { c.closeButton = false; };
  auto ideal = [](Vec2 answer) {
    return [answer](ModalContent& c, ModalWindowTest&) {
      c.closeButton = false;
      // The closure keeps the node the content had at setup and checks that the window asks about
      // that same node. The node therefore has to be assigned before setup runs.
      c.idealReducedContentSize = [answer, node = c.node](UINode& n, double, double) -> std::optional<Vec2> {
        EXPECT_EQ(&n, node.get());
        return answer;
      };
    };
  };
  // Without bars the content gets the maximum less p on both sides: 400 - 12 = 388 by 300 - 12 =
  // 288. A bar takes its tallest element plus 3 above and below, 34 + 6 = 40, from the height: 288
  // - 40 = 248. An ideal size works the other way round, from content to border: 100 x 50 gives
  // 112 x 62, and 500 x 400 gives 512 x 412 although the maximum is 400 x 300.
  const LayoutCase cases[] = {
      {"bare content", noClose, {400, 300}, {388, 288}, {6, 6}},
      {"close button", [](ModalContent&, ModalWindowTest&) {}, {400, 300}, {388, 248}, {6, 6}, 40},
      {"icon and title",
       [](ModalContent& c, ModalWindowTest&) {
         // The icon frame is as tall as the close button and the title is lower, so the bar stays
         // at 40.
         c.icon = "🔎";
         c.title = "Hello";
       },
       {400, 300},
       {388, 248},
       {6, 6},
       40},
      {"tabs add their band",
       [](ModalContent& c, ModalWindowTest&) {
         // The tab band adds 32, the label's 20 with 6 on both sides: 40 + 32 = 72, which leaves
         // 300 - 72 - 12 = 216 for the content.
         c.tabs = {{"Items", "I", nullptr, false}, {"Worlds", "W", nullptr}};
       },
       {400, 300},
       {388, 216},
       {6, 6},
       72},
      {"ideal size shrinks", ideal({100, 50}), {112, 62}, {100, 50}, {6, 6}},
      {"ideal size grows", ideal({500, 400}), {512, 412}, {500, 400}, {6, 6}},
      {"bottom bar",
       [](ModalContent& c, ModalWindowTest& t) {
         // y counts upwards from the bottom, so the bottom bar lifts the content to 40 + 6 = 46,
         // while a top bar leaves it at 6.
         c.closeButton = false;
         c.setBottomRight({t.fx.ui.createButton("Okay")});
       },
       {400, 300},
       {388, 248},
       {6, 46},
       0,
       40},
      {"a hidden close button still claims its width", noClose, {54, 12}, {42, 0}, {6, 6}, 0, 0, {10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the window's first pass, which is when the callbacks are read. In the last row a
    // maximum of 10 is less than the 12 of padding: the content's height stops at 0 and the border
    // keeps 12.
    maxW = c.max.x;
    maxH = c.max.y;
    // The local name hides the fixture's content() in this loop, so these contents have no
    // lifecycle hooks.
    auto content = modal.createContent();
    content->node = frame("node");
    c.setup(*content, *this);
    auto w = open(content);
    settle();
    EXPECT_EQ(w->Width(), c.border.x);
    EXPECT_EQ(w->Height(), c.border.y);
    EXPECT_EQ(w->background()->size(), c.border);
    EXPECT_EQ(content->node->size(), c.content);
    EXPECT_EQ(Vec2(content->node->pos().x, content->node->pos().y), c.contentPos);
    EXPECT_EQ(w->topBar()->Height(), c.topH);
    // The top bar ends flush with the upper edge: with a border of 300 and a bar of 40 it starts
    // at y = 260.
    EXPECT_EQ(w->topBar()->pos().y, c.border.y - c.topH);
    EXPECT_EQ(w->bottomBar()->Height(), c.bottomH);
    EXPECT_EQ(w->closeButton()->isVisible(), content->closeButton);
    EXPECT_EQ(w->shadow()->size(), Vec2(c.border.x - 12, 6));
    w->close();
  }
}

TEST_F(ModalWindowTest, PartsAndGeneratedElements) {
  auto a = content("A");
  auto w = open(a);
  // The window's size is its border's; writes are ignored.
  w->node()->setSize(Vec2(5, 5));
  EXPECT_EQ(w->node()->size(), w->border()->size());
  EXPECT_NE(w->Width(), 5);
  EXPECT_EQ(w->node()->children(), (std::vector<UINodePtr>{w->border(), w->shadow(), w->background()}));
  // The content is missing from the children because no pass has run yet; the bars exist from
  // creation.
  EXPECT_EQ(w->background()->children(), (std::vector<UINodePtr>{w->topBar(), w->bottomBar()}));
  EXPECT_EQ(w->border()->Color(), RgbaColor(120, 120, 120, 0));
  EXPECT_EQ(w->shadow()->Color(), RgbaColor(0, 0, 0, 20));
  EXPECT_EQ(w->shadow()->pos(), Vec3(6, -6, w->shadow()->pos().z));
  EXPECT_EQ(w->background()->Color(), RgbaColor(0, 0, 0, 204));
  EXPECT_EQ(w->topBar()->Color(), theme.modalTopBarColor);
  EXPECT_EQ(w->bottomBar()->Color(), theme.modalBottomBarColor);
  EXPECT_EQ(w->closeButton()->parent(), w->topBar());
  EXPECT_EQ(w->closeButton()->Text(), "❌");
  settle();

  auto b = content("B");
  b->icon = "🔎";
  b->title = "Hello";
  // At 50 this is taller than the 34 of the buttons, so it sets the height of the top bar and
  // makes the vertical alignment of the others visible.
  auto tall = frame("tall", {20, 50});
  b->setTopLeft({tall});
  auto r1 = frame("r1", {40, 20}), r2 = frame("r2", {30, 20});
  b->setBottomRight({r1, r2});
  w->push(b);
  ASSERT_TRUE(w->backButton() && w->iconFrame() && w->titleText());
  EXPECT_EQ(w->shown().topLeft, (std::vector<UINodePtr>{w->backButton(), w->iconFrame(), tall}));
  EXPECT_EQ(w->backButton()->colors().background, theme.colorNegative);
  EXPECT_EQ(w->titleText()->Color(), theme.textColor);
  EXPECT_EQ(w->iconFrame()->size(), Vec2(30, 34));
  EXPECT_EQ(w->iconFrame()->children().front()->Color(), RgbaColor(255, 255, 255, 254));
  // The tall element is top-aligned; the lower ones centre on the close button.
  const double topH = 50 + 6;
  EXPECT_EQ(w->topBar()->Height(), topH);
  // The close button sits at the right, 400 - 30 - 3 = 367. The left row starts at 3 and goes on
  // by width plus a gap of 6: back button at 3, icon at 39, tall element at 75.
  EXPECT_EQ(w->closeButton()->pos().x, 400 - 30 - 3);
  EXPECT_EQ(w->closeButton()->pos().y, topH - 34 - 3);
  EXPECT_EQ(w->backButton()->pos().x, 3);
  EXPECT_EQ(w->iconFrame()->pos().x, 3 + 30 + 6);
  EXPECT_EQ(tall->pos().x, 39 + 30 + 6);
  EXPECT_EQ(tall->pos().y, 3);
  // 17 is half the close button's height and 10 half the title's, so their centres are level.
  EXPECT_EQ(w->titleText()->pos().y, w->closeButton()->pos().y + 17 - 10);
  // Bottom right: the first element against the right edge, the next to its left.
  EXPECT_EQ(r1->pos().x, 400 - 40 - 3);
  EXPECT_EQ(r2->pos().x, 357 - 30 - 6);

  // A node replaced on the content leaves the window at the next rebuild.
  auto old = b->node;
  b->node = frame("new");
  // The window still holds the earlier node until this refresh, which swaps the two in one
  // immediate pass. The earlier node is checked for losing its parent, not for being removed.
  b->refreshModal();
  EXPECT_FALSE(old->hasParent());
  EXPECT_EQ(b->node->parent(), w->background());

  // Popping back: no back button; a content's elements are destroyed with it.
  w->pop();
  EXPECT_FALSE(w->backButton());
  EXPECT_TRUE(tall->isRemoved() && r1->isRemoved());
}

TEST_F(ModalWindowTest, TabRow) {
  // Narrow enough that three equal tabs cannot hold the longest label, which forces the short
  // texts.
  maxW = 200;
  std::vector<std::string> actions;
  auto c = content("A");
  auto act = [&actions](std::string name) { return [&actions, name](UINode&) { actions.push_back(name); }; };
  c->tabs = {{"Items", "I", act("items")},
             {"Wearables", "W", act("wearables")},
             {"Worlds", std::nullopt, act("worlds")}};
  auto w = open(c);
  settle();
  // A reference, so the checks below see the window's current tabs after a press or tap. After the
  // refresh the test asks for the list again.
  const auto& tabs = w->tabFrames();
  ASSERT_EQ(tabs.size(), 3u);
  // "Wearables" needs 72 + 2p = 84 > (200 - 2 ts) / 3: the selected first tab takes 84 and
  // shows its label, the others share the rest with their short texts ("." without one).
  auto shows = [&](std::size_t i) {
    // The label and the short text swap by parent: whichever is attached to the tab's frame is the
    // one being shown, and the other is detached.
    return tabs[i].text->parent() == tabs[i].frame ? tabs[i].text->Text() : tabs[i].shortText->Text();
  };
  // With ts = 3 an equal share would be (200 - 6) / 3, about 64.7, less than 84. The two idle tabs
  // get (200 - 84 - 6) / 2 = 55 each.
  EXPECT_EQ(tabs[0].frame->Width(), 84);
  EXPECT_EQ(tabs[1].frame->Width(), 55);
  EXPECT_EQ(tabs[2].frame->pos().x, 84 + 3 + 55 + 3);
  EXPECT_EQ(shows(0), "Items");
  EXPECT_EQ(shows(1), "W");
  EXPECT_EQ(shows(2), ".");
  EXPECT_FALSE(tabs[1].text->hasParent());
  EXPECT_EQ(tabs[0].frame->Color(), theme.modalTabColorSelected);
  EXPECT_EQ(tabs[1].frame->Color(), theme.modalTabColorIdle);
  // The first tab is selected by default in the window alone; the content's entry is written when
  // a tab is released, as the checks after the tap show.
  EXPECT_FALSE(c->tabs[0].selected);

  // Press and cancel colour an idle tab only; a release selects it and runs its action.
  tabs[1].frame->press();
  EXPECT_EQ(tabs[1].frame->Color(), theme.modalTabColorPressed);
  tabs[1].frame->cancel();
  EXPECT_EQ(tabs[1].frame->Color(), theme.modalTabColorIdle);
  tabs[0].frame->press();
  EXPECT_EQ(tabs[0].frame->Color(), theme.modalTabColorSelected);
  const Vec2 second = onScreen(*tabs[2].frame);
  EXPECT_TRUE(fx.tap(second.x + 2, second.y + 2));
  EXPECT_EQ(actions, (std::vector<std::string>{"worlds"}));
  EXPECT_TRUE(c->tabs[2].selected);
  EXPECT_FALSE(c->tabs[0].selected || c->tabs[1].selected);
  EXPECT_EQ(shows(2), "Worlds");
  EXPECT_EQ(shows(0), "I");
  EXPECT_EQ(tabs[2].frame->Color(), theme.modalTabColorSelected);
  // Releasing the tab that is already selected does not run its action again, so the count stays
  // at 1.
  tabs[2].frame->press();
  tabs[2].frame->release();
  EXPECT_EQ(actions.size(), 1u);

  // The selection survives a rebuild through the entries; with room, every tab shows its label.
  maxW = 400;
  // An equal share is now (400 - 6) / 3, about 131.3, more than the 84 the longest label needs.
  w->refresh();
  ASSERT_EQ(w->tabFrames().size(), 3u);
  EXPECT_TRUE(w->tabFrames()[2].selected);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(w->tabFrames()[i].frame->Width(), (400 - 6) / 3.0);
    EXPECT_EQ(w->tabFrames()[i].text->parent(), w->tabFrames()[i].frame);
  }
}

TEST_F(ModalWindowTest, ARequestFromInsideAPassGetsAPassOfItsOwn) {
  auto c = content("A");
  auto w = open(c);
  int resized = 0;
  // Runs while the pass is resizing the content. Asking on the first call alone gives one request
  // from inside a pass; the pass must finish with one placement and leave the request pending.
  c->node->parentDidResize = [&](UINode&) {
    if (++resized == 1) c->refreshModal();
  };
  settle();
  EXPECT_TRUE(w->hasPendingLayout());
  EXPECT_EQ(take(), (Log{"A active", "position"}));
  settle();
  EXPECT_EQ(take(), (Log{"position"}));
  EXPECT_FALSE(w->hasPendingLayout());
}

TEST_F(ModalWindowTest, ARefreshFromTheContentsResizeCallbackSettles) {
  auto c = content("A");
  auto w = open(c);
  int resized = 0;
  c->node->parentDidResize = [&](UINode&) {
    ++resized;
    c->refreshModal();
  };
  // A second has room for about 50 passes of 0.02 s, so a loop of refreshes would fill the log.
  // Two placements show that it ended: the first pass resizes the content, the second finds the
  // same sizes.
  fx.run(1);
  // The second pass changes nothing, so the content hears nothing and asks for nothing.
  const int heard = resized;
  EXPECT_GT(heard, 0);
  EXPECT_FALSE(w->hasPendingLayout());
  EXPECT_EQ(take(), (Log{"A active", "position", "position"}));
  fx.run(1);
  EXPECT_EQ(resized, heard);
  EXPECT_EQ(take(), Log{});
  // A real change is heard again, and settles again.
  maxW = 300;
  // This pass runs at once and narrows the content, whose callback asks for the second of the two
  // placements.
  w->refresh();
  fx.run(1);
  EXPECT_GT(resized, heard);
  EXPECT_FALSE(w->hasPendingLayout());
  EXPECT_EQ(take(), (Log{"position", "position"}));
}

TEST_F(ModalWindowTest, TheIconFrameFollowsItsTextAfterAFontChange) {
  auto c = content("A");
  c->icon = "🔎";
  auto w = open(c);
  settle();
  ASSERT_TRUE(w->iconFrame());
  const auto text = w->iconFrame()->children().front();
  const double inset = UIKitInstance::kButtonPadding + UIKitInstance::kButtonBorder;
  EXPECT_EQ(w->iconFrame()->size(), Vec2(30, 34));
  fx.world.text().fontSizes = FontSizes{32, 40, 20};
  // The resize makes the texts measure themselves with the new font sizes. The sizes are checked
  // before time moves on, so the icon frame has to follow its text directly, while the bar's
  // height waits for the pass.
  fx.world.screen().setSize(1001, 500);
  EXPECT_EQ(text->size(), Vec2(32, 40));
  EXPECT_EQ(w->iconFrame()->size(), text->size() + Vec2(2 * inset, 2 * inset));
  // The next pass makes room for it.
  settle();
  EXPECT_EQ(w->topBar()->Height(), w->iconFrame()->Height() + 2 * theme.modalTopBarPadding);
}

TEST_F(ModalWindowTest, AContentWithoutNodeIsNotPlaced) {
  auto c = modal.createContent();
  auto bottom = frame("bottom", {20, 20});
  c->setBottomLeft({bottom});
  auto w = open(c);
  settle();
  // This content has no hooks, so the empty log speaks of placement: without a node the position
  // callback is not called and the window stays parked, though the bars are filled.
  EXPECT_EQ(take(), Log{});
  EXPECT_EQ(bottom->parent(), w->bottomBar());
  EXPECT_EQ(w->node()->pos().y, -10000);
}

TEST_F(ModalWindowTest, CreateChecksItsArguments) {
  auto size = [] { return 100.0; };
  auto place = [](Modal&, bool) {};
  auto refused = modal.createContent();
  refused->isModalContent = false;
  const struct {
    ModalContentPtr content;
    Modal::SizeCallback maxWidth, maxHeight;
    Modal::PositionCallback position;
    // The rows follow the order of the checks: content, its type, maxHeight, maxWidth, position.
    // In the third row both size callbacks are null and the message names maxHeight, which shows
    // that it is tested first.
    const char* error;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, "modal needs content to display"},
      {refused, nullptr, nullptr, nullptr, "modal content should be of modalContent type"},
      {modal.createContent(), nullptr, nullptr, nullptr, "modal needs a maxHeight function"},
      {modal.createContent(), nullptr, size, nullptr, "modal need a maxWidth function"},
      {modal.createContent(), size, size, nullptr, "modal needs a position function"},
  };
  for (const auto& c : cases) {
    // Caught by hand because the message itself is compared; a create that does not throw is
    // reported as a failure.
    try {
      modal.create(c.content, c.maxWidth, c.maxHeight, c.position);
      ADD_FAILURE() << c.error;
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  EXPECT_TRUE(modal.openWindows().empty());
  // Comes after the check for open windows, since this create succeeds and opens one; the
  // exception is expected from the push.
  EXPECT_THROW(modal.create(modal.createContent(), size, size, place)->push(nullptr), ScriptError);
}

TEST_F(ModalWindowTest, ARemovedWindowNodeLetsTheWindowGo) {
  std::weak_ptr<Modal> weak;
  {
    auto w = open(content("A"));
    weak = w;
    EXPECT_EQ(modal.openWindows().size(), 1u);
    // Removed before the first pass. The later settle() shows that the scheduled pass places
    // nothing, and the log has neither a resignation nor "didClose".
    w->node()->remove();
  }
  EXPECT_TRUE(modal.openWindows().empty());
  EXPECT_TRUE(weak.expired());
  settle();
  EXPECT_EQ(take(), (Log{"A active", "remove A"}));
}

TEST_F(ModalWindowTest, AnOpenWindowLivesWithoutItsOwner) {
  auto c = content("A");
  // The returned pointer dies at the end of this statement, so from here on the window is held
  // from inside the world until it is closed.
  std::weak_ptr<Modal> weak = open(c);
  settle();
  ASSERT_FALSE(weak.expired());
  EXPECT_EQ(c->node->parent(), weak.lock()->background());
  weak.lock()->close();
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace oblar
