/*
 * Drives the details panel of a world in its two modes: Explore, with likes and the author's
 * profile, and Create, with editing of title and description. loadCell() fills the panel from a
 * grid cell and asks for the world; the answer then brings the author and the liked flag. Likes
 * and edits show at once and are sent to the server, whose failure undoes a like but keeps typed
 * text. The fixture records alerts and profile requests, so tests can check what the panel told
 * its owner.
 */
#include "content/world_details.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render_png.hpp"
#include "tests/content/content_fixture.hpp"

namespace oblar::testing {
namespace {

ByteData greenPng() {
  RgbaImage img(2, 2);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) img.set(x, y, RgbaColor(10, 200, 10));
  return encodePng(img);
}

// author is raw JSON: the default brings its own quotes, and null passed as text becomes a JSON
// null.
std::string worldAnswer(bool liked, const char* author = "\"ada\"") {
  return std::string("{\"world\":{\"id\":\"w1\",\"title\":\"Keep\",\"liked\":") + (liked ? "true" : "false") +
         ",\"author-name\":" + author + ",\"author-id\":\"u1\"}}";
}

// The config callbacks write into this object, so it must outlive the panels. Members die in
// reverse order, so windows lets go of its modals before profiles and alerts are destroyed.
struct WorldDetailsTest : ::testing::Test, ContentFixture {
  WorldDetailsModule& module = world.require<WorldDetailsModule>();
  std::vector<std::string> alerts;
  std::vector<ProfileRequest> profiles;
  std::vector<std::shared_ptr<Modal>> windows;

  WorldDetailsConfig config(DetailsMode mode) {
    WorldDetailsConfig c;
    c.title = "Keep";
    c.mode = mode;
    c.alert = [this](const std::string& m) { alerts.push_back(m); };
    c.createProfile = [this](const ProfileRequest& r) {
      profiles.push_back(r);
      auto content = world.require<ModalModule>().createContent();
      content->node = ui.createFrame();
      return content;
    };
    return c;
  }
  GridCellPtr cell(std::optional<double> likes = std::nullopt, std::optional<double> views = std::nullopt) {
    auto c = std::make_shared<GridCell>();
    c->type = "world";
    c->id = "w1";
    c->title = "Keep";
    c->likes = likes;
    c->views = views;
    auto icon = platform.appBundle().loadShape("official.world_icon");
    c->item = ui.createShape(icon, ShapeNodeConfig{.spherized = true});
    return c;
  }
  WorldDetailsPtr make(DetailsMode mode, const GridCellPtr& c) {
    auto s = module.create(config(mode));
    s->loadCell(c);
    return s;
  }
  // Shown in a modal of its own.
  std::shared_ptr<Modal> show(const WorldDetailsPtr& s) {
    auto w = world.require<ModalModule>().create(
        s, [] { return 600.0; }, [] { return 500.0; }, [](Modal&, bool) {});
    windows.push_back(w);
    return w;
  }
  std::vector<bool> likeRequests() {
    std::vector<bool> out;
    for (const auto& r : http->sent()) {
      if (path(r) == "/worlds/w1/likes") out.push_back(bodyOf(r).get("value").asBool().value_or(false));
    }
    return out;
  }
};

TEST_F(WorldDetailsTest, ContentAndPreviewOrThumbnail) {
  auto s = make(DetailsMode::Explore, cell());
  EXPECT_EQ(s->title, "Keep");
  EXPECT_EQ(s->icon, "🌎");
  EXPECT_EQ(s->node, s->view());
  ASSERT_TRUE(s->elements().shape) << "the icon's copy spins";
  // The panel must turn a copy; with the shape shared, the cell's own item would spin too.
  EXPECT_NE(s->elements().shape->shape(), s->cell()->item->shape());
  run(0.5);
  // The preview turns by one radian a second; the tolerance leaves room for the length of a frame.
  EXPECT_NEAR(s->elements().shape->pivot()->localRotation().y, 0.5, 0.02);
  EXPECT_EQ(s->elements().likeBtn->Text(), "❤️ 0") << "a cell without counts";
  EXPECT_EQ(s->elements().views->Text(), "👁 0");
  EXPECT_EQ(s->elements().publishDate->Text(), world_details::kInitialAge);

  auto withImage = cell(4.8, 12);
  withImage->thumbnail = greenPng();
  auto t = make(DetailsMode::Explore, withImage);
  EXPECT_FALSE(t->elements().shape) << "a thumbnail and no spinning preview";
  // 4.8 is shown as 4: counts are cut, not rounded.
  EXPECT_EQ(t->elements().likeBtn->Text(), "❤️ 4");
  EXPECT_EQ(t->elements().views->Text(), "👁 12");

  // Bytes that are no image: the panel keeps its colour and nothing is shown over it.
  auto broken = cell();
  broken->item.reset();
  broken->thumbnail = ByteData{1, 2, 3};
  auto b = make(DetailsMode::Explore, broken);
  EXPECT_FALSE(b->elements().shape);
  EXPECT_EQ(b->elements().shapeArea->Color(), RgbaColor(0, 0, 0, 0.5));
}

TEST_F(WorldDetailsTest, AgeLineAndAuthor) {
  const std::int64_t now = wallClock->nowMs() / 1000;
  auto c = cell();
  c->created = now - 2 * 365 * 86400 - 3600;
  auto s = make(DetailsMode::Create, c);
  EXPECT_EQ(s->elements().publishDate->Text(), "🌎 2 years ago");
  EXPECT_EQ(s->elements().author->Text(), " @repo");
  ASSERT_TRUE(answer("/worlds/w1", 200, worldAnswer(false, "null")));
  EXPECT_EQ(s->elements().author->Text(), " @…") << "an answer without author";

  auto e = make(DetailsMode::Explore, cell());
  show(e);
  ASSERT_TRUE(answer("/worlds/w1", 200, worldAnswer(true)));
  EXPECT_EQ(e->elements().byBtn->Text(), "by @ada");
  EXPECT_EQ(e->elements().likeBtn->colors().background, theme.colorPositive);
  run(0.1);
  e->elements().byBtn->release();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].username, "ada");
  EXPECT_EQ(profiles[0].userID, "u1");
  EXPECT_EQ(profiles[0].uikit, &ui);
}

