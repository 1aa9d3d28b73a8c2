/*
 * Drives the item details view through its buttons, HTTP answers and item loads, and checks the
 * texts, colours, requests and positions that result. Loading a cell shows what the cell already
 * knows; the answers then replace it, and taps in between are applied at once and settled when
 * their own answer comes. Requests and loads finish only when a test answers or releases them, so
 * the order of those calls is what each test is about. Layouts are merged until a later frame
 * unless refresh() forces one, and a removed view must ignore everything that arrives afterwards.
 */
#include "content/item_details.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/json.hpp"
#include "tests/content/content_fixture.hpp"

namespace oblar::testing {
namespace {

using namespace item_details;

// Pure text and count rules, checked without a view. The unit loses its "s" only at exactly 1, so
// 1.5 and 0 keep the plural.
TEST(ItemDetailsRules, AgeAndLikeTables) {
  struct Age {
    double count;
    const char* unit;
    const char* text;
  };
  const Age ages[] = {
      {1, "days", "🌎 1 day ago"},        {3, "hours", "🌎 3 hours ago"},     {1, "hours", "🌎 1 hour ago"},
      {0, "seconds", "🌎 0 seconds ago"}, {2, "years", "🌎 2 years ago"},     {1.5, "years", "🌎 1.5 years ago"},
      {1, "years", "🌎 1 year ago"},      {12, "months", "🌎 12 months ago"},
  };
  for (const auto& a : ages) EXPECT_EQ(ageText(a.count, a.unit), a.text);

  // `original` tells whether `base` already includes the user's own like. A new like adds one, a
  // withdrawn one takes one off (3 becomes 2), and an unchanged state leaves the count alone. The
  // base is rounded down first, so 2.7 liked gives 2 + 1 = 3, and the result stops at 0.
  struct Like {
    double base;
    bool liked, original;
    double shown;
  };
  const Like likes[] = {
      {3, true, false, 4}, {3, false, false, 3}, {3, false, true, 2},
      {3, true, true, 3},  {0, false, true, 0},  {2.7, true, false, 3},
  };
  for (const auto& l : likes) EXPECT_EQ(toggledLikes(l.base, l.liked, l.original), l.shown);
  EXPECT_EQ(likesText(4.9), "❤️ 4");
}

std::string itemAnswer(double likes, bool liked) {
  // std::to_string writes a double with six decimals, so 7 is sent as 7.000000, which is still a
  // valid JSON number.
  return "{\"item\":{\"id\":\"i1\",\"likes\":" + std::to_string(likes) +
         ",\"liked\":" + (liked ? "true" : "false") + "}}";
}

// Holds one module per test and records what the view hands to its host: alert texts and profile
// requests.
struct ItemDetailsTest : ::testing::Test, ContentFixture {
  ItemDetailsModule& module = world.require<ItemDetailsModule>();
  std::vector<std::string> alerts;
  std::vector<ProfileRequest> profiles;

