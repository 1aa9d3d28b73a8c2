// The profile screen: configurations, the facts panel, links, the arrangement, activation,
// coins, friends and the drag.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "shell/shell_links.hpp"
#include "tests/content/profile_fixture.hpp"
#include "ui/alert.hpp"

namespace oblar::testing {
namespace {

using namespace profile;
// Checks the screen in two layers: plain functions called with worked values, then the whole
// screen in a simulated world where the test plays the web service. A request stays pending until
// the test answers it, in whatever order it picks, which is how loading texts, late answers and
// failures are reached. The balance and the friend lists are asked for when a profile is created,
// the user info when it becomes active, so tests that need the info show the profile in a modal
// first.
constexpr double kPi = std::numbers::pi;

// The friend count has a fraction to show that it is cut to 4, and TikTok is left out so that
// three links show.
const char* const kFullInfo =
    R"({"id":"x","username":"me","created":"2023-03-15T10:00:00Z","nbFriends":4.7,"bio":"Hello there",)"
    R"("discord":"dd","x":"xx","github":"gg"})";

struct ProfileTest : ::testing::Test, ProfileFixture {
  // Another player's profile is refused without both a user ID and a username, so both are given.
  ProfileContentPtr otherProfile() {
    return profiles().create(ProfileConfig{.isLocal = false, .userID = std::string(kOtherId), .username = "ada"});
  }
};

// --- Rules ---------------------------------------------------------------------------------

TEST(ProfileRules, DatesCoinsAndLinkTexts) {
  EXPECT_EQ(joinDateText("2023-03-15T10:00:00Z"), "📰 March 2023");
  EXPECT_EQ(joinDateText(std::nullopt), "📰");
  EXPECT_EQ(joinDateText("yesterday"), "📰");
  // Month 13 has the form of a date but isn't one, so it is dropped just like plain text.
  EXPECT_EQ(joinDateText("2023-13-15T10:00:00Z"), "📰");
  // The amount is cut, not rounded: 12.9 gives 12. A real zero is shown as a number.
  EXPECT_EQ(coinText(false, 12.9), "💰 12");
  EXPECT_EQ(coinText(false, 0), "💰 0");
  // A failed request, a missing total and NaN give the warning sign, so that an unknown balance
  // can't be read as an empty one.
  EXPECT_EQ(coinText(true, std::nullopt), "💰 ⚠️");
  EXPECT_EQ(coinText(false, std::nullopt), "💰 ⚠️");
  EXPECT_EQ(coinText(false, NAN), "💰 ⚠️");
  // The table runs Discord, TikTok, X, GitHub. X gets an @ in front and GitHub doesn't, and an
  // empty handle leaves the icon alone.
  EXPECT_EQ(linkText(kSocialLinks[3], "gg"), "🇬 gg");
  EXPECT_EQ(linkText(kSocialLinks[2], "xx"), "🇽 @xx");
  EXPECT_EQ(linkText(kSocialLinks[0], ""), "👾");
}

TEST(ProfileRules, LinkAddressesKeepTheHandleInOneSegment) {
  WorldFixture f;
  const ShellLinks& links = f.world.require<ShellLinks>();
  // The slash and the question mark are percent-encoded, so a handle can't add a path segment or a
  // query to the address.
  EXPECT_EQ(linkAddress(links, "x", "a/b?c"), "https://x.com/a%2Fb%3Fc");
  EXPECT_EQ(linkAddress(links, "tiktok", "a/b?c"), "https://www.tiktok.com/@a%2Fb%3Fc");
  // Dots are encoded here as well, although percent-encoding normally leaves them as they are.
  EXPECT_EQ(linkAddress(links, "github", ".."), "https://github.com/%2E%2E");
  // Discord has no address to open; its button copies the handle instead.
  EXPECT_EQ(linkAddress(links, "discord", "a/b"), std::nullopt);
  // The module gives the same object as above, so a change made through this reference is seen
  // through links too.
  ShellLinks& editable = f.world.require<ShellLinks>();
  editable.githubAddress = "javascript:alert(1)";
  EXPECT_EQ(linkAddress(links, "github", "me"), std::nullopt) << "only http(s) opens";
}

TEST(ProfileRules, ArrangementTable) {
  // The room is w x h and the panel a x b; side is the edge of the square preview, and size covers
  // panel and preview together.
  struct Case {
    double w, h, a, b;
    bool landscape;
    double side;
    Vec2 size;
  };
  // Side by side, the preview gets the width the panel leaves, at most 300: 500 - 300 = 200 in the
  // first row, 800 - 424 = 376 cut to 300 in the second, which makes 424 + 300 = 724 in all.
  // Stacked, it gets the height that is left: 800 - 300 = 500, cut to 300, which makes 300 + 300 =
  // 600.
  const Case cases[] = {
      // equal side-by-side and stacked sizes choose landscape
      {500, 500, 300, 300, true, 200, Vec2(500, 300)},
      {800, 400, 424, 200, true, 300, Vec2(724, 300)},
      // a tall narrow screen: the stacked size is larger, the preview goes above
      {400, 800, 400, 300, false, 300, Vec2(400, 600)},
      // wide screen but a wide panel: still stacked
      {700, 600, 650, 100, false, 300, Vec2(650, 400)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " panel " << c.a << " x " << c.b);
    const auto r = arrange(c.w, c.h, c.a, c.b);
    EXPECT_EQ(r.landscape, c.landscape);
    EXPECT_DOUBLE_EQ(r.avatarSize, c.side);
    EXPECT_EQ(r.size, c.size);
  }
  // The preview's share comes off the longer side: a quarter of it, held between 150 and 300. A
  // quarter of 400 is 100, so 150 goes and 250 is left; a quarter of 2000 is 500, so 300 goes and
  // 1700 is left.
  EXPECT_EQ(panelRoom(1000, 400), Vec2(750, 400));  // a quarter of 1000
  EXPECT_EQ(panelRoom(400, 1000), Vec2(400, 750));
  EXPECT_EQ(panelRoom(400, 300), Vec2(250, 300));   // at least 150
  EXPECT_EQ(panelRoom(2000, 500), Vec2(1700, 500));  // at most 300
}

TEST(ProfileRules, DragTurnsAndClampsPitch) {
  const EulerRotation start(0, kPi, 0);
  // Ten units sideways take 0.2 off the yaw, so one unit is 0.02 radians.
  auto r = dragRotation(start, 10, 0);
  EXPECT_DOUBLE_EQ(r.y, kPi - 0.2);
  EXPECT_DOUBLE_EQ(r.x, 0);
  // At 0.02 a unit this would be a pitch of 2.0, past the limit of 0.4 pi, about 1.26. The drag of
  // -300 after it runs into the limit on the other side.
  r = dragRotation(r, 0, 100);
  EXPECT_DOUBLE_EQ(r.x, 0.4 * kPi);
  r = dragRotation(r, 0, -300);
  EXPECT_DOUBLE_EQ(r.x, -0.4 * kPi);
}

// --- Creation --------------------------------------------------------------------------

TEST_F(ProfileTest, Configurations) {
  auto local = profiles().create();
  EXPECT_TRUE(local->isLocal());
  EXPECT_EQ(local->username(), "me");
  EXPECT_EQ(local->userID(), kUserId);
  EXPECT_EQ(local->profileNode()->instance(), &ui);
  EXPECT_EQ(local->title, "Profile");
  EXPECT_EQ(local->icon, "😛");
  ASSERT_EQ(local->bottomLeft().size(), 4u);
  EXPECT_EQ(local->bottomLeft()[0], local->editButton);
  // The switch stays off until a user-info answer has arrived, so nobody edits a record that isn't
  // there yet.
  EXPECT_TRUE(local->editButton->disabled());
  EXPECT_FALSE(local->infoModeButton->isVisible());
  EXPECT_EQ(local->bottomRight().front()->Text(), "💰 …");

  auto& system = kit.systemUI(access());
  auto onSystem = profiles().create(ProfileConfig{.uikit = &system});
  EXPECT_EQ(onSystem->profileNode()->instance(), &system);

  // The local profile shows the local player whatever the configuration holds.
  auto scripted = profiles().create(Value::map({{"isLocal", Value("no")}, {"username", Value("zed")}}));
  // The text "no" isn't the boolean false, so the profile stays local and the username "zed" is
  // passed over.
  EXPECT_TRUE(scripted->isLocal());
  EXPECT_EQ(scripted->username(), "me");

  auto other = otherProfile();
  EXPECT_EQ(other->username(), "ada");
  ASSERT_EQ(other->bottomCenter().size(), 2u);
  EXPECT_EQ(other->bottomCenter()[0]->Text(), "...");
  EXPECT_EQ(other->bottomCenter()[1]->Text(), "✨ Show Creations");

  // The three bad configurations below are refused with this one text, including the one where it
  // is the username that is empty.
  const std::string refusal = "profile:create(config): config.userID should be a valid userID";
  const std::pair<const char*, Value> bad[] = {
      {"username but no user ID", Value::map({{"isLocal", Value(false)}, {"username", Value("ada")}})},
      {"a user ID that is no text", Value::map({{"isLocal", Value(false)}, {"username", Value("ada")}, {"userID", Value(3)}})},
      {"an empty username", Value::map({{"isLocal", Value(false)}, {"username", Value("")}, {"userID", Value("u")}})},
  };
  for (const auto& [what, config] : bad) {
    try {
      profiles().create(config);
      ADD_FAILURE() << what;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.what(), refusal) << what;
    }
  }
  // The inner try checks the message and throws again, so that the outer check still sees the
  // error and its type.
  EXPECT_THROW(
      {
        try {
          profiles().create(Value("ada"));
        } catch (const ScriptError& e) {
          EXPECT_STREQ(e.what(), "profile:create(config): config should be a table");
          throw;
        }
      },
      ScriptError);
}

TEST_F(ProfileTest, FactsPanelLayouts) {
  auto p = profiles().create();
  auto modal = show(p);
  auto& info = *p->infoNode();
  EXPECT_EQ(p->activePanel(), p->infoNode());
  EXPECT_EQ(info.friends->Text(), "🙂 0");
  // Before an answer the text ends in a space; after an answer without a date, further down, the
  // icon stands alone.
  EXPECT_EQ(info.joined->Text(), "📰 ");

  // No bio and no handles: the username right above the facts.
  ASSERT_TRUE(answerInfo(kUserId, R"({"username":"me"})"));
  const double pad = theme.padding;
  EXPECT_FALSE(info.bio->isVisible());
  for (const auto& b : info.links) EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(info.joined->Text(), "📰");
  // The hidden bio and links must add neither height nor padding, so one padding between two rows
  // is all that is left.
  EXPECT_DOUBLE_EQ(info.node()->Height(), info.username->Height() + pad + info.trophies->Height());
  EXPECT_DOUBLE_EQ(info.username->pos().y, info.node()->Height() - info.username->Height());
  EXPECT_DOUBLE_EQ(info.trophies->pos().y, 0);

  // Three links: two rows, the second holding the GitHub button alone, centred.
  p->willResignActive(*p);
  p->didBecomeActive(*p);
  ASSERT_TRUE(answerInfo(kUserId, kFullInfo));
  EXPECT_EQ(info.friends->Text(), "🙂 4");
  EXPECT_EQ(info.joined->Text(), "📰 March 2023");
  EXPECT_EQ(info.bio->Text(), "Hello there");
  EXPECT_EQ(info.links[0]->Text(), "👾 @dd");
  EXPECT_FALSE(info.links[1]->isVisible());
  EXPECT_EQ(info.links[2]->Text(), "🇽 @xx");
  EXPECT_EQ(info.links[3]->Text(), "🇬 gg");
  const auto& discord = info.links[0];
  const auto& x = info.links[2];
  const auto& github = info.links[3];
  // The hidden TikTok button leaves no gap: X comes right after Discord, and GitHub starts the
  // next row, one button height and one padding further down.
  EXPECT_DOUBLE_EQ(discord->pos().y, x->pos().y);
  EXPECT_DOUBLE_EQ(x->pos().x, discord->pos().x + discord->Width() + pad);
  EXPECT_DOUBLE_EQ(github->pos().y, x->pos().y - github->Height() - pad);
  // Rows are centred in the content width, which stops at CONTENT_MAX_WIDTH even when the panel is
  // wider, so the middle is taken from the smaller of the two.
  const double w = std::min(CONTENT_MAX_WIDTH, info.node()->Width());
  EXPECT_NEAR(github->pos().x + github->Width() / 2, w / 2, 1e-9);
  EXPECT_FALSE(p->editButton->disabled()) << "the first good answer enables the switch";
}

TEST_F(ProfileTest, LinksOpenWithTheirHandleAsOneSegment) {
  auto p = profiles().create();
  auto modal = show(p);
  ASSERT_TRUE(answerInfo(kUserId, R"({"discord":"a/b?c","tiktok":"a/b?c","x":"a/b?c","github":"a/b?c"})"));
  auto& links = p->infoNode()->links;
  EXPECT_EQ(links[3]->Text(), "🇬 a/b?c") << "handles show as plain text";
  // The handle goes to the clipboard as it was typed, since encoding is for addresses only.
  links[0]->release();
  EXPECT_EQ(platform.deviceBridge().host().readClipboard(), "a/b?c");
  for (int i : {1, 2, 3}) links[i]->release();
  EXPECT_EQ(device.openedLinks, (std::vector<std::string>{"https://www.tiktok.com/@a%2Fb%3Fc", "https://x.com/a%2Fb%3Fc",
                                                          "https://github.com/a%2Fb%3Fc"}));
}

TEST_F(ProfileTest, ScreenArrangesPanelAndPreview) {
  auto p = profiles().create();
  auto modal = show(p, 900, 400);
  ASSERT_TRUE(answerInfo(kUserId, kFullInfo));
  run(0.05);
  const double m = theme.paddingBig;
  EXPECT_EQ(p->preferredLayout(), "landscape");
  auto panel = p->activePanel()->node();
  auto avatar = p->avatarNode()->node();
  const auto node = p->profileNode();
  // The panel sits one big padding in from the left, while the preview touches the right edge and
  // is centred in height.
  EXPECT_DOUBLE_EQ(panel->pos().x, m);
  EXPECT_DOUBLE_EQ(avatar->pos().x, node->Width() - avatar->Width());
  EXPECT_NEAR(avatar->pos().y + avatar->Height() / 2, node->Height() / 2, 1e-9);

  // A narrow, tall window stacks the preview above the panel.
  auto tall = profiles().create();
  auto tallModal = show(tall, 420, 900);
  // The first profile's request was answered above, so this answer goes to the second one.
  ASSERT_TRUE(answerInfo(kUserId, kFullInfo));
  run(0.05);
  EXPECT_EQ(tall->preferredLayout(), "portrait");
  auto tn = tall->profileNode();
  auto ta = tall->avatarNode()->node();
  // Positions count from the bottom, so this puts the preview's upper edge at the top of the node,
  // with the panel at the lower end.
  EXPECT_DOUBLE_EQ(ta->pos().y, tn->Height() - ta->Height());
  EXPECT_DOUBLE_EQ(tall->activePanel()->node()->pos().y, m);
}

// --- Activation, coins, friends ------------------------------------------------------------

TEST_F(ProfileTest, CoinsPushAndPopRefetchAndRelisten) {
  auto p = profiles().create();
  auto modal = show(p);
  EXPECT_TRUE(p->listening());
  EXPECT_EQ(requests(infoPath(kUserId)), 1);
  ASSERT_TRUE(answer("/users/self/balance", 200, R"({"total":41.9})"));
  EXPECT_EQ(p->coinButton->Text(), "💰 41");
  // The button pushes another screen onto the same modal, so the profile stops being the active
  // content without being closed.
  p->coinButton->release();
  run(0.05);
  EXPECT_FALSE(p->listening()) << "covered by the coin screen";
  ASSERT_NE(p->getModalIfContentIsActive(), modal);
  modal->pop();
  run(0.05);
  // Coming back activates the profile again, which takes up the listeners and fetches the user
  // info a second time.
  EXPECT_TRUE(p->listening());
  EXPECT_EQ(requests(infoPath(kUserId)), 2);
  // Answers of both fetches are read: the latest one overwrites the record.
  ASSERT_TRUE(answerInfo(kUserId, R"({"bio":"new"})"));
  EXPECT_EQ(p->userInfo.bio, "new");
}

TEST_F(ProfileTest, AFailedBalanceShowsAWarningNotZero) {
  auto p = profiles().create();
  // The balance is asked for on creation, so the failure can be played without showing a modal.
  ASSERT_TRUE(answer("/users/self/balance", 500, ""));
  EXPECT_EQ(p->coinButton->Text(), "💰 ⚠️");
  EXPECT_EQ(world.console().last(), "❌ Error (500): can't get balance.");
}

TEST_F(ProfileTest, FriendButtonTable) {
  struct Case {
    const char* name;
    const char* friends;  // list answer, or null for a failure
    const char* sent;
    bool sentFirst;
    const char* text;
    bool action;
  };
  const std::string id = "\"" + std::string(kOtherId) + "\"";
  const std::string in = "[" + id + "]";
  // Friendship wins over a sent request. When the friend list fails, the button keeps its loading
  // text even though the sent list names the user, because whether they are friends is still
  // unknown.
  const Case cases[] = {
      {"friends over sent", in.c_str(), in.c_str(), false, "Friends ❤️", false},
      {"friends, sent answers first", in.c_str(), "[]", true, "Friends ❤️", false},
      {"request sent", "[]", in.c_str(), false, "Request sent!", false},
      {"neither", "[]", "[\"u2\"]", true, "Add as Friend ➕", true},
      {"a failed list", nullptr, in.c_str(), false, "...", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = otherProfile();
    auto friends = [&] { ASSERT_TRUE(answer("/friend-relations", c.friends ? 200 : 500, c.friends ? c.friends : "")); };
    auto sent = [&] { ASSERT_TRUE(answer("/friend-requests-sent", 200, c.sent)); };
    c.sentFirst ? sent() : friends();
    EXPECT_EQ(p->friendButton->Text(), "...") << "one answer is not enough";
    c.sentFirst ? friends() : sent();
    EXPECT_EQ(p->friendButton->Text(), c.text);
    // Requests of earlier rows stay on record, so the count is compared with the one taken just
    // before the release.
    const auto before = sentTo(HttpMethod::Post, "/friend-request").size();
    p->friendButton->release();
    EXPECT_EQ(sentTo(HttpMethod::Post, "/friend-request").size(), before + (c.action ? 1 : 0));
    if (c.action) {
      // Answered here so that this request isn't left pending when the next row runs.
      ASSERT_TRUE(answer("/friend-request", 200, "{}"));
    }
  }
}

TEST_F(ProfileTest, FriendRequestsSentAndFailed) {
  world.require<MenuModule>(access());
  auto p = otherProfile();
  ASSERT_TRUE(answer("/friend-relations", 200, "[]"));
  ASSERT_TRUE(answer("/friend-requests-sent", 200, "[]"));
  p->friendButton->release();
  EXPECT_EQ(p->friendButton->Text(), "...");
  // The button is off while the request is on its way, so a second press can't send another one.
  EXPECT_TRUE(p->friendButton->disabled());
  const auto posts = sentTo(HttpMethod::Post, "/friend-request");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_NE(posts[0].body.find(std::string(kOtherId)), std::string::npos);
  ASSERT_TRUE(answer("/friend-request", 500, ""));
  EXPECT_EQ(p->friendButton->Text(), "Add as Friend ➕");
  // A failure has to give back both the text and the press, or the user could not try again.
  EXPECT_FALSE(p->friendButton->disabled());
  EXPECT_EQ(world.console().last(), "❌ http status not 200");
  auto& alert = world.require<MenuModule>(access()).alertModal();
  ASSERT_TRUE(alert);
  // The action stays: a second try succeeds.
  p->friendButton->release();
  ASSERT_TRUE(answer("/friend-request", 200, "{}"));
  EXPECT_EQ(p->friendButton->Text(), "Request sent!");
  p->friendButton->release();
  EXPECT_EQ(sentTo(HttpMethod::Post, "/friend-request").size(), 2u) << "no action once sent";
}

TEST_F(ProfileTest, AGuestSeesOnlyShowCreations) {
  // A world of its own, because the username is fixed when the fixture's player arrives. The name
  // "guest" makes the difference: no friend button is created and no friend list is asked for.
  ProfileFixture guestWorld("guest");
  auto p = guestWorld.profiles().create(
      ProfileConfig{.isLocal = false, .userID = std::string(kOtherId), .username = "ada"});
  ASSERT_EQ(p->bottomCenter().size(), 1u);
  EXPECT_EQ(p->bottomCenter()[0]->Text(), "✨ Show Creations");
  EXPECT_FALSE(p->friendButton);
  EXPECT_EQ(guestWorld.requests("/friend-relations"), 0);
}

TEST_F(ProfileTest, AnEarlyCloseCancelsTheInfoAndDropsLateAnswers) {
  auto other = otherProfile();
  auto modal = show(other);
  ASSERT_GE(pendingIndex(infoPath(kOtherId)), 0);
  // A weak pointer, so that the test itself doesn't keep the button alive. The check below accepts
  // a button that is gone as well as one that is merely removed.
  std::weak_ptr<ButtonNode> button = other->friendButton;
  modal->close();
  run(0.05);
  EXPECT_LT(pendingIndex(infoPath(kOtherId)), 0) << "the user-info request was cancelled";
  EXPECT_FALSE(other->listening());
  // Late friend answers find the button removed.
  ASSERT_TRUE(answer("/friend-relations", 200, "[]"));
  ASSERT_TRUE(answer("/friend-requests-sent", 200, "[]"));
  auto b = button.lock();
  EXPECT_TRUE(!b || b->isRemoved());

  auto local = profiles().create();
  auto m2 = show(local);
  m2->close();
  run(0.05);
  ASSERT_TRUE(answer("/users/self/balance", 200, R"({"total":5})"));  // dropped quietly
}

TEST_F(ProfileTest, DragTurnsTheBodyWhileActive) {
  auto p = profiles().create();
  auto modal = show(p);
  ASSERT_TRUE(p->avatarNode()->body());
  dragBy(10, 0);
  EXPECT_DOUBLE_EQ(p->avatarRot().y, kPi - 0.2);
  dragBy(0, 100);
  EXPECT_DOUBLE_EQ(p->avatarRot().x, 0.4 * kPi);
  const auto pivot = p->avatarNode()->body()->pivot();
  // Directions are compared instead of angles, because one rotation can be written with different
  // Euler angles. Pitch and yaw are multiplied in a fixed order, since swapping them would give
  // another direction.
  const Vec3 forward = rotate(pivot->localRotation(), Vec3(0, 0, 1));
  const Vec3 expected = rotate(EulerRotation(0.4 * kPi, 0, 0) * EulerRotation(0, kPi - 0.2, 0), Vec3(0, 0, 1));
  EXPECT_NEAR(forward.x, expected.x, 1e-9);
  EXPECT_NEAR(forward.y, expected.y, 1e-9);
  EXPECT_NEAR(forward.z, expected.z, 1e-9);
  // Covered: drags no longer turn it.
  p->willResignActive(*p);
  dragBy(10, 0);
  EXPECT_DOUBLE_EQ(p->avatarRot().y, kPi - 0.2);
}

TEST_F(ProfileTest, ShowCreationsAsksTheMenusAlert) {
  auto& menu = world.require<MenuModule>(access());
  auto p = otherProfile();
  // The alert is held by the menu module and not by a modal of the profile, so the button can be
  // tested without showing the profile.
  p->creationsButton->release();
  ASSERT_TRUE(menu.alertModal());
}

}  // namespace
}  // namespace oblar::testing