TEST_F(WorldDetailsTest, LikeToggleCountsFromTheCell) {
  auto s = make(DetailsMode::Explore, cell(5));
  ASSERT_TRUE(answer("/worlds/w1", 200, worldAnswer(false)));
  auto& like = *s->elements().likeBtn;
  // The texts below change before a like is answered: 5 becomes 6, then 5 again.
  like.release();
  EXPECT_EQ(like.Text(), "❤️ 6");
  EXPECT_EQ(like.colors().background, theme.colorPositive);
  like.release();
  EXPECT_EQ(like.Text(), "❤️ 5");
  EXPECT_EQ(like.colors().background, theme.buttonColor);
  EXPECT_EQ(likeRequests(), (std::vector<bool>{true, false}));
  // Answers the waiting likes until answer() finds none, so the panel made next starts without
  // leftovers.
  while (answer("/worlds/w1/likes", 200, "")) {
  }

  // Liked at 0 and unliked: never below 0.
  auto zero = make(DetailsMode::Explore, cell(0));
  ASSERT_TRUE(answer("/worlds/w1", 200, worldAnswer(true)));
  zero->elements().likeBtn->release();
  EXPECT_EQ(zero->elements().likeBtn->Text(), "❤️ 0");
}

TEST_F(WorldDetailsTest, AFailedLikeIsUndoneAndTold) {
  auto s = make(DetailsMode::Explore, cell(5));
  ASSERT_TRUE(answer("/worlds/w1", 200, worldAnswer(false)));
  s->elements().likeBtn->release();
  ASSERT_TRUE(answer("/worlds/w1/likes", 500, ""));
  // The press had raised the count to 6 and set the flag; the failed answer must take back both.
  EXPECT_FALSE(s->liked());
  EXPECT_EQ(s->elements().likeBtn->Text(), "❤️ 5");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "❌ could not modify world's likes");
}

