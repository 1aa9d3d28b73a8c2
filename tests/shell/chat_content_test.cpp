/*
 * Follows chat messages from the module's store to the rows of its window, first between three
 * worlds on a loopback network, then within a single world. Text sent through ChatModule is
 * stored, and the window content builds its rows from that store and from messages that come
 * later. Chat is loaded only after the players are in, and a message between worlds needs steps
 * before the other side can be checked, while a local send shows at once.
 */
#include <gtest/gtest.h>

#include "core/localevent.hpp"
#include "platform/network.hpp"
#include "play/ui_avatar.hpp"
#include "shell/chat.hpp"
#include "tests/support/head_requests.hpp"
#include "tests/support/ui_fixture.hpp"
#include "ui/modal.hpp"

namespace oblar::testing {
namespace {

using Chan = ChatModule::Channels;

// A world joined to a loopback network, with chat loaded.
struct Peer : UIFixture {
  HeadRequests heads{platform};
  // Null until load() has run, so chat() may be called only after that.
  ChatModule* chatPtr = nullptr;
  ChatModule& chat() { return *chatPtr; }
  void load() { chatPtr = &world.require<ChatModule>(access()); }
};

// The texts of a row's labels, in order.
std::vector<std::string> labels(const UINode& row) {
  std::vector<std::string> out;
  for (const auto& c : row.children()) {
    // Only direct children that are text count; other nodes in the row, such as a head, are passed
    // over.
    if (auto t = std::dynamic_pointer_cast<TextNode>(c)) out.push_back(t->Text());
  }
  return out;
}

// Walks backwards and stops at the first text node it meets. A row without labels gives an empty
// result.
std::optional<RgbaColor> lastLabelColor(const UINode& row) {
  for (auto it = row.children().rbegin(); it != row.children().rend(); ++it) {
    if (auto t = std::dynamic_pointer_cast<TextNode>(*it)) return t->Color();
  }
  return std::nullopt;
}

struct ThreeWorlds : ::testing::Test {
  LoopbackNetwork net;
  Peer alice, bob, carl;
  void SetUp() override {
    net.join(alice.world, "alice", "uA");
    net.join(bob.world, "bob", "uB");
    net.join(carl.world, "carl", "uC");
    // The joins are worked through before chat is loaded. A player who arrives while chat is
    // listening gets a "joined the game" line, which would upset the message counts below.
    step();
    for (auto* p : {&alice, &bob, &carl}) p->load();
  }
  void step() {
    // Two rounds, so that a world already stepped in the first can still take up what another
    // sends after it.
    for (int i = 0; i < 2; ++i) {
      for (auto* p : {&alice, &bob, &carl}) p->world.step(0.016);
    }
  }
};

TEST_F(ThreeWorlds, APrivateMessageReachesItsAddresseeAlone) {
  alice.chat().sendText("/w bob hi");
  step();
  // Created after the message was sent, so its row has to come from the store.
  auto window = alice.chat().createModalContent();
  ASSERT_EQ(bob.chat().messages().size(), 1u);
  EXPECT_TRUE(carl.chat().messages().empty());
  const auto& got = *bob.chat().messages()[0];
  EXPECT_EQ(got.type, Chan::Private);
  EXPECT_EQ(got.sender->username, "alice");
  EXPECT_EQ(got.receiver->id, "uB");

  // Alice's side: "to", bob's head, "bob: hi" in the private colour.
  auto mine = bob.chat().createModalContent();
  auto sent = window->messages();
  ASSERT_EQ(sent.size(), 1u);
  // Three labels are expected; the direction word stands at index 1 and the name with the text at
  // index 2.
  const auto sentLabels = labels(*sent[0]);
  ASSERT_EQ(sentLabels.size(), 3u);
  EXPECT_EQ(sentLabels[1], "to");
  EXPECT_EQ(sentLabels[2], "bob: hi");
  EXPECT_EQ(lastLabelColor(*sent[0]), RgbaColor(17, 169, 255));
  EXPECT_EQ(alice.heads.askedFor("uB"), 1);
  // Bob's side: "from", alice's head, "alice: hi".
  auto received = mine->messages();
  ASSERT_EQ(received.size(), 1u);
  const auto gotLabels = labels(*received[0]);
  EXPECT_EQ(gotLabels[1], "from");
  EXPECT_EQ(gotLabels[2], "alice: hi");
  EXPECT_EQ(bob.heads.askedFor("uA"), 1);
}

TEST_F(ThreeWorlds, AChannelMessageReachesTheOthersWithItsDate) {
  alice.chat().sendText("/a hello");
  step();
  for (auto* p : {&bob, &carl}) {
    ASSERT_EQ(p->chat().messages().size(), 1u);
    EXPECT_EQ(p->chat().messages()[0]->type, Chan::Global);
    // The receivers keep the date the author put on the message instead of stamping their own.
    EXPECT_EQ(p->chat().messages()[0]->date, alice.chat().messages()[0]->date);
  }
}

// Players arrive before load() so that the store starts without any arrival lines.
struct ChatWindowTest : Peer {
  ChatWindowTest() {
    auto& players = world.require<Players>();
    players.arrive({1, "me", "u1", true});
    players.arrive({2, "alice", "u2", false});
    load();
  }
  // Opens the content in a modal window as the menu does.
  std::shared_ptr<Modal> open(const ModalContentPtr& content) {
    return world.require<ModalModule>().create(
        content, [] { return 600.0; }, [] { return 400.0; }, [](Modal&, bool) {}, &ui);
  }
};

TEST(ChatWindow, RowsReplayTheStoreAndFollowNewMessages) {
  ChatWindowTest f;
  // Sent before the content exists, to test the replay; the "hello" further down tests the live
  // path.
  f.bus.Send(LocalEvent::Name::InfoMessage, {Value("alice joined the game.")});
  auto content = f.chat().createModalContent();
  auto window = f.open(content);
  f.run(0.1);
  ASSERT_EQ(content->messages().size(), 1u);
  EXPECT_EQ(labels(*content->messages()[0]).back(), "alice joined the game.");
  EXPECT_EQ(lastLabelColor(*content->messages()[0]), RgbaColor(30, 215, 96));
  f.chat().sendText("hello");
  auto rows = content->messages();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(labels(*rows[1]).back(), "me: hello");
  // The newest row stands at the bottom, the earlier one on top of it.
  EXPECT_EQ(rows[1]->pos().y, 0);
  // The lower row stands at 0, so the earlier one starts exactly at that row's height, with no gap
  // between them.
  EXPECT_EQ(rows[0]->pos().y, rows[1]->Height());
  EXPECT_TRUE(content->input()->Text().empty());
}

TEST(ChatWindow, RowsAboveTheAreaAreHidden) {
  ChatWindowTest f;
  auto content = f.chat().createModalContent();
  auto window = f.open(content);
  f.run(0.1);
  for (int i = 0; i < 60; ++i) f.chat().sendText("line " + std::to_string(i));
  auto rows = content->messages();
  EXPECT_TRUE(rows.back()->isVisible());
  // The oldest row is hidden rather than dropped: it is still in the list.
  EXPECT_FALSE(rows.front()->isVisible());
}

TEST(ChatWindow, TappingARowAddressesItsAuthor) {
  ChatWindowTest f;
  auto content = f.chat().createModalContent();
  auto window = f.open(content);
  f.bus.Send(LocalEvent::Name::InfoMessage, {Value("info")});
  f.chat().sendText("mine");
  auto rows = content->messages();
  // Releasing a row acts as the tap.
  rows[0]->release();
  EXPECT_TRUE(content->input()->Text().empty());  // an info line has no name
  rows[1]->release();
  // The trailing space lets the message be typed straight after the name.
  EXPECT_EQ(content->input()->Text(), "/w me ");
}

TEST(ChatWindow, SubmittingSendsAndAnEmptySubmitCloses) {
  ChatWindowTest f;
  auto content = f.chat().createModalContent();
  auto window = f.open(content);
  bool closed = false;
  window->didClose = [&](Modal&) { closed = true; };
  f.bus.Send(LocalEvent::Name::SetChatTextInput, {Value("/a hey")});
  EXPECT_EQ(content->input()->Text(), "/a hey");
  // The input holds text, so this submit sends it and leaves the window open. Only the later
  // submit, with the input empty, closes it.
  content->sendButton()->release();
  ASSERT_EQ(f.chat().messages().size(), 1u);
  EXPECT_EQ(f.chat().messages()[0]->type, Chan::Global);
  EXPECT_FALSE(closed);
  f.key("", 2);  // Return on the focused, empty input
  EXPECT_TRUE(closed);
  // Once resigned, the window no longer listens.
  f.bus.Send(LocalEvent::Name::SetChatTextInput, {Value("late")});
  // The closed content reports no rows, although this message is sent after the close.
  f.chat().sendText("after");
  EXPECT_EQ(content->messages().size(), 0u);
}

}  // namespace
}  // namespace oblar::testing