  ItemDetailsConfig config(DetailsMode mode) {
    ItemDetailsConfig c;
    c.mode = mode;
    c.alert = [this](const std::string& m) { alerts.push_back(m); };
    // Records the request and still returns a real modal content, so the view can go on to show it
    // as it would a profile.
    c.createProfile = [this](const ProfileRequest& r) {
      profiles.push_back(r);
      return world.require<ModalModule>().createContent();
    };
    return c;
  }
  // Every cell has the id "i1", so all views made in one test send to the same paths. Leaving
  // `likes` empty means that the count is unknown, which differs from 0.
  GridCellPtr cell(std::optional<double> likes = std::nullopt) {
    auto c = std::make_shared<GridCell>();
    c->type = "item";
    c->id = "i1";
    c->repo = "ada";
    c->name = "red_hat";
    c->itemFullName = "ada.red_hat";
    c->likes = likes;
    return c;
  }
  // loadCell sends the view's requests, so a test can answer them as soon as this returns.
  ItemDetailsPtr make(DetailsMode mode, const GridCellPtr& c) {
    auto v = module.create(config(mode));
    v->loadCell(c);
    return v;
  }
  // The like requests sent, as their "value".
  std::vector<bool> likeRequests() {
    // Covers the whole request history of the test, oldest first; a caller interested in one view
    // has to skip what was sent before it. A body without a "value" counts as false.
    std::vector<bool> out;
    for (const auto& r : http->sent()) {
      if (path(r) == "/items/i1/likes") out.push_back(bodyOf(r).get("value").asBool().value_or(false));
    }
    return out;
  }
  // A content shown in a modal, on top of it.
  ModalContentPtr hostContent() {
    // The modal is also stored in `windows`, so it outlives this function and the returned content
    // stays hosted for the rest of the test.
    auto& modals = world.require<ModalModule>();
    auto host = modals.createContent();
    host->node = ui.createFrame();
    windows.push_back(modals.create(
        host, [] { return 600.0; }, [] { return 400.0; }, [](Modal&, bool) {}));
    return host;
  }
  std::vector<std::shared_ptr<Modal>> windows;
  std::string likeText(const ItemDetails& v) { return v.elements().likeBtn->Text(); }
};

TEST_F(ItemDetailsTest, LikesCountFromTheAnswerAndNeverGoNegative) {
  struct Case {
    const char* name;
    std::optional<double> cellLikes;
    const char* answer;  // null: no answer yet
    // Only the length of `taps` drives the button; the values are the states the requests are
    // expected to carry.
    std::vector<bool> taps;
    std::string shown;
  };
  // Kept as named strings because the cases store bare c_str() pointers, which would dangle if
  // taken from temporaries.
  const std::string liked0 = itemAnswer(0, true);
  const std::string open7 = itemAnswer(7, false);
  const Case cases[] = {
      {"no count before the answer", std::nullopt, nullptr, {}, "❤️ …"},
      {"the cell's count before the answer", 5, nullptr, {}, "❤️ 5"},
      {"the answered count", 5, open7.c_str(), {}, "❤️ 7"},
      {"liked at 0, then unliked", std::nullopt, liked0.c_str(), {false}, "❤️ 0"},
      {"like, then unlike", 5, open7.c_str(), {true, false}, "❤️ 7"},
      {"like", 5, open7.c_str(), {true}, "❤️ 8"},
      {"like before the answer counts from the cell", 5, nullptr, {true}, "❤️ 6"},
      {"like before any count", std::nullopt, nullptr, {true, false, true}, "❤️ 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The request log is shared by all cases, so the requests sent by earlier ones are cut off at
    // this index.
    const std::size_t before = likeRequests().size();
    auto v = make(DetailsMode::Explore, cell(c.cellLikes));
    if (c.answer) {
      ASSERT_TRUE(answer("/items/i1", 200, c.answer));
    }
    // With no count known, taps work from 0: like, unlike, like ends at 1. An item answered as
    // liked with 0 likes stays at 0 when unliked instead of showing -1.
    for (std::size_t i = 0; i < c.taps.size(); ++i) v->elements().likeBtn->release();
    EXPECT_EQ(likeText(*v), c.shown);
    const std::vector<bool> all = likeRequests();
    std::vector<bool> sent(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(sent, c.taps) << "one request a tap, with the new state";
    // Clears the queue between cases: first the likes, then, with the view gone, whatever else is
    // pending. A leftover request for "i1" could otherwise take the answer meant for the next
    // case.
    while (answer("/items/i1/likes", 200, "{}")) {
    }
    v->node()->remove();
    while (http->pendingCount() > 0) http->respond(404);
  }
}

TEST_F(ItemDetailsTest, AnswerAfterAnEarlyTapSetsTheOriginalState) {
  auto v = make(DetailsMode::Explore, cell(5));
  v->elements().likeBtn->release();
  EXPECT_EQ(likeText(*v), "❤️ 6");
  EXPECT_EQ(v->elements().likeBtn->colors().background, theme.colorPositive);
  // The answer wins over the early tap: the count becomes 9, not 9 + 1, and both the liked state
  // and the button colour go back to what the service reports.
  ASSERT_TRUE(answer("/items/i1", 200, itemAnswer(9, false))) << "the oldest: the item, not the like";
  EXPECT_FALSE(v->liked());
  EXPECT_EQ(v->originalLikes(), 9);
  EXPECT_EQ(likeText(*v), "❤️ 9");
  EXPECT_EQ(v->elements().likeBtn->colors().background, theme.buttonColor);
}

TEST_F(ItemDetailsTest, AFailedLikeIsUndoneUnlessALaterTapMovedOn) {
  auto v = make(DetailsMode::Explore, cell(5));
  ASSERT_TRUE(answer("/items/i1", 200, itemAnswer(5, false)));
  v->elements().likeBtn->release();
  ASSERT_TRUE(answer("/items/i1/likes", 500, ""));
  // The tap had shown 6 at once; the failure has to take back the state, the count and the colour
  // together.
  EXPECT_FALSE(v->liked());
  EXPECT_EQ(likeText(*v), "❤️ 5");
  EXPECT_EQ(v->elements().likeBtn->colors().background, theme.buttonColor);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "❌ could not modify item's likes");

  // Like, unlike: the like fails after the unlike; the unlike stands.
  v->elements().likeBtn->release();
  v->elements().likeBtn->release();
  // Two requests are in flight and the older one, the like, gets this failure. By now the view is
  // unliked with 5 likes, so undoing the like a second time would be wrong; the alert is still
  // shown.
  ASSERT_TRUE(answer("/items/i1/likes", 500, ""));
  EXPECT_FALSE(v->liked());
  EXPECT_EQ(likeText(*v), "❤️ 5");
  EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(ItemDetailsTest, AgeLineAndCreateModeTexts) {
  // The created times are in seconds, hence the division. Past times get an extra minute or hour,
  // so that they lie clearly beyond the unit's edge: 86400 + 60 seconds is 1 day, not 23 hours.
  const std::int64_t now = wallClock->nowMs() / 1000;
  struct Case {
    std::optional<std::int64_t> created;
    const char* text;
  };
  const Case cases[] = {
      {now - 86400 - 60, "🌎 1 day ago"},   {now - 3 * 3600 - 60, "🌎 3 hours ago"},
      {now + 500, "🌎 0 seconds ago"},      {now - 2 * 365 * 86400 - 3600, "🌎 2 years ago"},
      {std::nullopt, "🌎 2 days ago (v1)"},
  };
  // A creation time in the future counts as an age of 0 seconds, and a missing one gives a fixed
  // text instead of a computed age.
  for (const auto& c : cases) {
    auto cl = cell(3);
    cl->created = c.created;
    auto v = make(DetailsMode::Create, cl);
    EXPECT_EQ(v->elements().publishDate->Text(), c.text);
    EXPECT_EQ(v->elements().author->Text(), " @ada");
    EXPECT_EQ(v->elements().name->Text(), "red_hat") << "the name as stored";
    EXPECT_EQ(v->elements().likes->Text(), "❤️ 3");
    EXPECT_TRUE(v->descriptionEmpty());
    EXPECT_EQ(v->elements().description->Text(), kEmptyDescription);
    EXPECT_EQ(v->elements().description->Color(), theme.textColorSecondary);
  }
}

TEST_F(ItemDetailsTest, CopyNameKeepsItsWidthForASecond) {
  auto v = make(DetailsMode::Explore, cell());
  auto btn = v->elements().copyNameBtn;
  // Measured before the tap, since the tap changes the text and the button would otherwise resize
  // to it.
  const double wide = btn->Width();
  btn->release();
  EXPECT_EQ(device.readClipboard(), "ada.red_hat");
  EXPECT_EQ(btn->Text(), kCopied);
  EXPECT_GE(btn->Width(), wide) << "never narrower while it reads Copied";
  // The two runs stand on either side of one second: at 0.9 s the text still reads Copied, at 1.1
  // s it is back. The fixed width must go with it, or the button could no longer fit itself to its
  // text.
  run(0.9);
  EXPECT_EQ(btn->Text(), kCopied);
  run(0.2);
  EXPECT_EQ(btn->Text(), kCopyName);
  EXPECT_FALSE(btn->fixedWidth());
}

TEST_F(ItemDetailsTest, DescriptionEditorClearsAndKeepsTextOnFailure) {
  auto cl = cell();
  cl->description = "a red hat";
  auto v = make(DetailsMode::Create, cl);
  auto& ed = *v->elements().editDescriptionBtn;
  ed.release();
  ASSERT_EQ(device.editorsShown.size(), 1u);
  const TextEditorRequest r = device.editorsShown[0];
  EXPECT_EQ(r.text, "a red hat");
  EXPECT_EQ(r.title, "Description");
  EXPECT_EQ(r.placeholder, "How would you describe that Item?");
  EXPECT_EQ(r.maxLength, kDescriptionLimit);
  // Finishing with an empty text is an edit, not a cancel: the placeholder comes back and a patch
  // is sent.
  platform.deviceBridge().finishTextEditor("");
  EXPECT_TRUE(v->descriptionEmpty());
  EXPECT_EQ(v->elements().description->Text(), kEmptyDescription);
  EXPECT_EQ(v->elements().description->Color(), theme.textColorSecondary);
  ASSERT_GE(http->pendingCount(), 1u);
  int patch = pendingIndex("/itemdrafts/i1");
  ASSERT_GE(patch, 0);
  EXPECT_EQ(http->pending(patch).method, HttpMethod::Patch);
  // The field has to be present as an empty string; asText() having a value tells that apart from
  // a field left out of the body.
  const Value field = bodyOf(http->pending(patch)).get("description");
  ASSERT_TRUE(field.asText());
  EXPECT_EQ(*field.asText(), "");

  // The placeholder opens as an empty text; a failed patch keeps what was typed.
  ed.release();
  ASSERT_EQ(device.editorsShown.size(), 2u);
  EXPECT_EQ(device.editorsShown[1].text, "");
  platform.deviceBridge().finishTextEditor("new words");
  // Two patches are pending, the clearing one and "new words". The success goes to the older, so
  // the failure after it belongs to the text just typed.
  ASSERT_TRUE(answer("/itemdrafts/i1", 200, "{}"));
  ASSERT_TRUE(answer("/itemdrafts/i1", 500, "{}"));
  EXPECT_EQ(v->elements().description->Text(), "new words");
  EXPECT_EQ(v->elements().description->Color(), theme.textColor);
  ASSERT_EQ(alerts.size(), 1u);
  // rfind with position 0 is a prefix test, so only the mark at the start of the alert is fixed,
  // not its wording.
  EXPECT_EQ(alerts[0].rfind("❌ ", 0), 0u) << alerts[0];

  device.editorAvailable = false;
  ed.release();
  EXPECT_EQ(device.editorsShown.size(), 2u) << "no editor, nothing happens";
}

TEST_F(ItemDetailsTest, AuthorButtonBindsOnlyTheExactUsername) {
  auto v = make(DetailsMode::Explore, cell());
  // The search returns near matches too, with "adam" first, so taking the first result would bind
  // the wrong user.
  ASSERT_TRUE(answer("/user-search-others/ada", 200,
                     R"([{"id":"u2","username":"adam"},{"id":"u1","username":"ada"}])"));
  EXPECT_EQ(v->elements().byBtn->Text(), "by @ada");
  EXPECT_EQ(v->authorId(), "u1");
  auto host = hostContent();
  v->content = host;
  v->elements().byBtn->release();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].username, "ada");
  EXPECT_EQ(profiles[0].userID, "u1");

  auto other = make(DetailsMode::Explore, cell());
  ASSERT_TRUE(answer("/user-search-others/ada", 200, R"([{"id":"u2","username":"adam"}])"));
  EXPECT_EQ(other->elements().byBtn->Text(), "by @ada");
  // Given the same host as the first view, so the missing author id is the only thing that keeps
  // this tap from opening a profile.
  other->content = host;
  other->elements().byBtn->release();
  EXPECT_EQ(profiles.size(), 1u) << "no exact user, no action";
}

TEST_F(ItemDetailsTest, PlaceholderUntilTheItemLoads) {
  storeItem("ada.red_hat", 4);
  auto v = make(DetailsMode::Explore, cell());
  ASSERT_TRUE(v->elements().shape);
  EXPECT_EQ(v->elements().shape->shape()->blockCount(), 1u) << "the one-block placeholder";
  run(0.5);
  const double angle = v->elements().shape->pivot()->localRotation().y;
  // The placeholder turns one radian a second, so half a second gives 0.5, give or take a frame.
  EXPECT_NEAR(angle, 0.5, 0.02);
  ASSERT_TRUE(items.release("ada.red_hat"));
  frame();
  EXPECT_EQ(v->elements().shape->shape()->blockCount(), 4u);
  // Swapping in the loaded shape must not restart the turn; the tolerance covers the rotation
  // added by the frame that delivers it.
  EXPECT_NEAR(v->elements().shape->pivot()->localRotation().y, angle, 0.03) << "goes on at the same angle";

  // A failed load keeps the spinning placeholder.
  auto gone = cell();
  gone->itemFullName = "ada.gone";
  auto missing = make(DetailsMode::Explore, gone);
  // Nothing was stored under this name, so releasing the load makes it fail.
  ASSERT_TRUE(items.release("ada.gone"));
  frame();
  EXPECT_EQ(missing->elements().shape->shape()->blockCount(), 1u);
}

TEST_F(ItemDetailsTest, ACellPreviewIsCopied) {
  auto cl = cell();
  auto shape = EditableVoxelShape::create();
  shape->addBlock(RgbaColor(1, 2, 3), {0, 0, 0});
  shape->addBlock(RgbaColor(1, 2, 3), {1, 0, 0});
  cl->item = ui.createShape(shape, ShapeNodeConfig{.spherized = true});
  auto v = make(DetailsMode::Explore, cl);
  // The view must work on its own copy of the cell's shape: same blocks, another object. With a
  // shape at hand it needs no load.
  EXPECT_NE(v->elements().shape->shape(), shape);
  EXPECT_EQ(v->elements().shape->shape()->blockCount(), 2u);
  EXPECT_TRUE(items.pending.empty()) << "no load";
}

TEST_F(ItemDetailsTest, PortraitAndLandscapeLayouts) {
  const double p = theme.padding;
  {
    auto v = make(DetailsMode::Explore, cell(3));
    const auto& e = v->elements();
    v->node()->setWidth(300);
    v->node()->setHeight(600);
    // Two size changes leave one layout waiting; the short run lets it happen before anything is
    // measured.
    EXPECT_TRUE(v->layoutPending()) << "merged";
    run(0.02);
    const double rowH = std::max(e.likeBtn->Height(), e.commentsBtn->Height());
    // Height left for preview and details after the copy button, the row of buttons and three
    // paddings.
    const double availH = 600 - e.copyNameBtn->Height() - 2 * p - rowH - p;
    // The details take half of that but at least 200; the preview is a square in the rest, further
    // limited by the width less a padding on each side.
    const double details = std::max(availH * 0.5, 200.0);
    const double side = std::min(availH - details, 300 - 2 * p);
    EXPECT_EQ(e.shapeArea->Width(), side);
    // Positions count from the bottom, so a y of 600 - side puts the preview against the top edge.
    EXPECT_EQ(e.shapeArea->pos().y, 600 - side);
    EXPECT_EQ(e.shapeArea->pos().x, (300 - side) / 2);
    EXPECT_EQ(e.shape->Width(), side);
    // The row under the preview, left to right.
    EXPECT_LT(e.signalBtn->pos().x, e.commentsBtn->pos().x);
    EXPECT_LT(e.commentsBtn->pos().x, e.likeBtn->pos().x);
    EXPECT_EQ(e.commentsBtn->pos().y + e.commentsBtn->Height(), 600 - side - p);
    EXPECT_EQ(e.nameArea->Width(), 300);
    EXPECT_EQ(e.nameArea->pos().y + e.nameArea->Height(), 600 - side - p - rowH - p);
    EXPECT_EQ(e.infoArea->pos().y + e.infoArea->Height(), e.nameArea->pos().y - p);
    EXPECT_EQ(e.descriptionArea->pos().y + e.descriptionArea->Height(), e.infoArea->pos().y - p);
    // The three text areas and the two gaps between them use up exactly the share computed above.
    EXPECT_EQ(e.nameArea->Height() + e.infoArea->Height() + e.descriptionArea->Height() + 2 * p, details);
    EXPECT_EQ(e.copyNameBtn->pos().x + e.copyNameBtn->Width(), 300);
    EXPECT_EQ(e.copyNameBtn->pos().y + e.copyNameBtn->Height(), e.descriptionArea->pos().y - p);
    EXPECT_GE(e.copyNameBtn->pos().y, 0);
  }
  {
    auto v = make(DetailsMode::Create, cell(3));
    const auto& e = v->elements();
    v->node()->setWidth(400);
    v->node()->setHeight(400);
    // Setting the size the view already has schedules no layout, so the refresh below has to force
    // one. A square of 400 by 400 is laid out as landscape.
    EXPECT_FALSE(v->layoutPending()) << "the size it has";
    v->refresh();
    // In landscape the width is shared out instead: 66% of it, less one padding, goes to the
    // details, with the same minimum of 200.
    const double details = std::max((400 - p) * 0.66, 200.0);
    double side = 400 - p - details;
    const double availH = 400 - e.copyNameBtn->Height() - 2 * p - e.likes->Height();
    // Makes sure that the width sets the preview's size here; if the height were the tighter
    // limit, the expected side would be another value.
    ASSERT_LE(side, availH);
    EXPECT_NEAR(e.shapeArea->Width(), side, 1e-9);
    EXPECT_NEAR(e.shapeArea->pos().x + side, 400, 1e-9) << "top right";
    EXPECT_NEAR(e.shapeArea->pos().y + side, 400, 1e-9);
    EXPECT_NEAR(e.likes->pos().x + e.likes->Width(), 400, 1e-9);
    EXPECT_NEAR(e.nameArea->Width(), details, 1e-9);
    EXPECT_EQ(e.nameArea->pos().y + e.nameArea->Height(), 400);
    EXPECT_NEAR(e.descriptionArea->pos().y, 0, 1e-9) << "reaches the bottom";
    EXPECT_EQ(e.copyNameBtn->pos().x + e.copyNameBtn->Width(), 400);
    // The description wraps beside its edit button, a padding in from the top right.
    EXPECT_EQ(e.editDescriptionBtn->pos().x + e.editDescriptionBtn->Width(), e.descriptionArea->Width() - p);
    // Three paddings: left of the text, between text and button, and right of the button.
    EXPECT_EQ(e.description->label()->maxWidth(),
              e.descriptionArea->Width() - e.editDescriptionBtn->Width() - 3 * p);
  }
}

TEST_F(ItemDetailsTest, LandscapeMovesCommentsUnderTheLikeWhenTheRowIsWide) {
  auto v = make(DetailsMode::Explore, cell(3));
  const auto& e = v->elements();
  v->node()->setWidth(360);
  v->node()->setHeight(300);
  run(0.02);
  const double side = e.shapeArea->Width();
  const double row = e.signalBtn->Width() + e.commentsBtn->Width() + e.likeBtn->Width() + 2 * theme.padding;
  // Checks that the sizes really give a row wider than the preview; otherwise the positions below
  // would belong to the ordinary single row.
  ASSERT_GT(row, side);
  EXPECT_EQ(e.commentsBtn->pos().x + e.commentsBtn->Width(), 360);
  EXPECT_EQ(e.commentsBtn->pos().y + e.commentsBtn->Height(), e.likeBtn->pos().y - theme.padding);
}

TEST_F(ItemDetailsTest, RemovedViewDropsLateAnswers) {
  auto v = make(DetailsMode::Explore, cell(3));
  v->node()->setWidth(500);  // a pending layout
  v->node()->remove();
  EXPECT_TRUE(v->removed());
  // The requests can still be answered after the removal, so it is the view that has to ignore
  // them. The item answer says liked, yet liked() stays false.
  ASSERT_TRUE(answer("/user-search-others/ada", 200, R"([{"id":"u1","username":"ada"}])"));
  ASSERT_TRUE(answer("/items/i1", 200, itemAnswer(4, true)));
  ASSERT_TRUE(items.release("ada.red_hat"));
  run(0.1);
  EXPECT_FALSE(v->liked());
  EXPECT_FALSE(v->authorId());
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
}  // namespace oblar::testing