TEST_F(WorldDetailsTest, TitleCheckAndSubmit) {
  auto s = make(DetailsMode::Create, cell());
  show(s);
  const auto& e = s->elements();
  EXPECT_EQ(e.name->Text(), "Keep");
  EXPECT_FALSE(e.editNameBtn->disabled());
  e.name->setText(std::string(33, 'a'));
  EXPECT_TRUE(e.editNameBtn->disabled()) << "33 bytes";
  // Focus alone turns the button to submit, even with a title that is too long to be sent.
  e.name->focus();
  EXPECT_EQ(e.editNameBtn->Text(), world_details::kSubmit) << "tapping the input still edits";
  e.name->setText("");
  EXPECT_TRUE(e.editNameBtn->disabled()) << "an empty title can't be submitted";
  e.name->setText("New Name");
  EXPECT_FALSE(e.editNameBtn->disabled());
  e.editNameBtn->release();
  EXPECT_EQ(e.editNameBtn->Text(), world_details::kEdit);
  const int patch = pendingIndex("/worlddrafts/w1");
  ASSERT_GE(patch, 0);
  const Value field = bodyOf(http->pending(patch)).get("title");
  ASSERT_TRUE(field.asText());
  EXPECT_EQ(*field.asText(), "New Name");

  // A failed patch keeps the typed title and tells it.
  ASSERT_TRUE(answer("/worlddrafts/w1", 500, ""));
  EXPECT_EQ(e.name->Text(), "New Name");
  ASSERT_EQ(alerts.size(), 1u);
  // rfind with start 0 can match just at the front, so this checks the prefix and leaves the rest
  // of the message free.
  EXPECT_EQ(alerts[0].rfind("❌ ", 0), 0u) << alerts[0];

  // "✏️" focuses the input again.
  e.editNameBtn->release();
  EXPECT_TRUE(e.name->isFocused());
}

// A title sent just before the window closes must still be reported. s is local to the lambda, so
// once the window is closed and both pointers to it are dropped, the test holds nothing of the
// panel, and the patch answer has to reach onContentUpdate without its help.
TEST_F(WorldDetailsTest, TitleAnswerAfterCloseReachesTheOwner) {
  std::vector<std::string> updates;
  auto window = [&] {
    auto s = make(DetailsMode::Create, cell());
    s->onContentUpdate = [&updates](const WorldRecord& w) { updates.push_back(w.title.value_or("")); };
    auto w = show(s);
    s->elements().name->focus();
    s->elements().name->setText("Fresh");
    s->elements().editNameBtn->release();
    return w;
  }();
  window->close();
  windows.clear();
  window.reset();
  run(0.1);
  // This request also outlives the window, but its answer must not count as an update: updates
  // ends with the patched title alone.
  ASSERT_TRUE(answer("/worlds/w1", 200, worldAnswer(false))) << "the world answer finds nothing";
  ASSERT_TRUE(answer("/worlddrafts/w1", 200, R"({"id":"w1","title":"Fresh"})"));
  EXPECT_EQ(updates, (std::vector<std::string>{"Fresh"}));
}

