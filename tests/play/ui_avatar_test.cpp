// Avatar nodes of the UI kit: heads with their cache, bodies, refresh and colour setters.
#include <gtest/gtest.h>

#include "play/ui_avatar.hpp"
#include "tests/play/avatar_fixture.hpp"
#include "tests/support/ui_fixture.hpp"

namespace oblar {
namespace {

using testing::AvatarFixture;
using testing::kNovaId;
using testing::kPixelId;

// The hair named here has to match the default hair of answerHead, which releases that item by
// name. The eye colour differs from the 1, 2, 3 of the later record, so a replaced head can be
// told from the first one.
constexpr const char* kPlainRecord = R"({"hair":"official.hair","eyesColor":{"r":10,"g":20,"b":30}})";

// The three references are initialised from f.world, so f has to stay declared first; members are
// built in the order they are declared.
struct UIAvatarTest : ::testing::Test {
  AvatarFixture f;
  UIKit& kit = testing::UIFixture::loadKit(f.world);
  UIAvatar& ui = f.world.require<UIAvatar>();
  AvatarModule& avatar = f.world.require<AvatarModule>();

  // Answers a user's avatar record and the hair it names.
  void answerHead(std::string_view id, const std::string& record = kPlainRecord, const char* hair = "official.hair") {
    f.answerAvatar(id, 200, record);
    f.release(hair);
  }
  // Each comparison adds 0 or 1. The count runs over the whole test, so a call served from the
  // cache shows as an unchanged number.
  int avatarRequests(std::string_view id) {
    int n = 0;
    for (const auto& r : f.http->sent()) n += r.url == AvatarFixture::avatarUrl(id);
    return n;
  }
  // Gives null for an absent node, so an assertion can report the gap instead of dereferencing it.
  std::shared_ptr<VoxelShape> shown(const std::shared_ptr<ShapeNode>& node) { return node ? node->shape() : nullptr; }
};

TEST_F(UIAvatarTest, HeadsComeFromTheCacheOrAreFetchedAndCached) {
  auto first = ui.getHead(std::string(kNovaId), 40);
  // No answer has been given yet: the node already has its size while its head is still empty.
  EXPECT_FALSE(first->head());
  EXPECT_DOUBLE_EQ(first->node()->Width(), 40);
  answerHead(kNovaId);
  ASSERT_TRUE(first->head());
  auto cached = ui.cachedHead(std::string(kNovaId));
  ASSERT_TRUE(cached);
  EXPECT_NE(shown(first->head()), cached);  // every node shows its own copy
  EXPECT_EQ(shown(first->head())->name(), "Head");
  EXPECT_EQ(shown(first->head())->childCount(), 1u);  // the hair came along
  EXPECT_EQ(first->head()->parent(), first->node());
  EXPECT_NEAR(first->head()->Width(), 40, 1e-9);

  // Nothing is answered between this call and the check, so the head can only come from the cache.
  // It is scaled for this node to 20, whatever the first node asked for, and the request count
  // stays at 1.
  auto second = ui.getHead(std::string(kNovaId), 20, &kit.sharedUI());
  ASSERT_TRUE(second->head());
  EXPECT_NEAR(second->head()->Width(), 20, 1e-9);
  EXPECT_EQ(avatarRequests(kNovaId), 1);

  // ignoreCache fetches again and replaces the cached head.
  auto fresh = ui.getHead(std::string(kNovaId), std::nullopt, nullptr, HeadConfig{.ignoreCache = true});
  // A cached head exists at this point, yet the node starts empty, because ignoreCache waits for
  // the new answer.
  EXPECT_FALSE(fresh->head());
  EXPECT_DOUBLE_EQ(fresh->node()->Width(), UIAvatar::DEFAULT_SIZE);
  answerHead(kNovaId, R"({"hair":"nova.star_hair","eyesColor":{"r":1,"g":2,"b":3}})", "nova.star_hair");
  ASSERT_TRUE(fresh->head());
  // The old shape is still held by `cached`, so its address can't be reused and differing pointers
  // do mean a different shape.
  EXPECT_NE(ui.cachedHead(std::string(kNovaId)), cached);
  EXPECT_EQ(avatar.getEyesColor(*ui.cachedHead(std::string(kNovaId))), RgbaColor(1, 2, 3));

  ui.clearCache();
  EXPECT_FALSE(ui.cachedHead(std::string(kNovaId)));
  // A failed fetch prints its error and leaves the node empty.
  auto failed = ui.getHead(std::string(kPixelId));
  f.answerAvatar(kPixelId, 404, "");
  EXPECT_EQ(f.world.console().last(), "Error (404): can't get avatar.");
  EXPECT_FALSE(failed->head());
  EXPECT_FALSE(ui.cachedHead(std::string(kPixelId)));
}

TEST_F(UIAvatarTest, NodesStaySquare) {
  auto node = ui.getHead(std::string(kNovaId));
  auto frame = node->node();
  EXPECT_DOUBLE_EQ(frame->Height(), UIAvatar::DEFAULT_SIZE);
  frame->setWidth(50);  // before the head arrives: it takes the side it finds
  answerHead(kNovaId);
  ASSERT_TRUE(node->head());
  EXPECT_NEAR(node->head()->Width(), 50, 1e-9);
  struct Case {
    bool height;
    double value;
  };
  // Each case sets one side and expects the frame and its background to follow on both. Setting
  // the width from 50 to 100, for example, has to give a height of 100 as well.
  for (const auto& c : {Case{false, 100}, Case{true, 80}, Case{false, 12}}) {
    c.height ? frame->setHeight(c.value) : frame->setWidth(c.value);
    EXPECT_DOUBLE_EQ(frame->Width(), c.value);
    EXPECT_DOUBLE_EQ(frame->Height(), c.value);
    // The head is measured only along the side that was set, as its own proportions need not be
    // square.
    EXPECT_NEAR(c.height ? node->head()->Height() : node->head()->Width(), c.value, 1e-9);
    EXPECT_DOUBLE_EQ(frame->background()->width(), c.value);
    EXPECT_DOUBLE_EQ(frame->background()->height(), c.value);
  }
}

TEST_F(UIAvatarTest, TheLocalPlayersBodyShowsAtOnceAndRefreshKeepsItsPlace) {
  auto player = f.arriveLocal();
  auto avatarBody = avatarBodyOf(*player);
  // The pitch goes on the player's own head. The copy in the node has to show a level head, while
  // the original keeps its 0.4.
  avatarBody->head()->setLocalRotation(EulerRotation(0.4, 0, 0));  // the head pitch
  auto node = ui.get("me", 100, BodyConfig{.localPlayer = true});
  ASSERT_TRUE(node->body());
  EXPECT_TRUE(node->canRefresh());
  EXPECT_NEAR(node->body()->Width(), 100, 1e-9);
  // Setting the width it already has must leave the body's size alone.
  node->node()->setWidth(100);
  EXPECT_NEAR(node->body()->Width(), 100, 1e-9);
  EXPECT_EQ(shown(node->body())->findDescendant("Head")->localRotation(), EulerRotation());
  EXPECT_EQ(avatarBody->head()->localRotation(), EulerRotation(0.4, 0, 0));

  // The body is taken out of the node's own frame and given a parent, position, rotation and width
  // of its own. Refresh builds a new ShapeNode, so all four have to be carried over from the old
  // one.
  auto holder = kit.sharedUI().createFrame();
  node->body()->setParent(UINodePtr(holder));
  node->body()->setPos(Vec2(10, 20));
  shown(node->body())->setLocalRotation(EulerRotation(0, 1.2, 0));
  node->body()->setWidth(60);
  // Held weakly so that the test itself doesn't keep the old body alive. That it expires after
  // refresh shows that neither the UI node nor the holder still owns it.
  std::weak_ptr<ShapeNode> old = node->body();
  // The avatar changes, then the node refreshes.
  avatar.setEyesColor(*player, RgbaColor(9, 99, 199));
  node->refresh();
  EXPECT_TRUE(old.expired());
  ASSERT_TRUE(node->body());
  EXPECT_EQ(node->body()->parent(), holder);
  EXPECT_EQ(Vec2(node->body()->pos().x, node->body()->pos().y), Vec2(10, 20));
  EXPECT_EQ(shown(node->body())->localRotation(), EulerRotation(0, 1.2, 0));
  EXPECT_NEAR(node->body()->Width(), 60, 1e-9);
  // The colour was changed after the first copy was made, so finding it here proves that refresh
  // copied the player again.
  EXPECT_EQ(avatar.getEyesColor(*shown(node->body())), RgbaColor(9, 99, 199));
}

// Asking for the local player's body before there is one is no error. The node stays empty and
// remembers the requested 70, which the later refresh applies.
TEST_F(UIAvatarTest, WithoutALocalPlayerTheNodeWaitsForRefresh) {
  auto node = ui.get("me", 70, BodyConfig{.localPlayer = true});
  EXPECT_FALSE(node->body());
  f.arriveLocal();
  node->refresh();
  ASSERT_TRUE(node->body());
  EXPECT_NEAR(node->body()->Width(), 70, 1e-9);
  EXPECT_EQ(node->body()->parent(), node->node());
  // A head node can't be refreshed, unlike a body node of the local player.
  EXPECT_FALSE(ui.getHead(std::string(kNovaId))->canRefresh());
}

TEST_F(UIAvatarTest, AnotherUsersBodyIsHeldOnlyUntilCopied) {
  auto node = ui.get(std::string(kPixelId), 90);
  EXPECT_FALSE(node->body());
  // The fetched body is watched through a weak pointer, since a shared one would keep it alive and
  // spoil the expiry check at the end.
  std::weak_ptr<AvatarBody> fetched = node->pendingBody();
  ASSERT_FALSE(fetched.expired());
  EXPECT_FALSE(node->canRefresh());
  // The record names only boots, so the other three wearables released below are the official
  // ones.
  f.answerAvatar(kPixelId, 200, R"({"boots":"pixel.neon_boots"})");
  for (const char* name : {"official.hair", "official.jacket", "official.pants", "pixel.neon_boots"}) f.release(name);
  ASSERT_TRUE(node->body());
  EXPECT_NEAR(node->body()->Width(), 90, 1e-9);
  EXPECT_TRUE(shown(node->body())->findDescendant("RightFoot"));
  // The fetched body is gone once copied.
  EXPECT_TRUE(fetched.expired());

  // A failure reaches the console as a script error; other answers still arrive.
  auto failed = ui.get(std::string(kNovaId));
  // Both requests are open when the first one fails, which shows that the error of one node
  // doesn't hold up the answer of another.
  auto fine = ui.getHead(std::string(kPixelId));
  f.answerAvatar(kNovaId, 500, "");
  answerHead(kPixelId);
  // Searches all the output, so the check doesn't depend on the error being the last line printed.
  EXPECT_NE(std::find(f.lines().begin(), f.lines().end(), "❌ Error (500): can't get avatar."), f.lines().end());
  EXPECT_FALSE(failed->body());
  EXPECT_TRUE(fine->head());
}

TEST_F(UIAvatarTest, FilledAndRemovedNodesKeepNothingAlive) {
  // This variable hides the fixture's shown() helper within the test.
  std::weak_ptr<ShapeNode> shown;
  {
    // The inner scope ends the test's own hold on the node. With the frame removed as well,
    // anything still owning the body would keep `shown` from expiring.
    auto node = ui.get(std::string(kPixelId));
    // An empty record names no wearables, so all four official ones have to be released before the
    // body is filled.
    f.answerAvatar(kPixelId, 200, "{}");
    for (const char* name : {"official.hair", "official.jacket", "official.pants", "official.boots"}) f.release(name);
    ASSERT_TRUE(node->body());
    shown = node->body();
    node->node()->remove();
  }
  EXPECT_TRUE(shown.expired());
  // A node removed before its answer: the answer finds nothing to fill.
  auto gone = ui.get(std::string(kNovaId));
  // Both weak pointers have to be taken before reset, while the node can still be reached.
  std::weak_ptr<UIAvatarNode> weakGone = gone;
  std::weak_ptr<AvatarBody> fetched = gone->pendingBody();
  gone->node()->remove();
  gone.reset();
  EXPECT_TRUE(weakGone.expired());
  EXPECT_TRUE(fetched.expired());
  f.answerAvatar(kNovaId, 200, "{}");
  // Runs a step with no time passing, so work left over from the late answer would show up in the
  // pending items.
  f.world.step(0.0);
  EXPECT_TRUE(f.items.pending.empty());  // the body went with its node: no wearable is loaded
}

TEST_F(UIAvatarTest, PreloadHeadsFetchesWhatIsNotCached) {
  ui.preloadHeads(std::string(kNovaId));
  EXPECT_EQ(avatarRequests(kNovaId), 1);
  answerHead(kNovaId);
  ui.preloadHeads(std::string(kNovaId));
  EXPECT_EQ(avatarRequests(kNovaId), 1);
  auto head = ui.getHead(std::string(kNovaId));
  EXPECT_TRUE(head->head());  // served by the preloaded head

  const std::string third = "00000000-0000-4000-8000-000000000003";
  // This player object is made directly and never arrives in the world; preloading takes the user
  // from it.
  auto pixel = PlayerObject::create({2, std::string(kPixelId), "", false});
  // One list mixes a cached id, a player, an uncached id and a null player. Only the two uncached
  // users cause a request, and the null entry is passed over.
  ui.preloadHeads({std::string(kNovaId), pixel, third, PlayerObjectPtr()});
  EXPECT_EQ(avatarRequests(kNovaId), 1);
  EXPECT_EQ(avatarRequests(kPixelId), 1);
  EXPECT_EQ(avatarRequests(third), 1);
  answerHead(kPixelId);
  EXPECT_TRUE(ui.cachedHead(std::string(kPixelId)));
  // Errors are ignored.
  f.world.console().clear();
  f.answerAvatar(third, 404, "");
  EXPECT_TRUE(f.lines().empty());
  EXPECT_FALSE(ui.cachedHead(third));
}

TEST_F(UIAvatarTest, ColourSettersRecolourTheNodeAndTheLocalPlayer) {
  auto player = f.arriveLocal();
  // The node shows another user's head, so a change on the local player can't come from the two
  // sharing a shape.
  auto node = ui.getHead(std::string(kPixelId));
  answerHead(kPixelId);
  auto nodeHead = shown(node->head());
  ASSERT_TRUE(nodeHead);
  const auto playerMouth = avatar.getMouthColor(*player);
  const RgbaColor c(12, 34, 56);

  // With true as the last argument only the node is recoloured; the player's mouth keeps the
  // colour saved above. Without it, the local player is recoloured too.
  ui.setMouthColor(*node->node(), c, true);
  EXPECT_EQ(avatar.getMouthColor(*nodeHead), c);
  EXPECT_EQ(avatar.getMouthColor(*player), playerMouth);
  ui.setMouthColor(*node->node(), RgbaColor(1, 1, 1));
  EXPECT_EQ(avatar.getMouthColor(*player), RgbaColor(1, 1, 1));
  ui.setNoseColor(*node->node(), c, true);
  EXPECT_EQ(avatar.getNoseColor(*nodeHead), c);
  EXPECT_NE(avatar.getNoseColor(*player), c);
  ui.setNoseColor(*node->node(), c);
  EXPECT_EQ(avatar.getNoseColor(*player), c);

  ui.setEyesColor(*node->node(), c);
  EXPECT_EQ(avatar.getEyesColor(*nodeHead), c);
  // Setting the eyes also sets a second palette entry, derived from the same colour with its
  // brightness lowered by 0.15.
  EXPECT_EQ(nodeHead->palette().color(UIAvatar::EYES_DARK_PALETTE_INDEX), c.withBrightnessDiff(-0.15));
  EXPECT_EQ(avatar.getEyesColor(*player), c);

  const RgbaColor skin1(200, 10, 10), skin2(190, 20, 20);
  // The third argument is the nose colour. Left empty, it keeps the c set earlier, while the mouth
  // changes to 3, 3, 3.
  ui.setSkinColor(*node->node(), skin1, skin2, std::nullopt, RgbaColor(3, 3, 3));
  EXPECT_EQ(nodeHead->palette().color(1), skin1);
  EXPECT_EQ(nodeHead->palette().color(2), skin2);
  EXPECT_EQ(avatar.getNoseColor(*nodeHead), c);  // absent: left as it was
  EXPECT_EQ(avatar.getMouthColor(*nodeHead), RgbaColor(3, 3, 3));
  auto body = avatarBodyOf(*player);
  // The palettes are laid out differently: the first skin colour sits at index 1 on the head but
  // at index 2 on the body.
  EXPECT_EQ(body->head()->palette().color(1), skin1);
  EXPECT_EQ(body->palette().color(2), skin1);
  EXPECT_EQ(avatar.getMouthColor(*player), RgbaColor(3, 3, 3));
}

}  // namespace
}  // namespace oblar