TEST_F(WorldDetailsTest, DescriptionEditor) {
  auto s = make(DetailsMode::Create, cell());
  EXPECT_TRUE(s->descriptionEmpty());
  EXPECT_EQ(s->elements().description->Text(), world_details::kEmptyDescription);
  s->elements().editDescriptionBtn->release();
  ASSERT_EQ(device.editorsShown.size(), 1u);
  // The label shows a filler text for a missing description, but the editor must open empty and
  // not with that text.
  EXPECT_EQ(device.editorsShown[0].text, "");
  EXPECT_EQ(device.editorsShown[0].placeholder, "How would you describe that World?");
  platform.deviceBridge().finishTextEditor("Lava and bridges");
  EXPECT_FALSE(s->descriptionEmpty());
  EXPECT_EQ(s->elements().description->Color(), theme.textColor);
  const int patch = pendingIndex("/worlddrafts/w1");
  ASSERT_GE(patch, 0);
  const Value field = bodyOf(http->pending(patch)).get("description");
  ASSERT_TRUE(field.asText());
  EXPECT_EQ(*field.asText(), "Lava and bridges");
  // Unlike a like, a refused description isn't rolled back, as the typed text would be lost.
  ASSERT_TRUE(answer("/worlddrafts/w1", 403, ""));
  EXPECT_EQ(s->elements().description->Text(), "Lava and bridges") << "kept";
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(WorldDetailsTest, Layouts) {
  const double p = theme.padding;
  {
    auto s = make(DetailsMode::Create, cell(3, 40));
    const auto& e = s->elements();
    s->view()->setWidth(300);
    s->view()->setHeight(600);
    // Size changes just mark the layout as pending; it is done on a later tick, hence the run()
    // before measuring.
    EXPECT_TRUE(s->layoutPending());
    run(0.02);
    // Portrait: under the preview come a gap, the likes row and another gap. The details get half
    // of what is left but at least 200, and the square preview takes the rest, held to the width
    // less a padding on each side.
    const double availH = 600 - p - (e.likes->Height() + p);
    const double details = std::max(availH * 0.5, 200.0);
    const double side = std::min(availH - details, 300 - 2 * p);
    EXPECT_EQ(e.shapeArea->Width(), side);
    EXPECT_EQ(e.shapeArea->pos().y, 600 - side);
    EXPECT_EQ(e.likes->pos().x + e.likes->Width(), 300 - p);
    EXPECT_EQ(e.views->pos().x + e.views->Width(), e.likes->pos().x - p);
    EXPECT_EQ(e.nameArea->pos().y + e.nameArea->Height(), e.likes->pos().y - p);
    EXPECT_EQ(e.editNameBtn->Width(), e.name->Height());
    EXPECT_EQ(e.name->Width() + e.editNameBtn->Width(), 300);
    EXPECT_EQ(e.infoArea->pos().y + e.infoArea->Height(), e.nameArea->pos().y - p);
    EXPECT_EQ(e.descriptionArea->pos().y + e.descriptionArea->Height(), e.infoArea->pos().y - p);
    // Three boxes and the two gaps between them must fill the details share exactly, so nothing
    // overlaps or stays empty.
    EXPECT_EQ(e.nameArea->Height() + e.infoArea->Height() + e.descriptionArea->Height() + 2 * p, details);
  }
  {
    // Explore, landscape: the row under the preview is wider than its share and narrows the
    // details column.
    auto s = make(DetailsMode::Explore, cell(12345, 678901));
    const auto& e = s->elements();
    s->view()->setWidth(400);
    s->view()->setHeight(400);
    // refresh() lays out at once, so no run() is needed here.
    s->refresh();
    const double row = e.signalBtn->Width() + e.views->Width() + e.likeBtn->Width() + 4 * p;
    // Details normally take 66% of the width left after one padding and the preview the other 34%.
    // With big counts the row of buttons needs more, so the preview grows to the row's width and
    // the details give up the difference.
    const double share = 400 - p - (400 - p) * 0.66;
    ASSERT_GT(row, share);
    EXPECT_NEAR(e.shapeArea->Width(), row, 1e-9);
    EXPECT_NEAR(e.infoArea->Width(), 400 - p - row, 1e-9);
    EXPECT_NEAR(e.shapeArea->pos().x + e.shapeArea->Width(), 400, 1e-9);
    EXPECT_NEAR(e.likeBtn->pos().x + e.likeBtn->Width(), 400, 1e-9);
    EXPECT_NEAR(e.signalBtn->pos().x, e.shapeArea->pos().x, 1e-9);
    EXPECT_EQ(e.infoArea->pos().y + e.infoArea->Height(), 400);
    EXPECT_NEAR(e.descriptionArea->pos().y, 0, 1e-9);
  }
}

TEST_F(WorldDetailsTest, PoppedBeforeTheAnswerStaysRemoved) {
  auto s = make(DetailsMode::Explore, cell(2));
  s->view()->setWidth(500);
  // The panel is removed with a layout still pending from setWidth() and its request open. The
  // answer and the later tick must both leave it alone: no liked flag, no alert.
  s->view()->remove();
  ASSERT_TRUE(answer("/worlds/w1", 200, worldAnswer(true)));
  run(0.1);
  EXPECT_FALSE(s->liked());
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
}  // namespace oblar::testing
