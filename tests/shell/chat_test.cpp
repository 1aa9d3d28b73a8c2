/*
 * Exercises the chat module without a window: what typed text becomes, what leaves on the network
 * link and which incoming events are stored. Typed text is handled at once, so its results are
 * read right after sendText, whereas a received event waits for the next world step. A recording
 * link keeps what was sent, which lets a test compare the stored message with the one on the wire.
 * Every test, and every row of the table-driven ones, builds its own ChatFixture, so no message,
 * history entry or listener carries over.
 */
#include "shell/chat.hpp"

#include <gtest/gtest.h>

#include "core/localevent.hpp"
#include "platform/network.hpp"
#include "platform/world_services.hpp"
#include "play/ui_avatar.hpp"
#include "tests/support/head_requests.hpp"
#include "tests/support/ui_fixture.hpp"

namespace oblar::testing {
namespace {

using Chan = ChatModule::Channels;

// What a world sent on its network link.
struct RecordingLink : NetworkLink {
  struct Sent {
    Recipients to;
    EventFields fields;
  };
  std::vector<Sent> sent;
  // Keeps copies of both arguments, so the tests can read them after the call has returned.
  void send(const Recipients& to, const EventFields& fields) override { sent.push_back({to, fields}); }
  void close() override {}
};

// Sets up three players, of whom "me" is local. The ids matter to the tests: bob is 2, the number
// expected in the recipient list of a private message. The players arrive and the link is attached
// before chat is loaded, so the store starts empty.
struct ChatFixture : UIFixture {
  HeadRequests heads{platform};
  Players& players = world.require<Players>();
  Network& network = world.require<Network>();
  std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();
  PlayerObjectPtr me, bob;
  ChatModule* chatPtr = nullptr;

  ChatFixture() {
    me = players.arrive({1, "me", "u1", true});
    bob = players.arrive({2, "bob", "u2", false});
    players.arrive({3, "carl", "u3", false});
    network.attach(link);
    chatPtr = &world.require<ChatModule>(access());
  }
  ChatModule& chat() { return *chatPtr; }
  // Null when nothing is stored, so tests check it before reading fields they can't otherwise
  // count on.
  MsgInfoPtr last() { return chat().messages().empty() ? nullptr : chat().messages().back(); }
  // A "chatMsg" from player `from`, as the network delivers it on the next frame.
  void receive(const PlayerInfo& from, const std::string& content, std::string action = "chatMsg") {
    // The sender travels beside the content, not within it. That lets a test put one name in the
    // JSON text and another on the event.
    network.receive({NetworkMessage::Kind::Event, from, {{"action", Value(action)}, {"content", Value(content)}}});
  }
};

// Each row gives one typed line and all that should follow from it. A whisper without a name
// vanishes silently, one to a stranger or to oneself leaves a local notice, and a slash word that
// isn't a complete chat prefix is taken as a command, as with "/a" alone.
TEST(ChatTest, SendParsing) {
  struct Case {
    std::string input;
    std::optional<int> type;  // stored message's type; absent: nothing stored
    std::string message;
    std::optional<std::string> receiver;
    int sent;  // network sends
    std::string console;
  };
  const std::vector<Case> cases = {
      {"hello", Chan::Local, "hello", {}, 1, ""},
      {"/a hello", Chan::Global, "hello", {}, 1, ""},
      {"/l hi", Chan::Local, "hi", {}, 1, ""},
      {"/w bob hi there", Chan::Private, "hi there", "bob", 1, ""},
      {"/w bob", Chan::Private, "", "bob", 1, ""},
      {"/w nobody hi", Chan::Info, "nobody is not currently in your game.", {}, 0, ""},
      {"/w me hi", Chan::Warning, "⚠️ You are trying to send a message to yourself.", {}, 0, ""},
      {"/w ", {}, "", {}, 0, ""},
      {"/w    ", {}, "", {}, 0, ""},
      {"/a", {}, "", {}, 0, "⚠️ not authorized to run commands"},
      {"/dance", {}, "", {}, 0, "⚠️ not authorized to run commands"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ChatFixture f;
    f.chat().sendText(c.input);
    ASSERT_EQ(f.link->sent.size(), static_cast<std::size_t>(c.sent));
    // Compared in every case, so an empty string here also checks that nothing was printed.
    EXPECT_EQ(f.world.console().last(), c.console);
    if (!c.type) {
      EXPECT_TRUE(f.chat().messages().empty());
      continue;
    }
    ASSERT_EQ(f.chat().messages().size(), 1u);
    auto m = f.last();
    EXPECT_EQ(m->type, *c.type);
    EXPECT_EQ(m->message, c.message);
    // Turns a null receiver into an empty optional, so that both kinds of message can be compared
    // with the table.
    EXPECT_EQ(m->receiver ? std::optional(m->receiver->username) : std::nullopt, c.receiver);
    if (c.sent) {
      ASSERT_TRUE(m->sender);
      EXPECT_EQ(m->sender->id, "u1");
      EXPECT_EQ(f.link->sent[0].fields.at("action"), Value("chatMsg"));
      // The wire carries the encoding of the very message that was stored, not of the raw input;
      // the "/w bob" prefix is already gone.
      EXPECT_EQ(*f.link->sent[0].fields.at("content").asText(), chat::encode(*m));
      const auto& to = f.link->sent[0].to;
      if (c.receiver) {
        // A private message is addressed to bob's id alone. Local and global ones go to all the
        // others.
        EXPECT_EQ(to.kind(), Recipients::Kind::Listed);
        EXPECT_EQ(to.ids(), std::vector<int>{2});
      } else {
        EXPECT_EQ(to.kind(), Recipients::Kind::Others);
      }
    }
  }
}

TEST(ChatTest, CommandsEnterTheHistoryAndRunWithPermission) {
  ChatFixture f;
  auto& services = f.world.require<WorldServices>();
  std::vector<std::string> ran;
  // The handler gets the command without its slash, while the history keeps the line as typed.
  services.setCommandHandler([&](const std::string& c) { ran.push_back(c); });
  f.chat().sendText("/refused");
  services.setCommandsAllowed(true);
  f.chat().sendText("/dance now");
  EXPECT_EQ(ran, std::vector<std::string>{"dance now"});
  auto& history = services.commandHistory(f.access());
  EXPECT_EQ(history.entry(1), "/dance now");
  // Entry 1 is the newest. The refused command is there too, since a line enters the history
  // whether or not it may run.
  EXPECT_EQ(history.entry(2), "/refused");
  EXPECT_TRUE(f.chat().messages().empty());
}

TEST(ChatTest, OnChatCapturesRewritesAndSurvivesABadListener) {
  ChatFixture f;
  // A listener that returns true captures the message: it is neither stored nor sent.
  auto capture = f.bus.Listen(LocalEvent::Name::OnChat, [](const Args&) { return true; });
  f.chat().sendText("secret");
  EXPECT_TRUE(f.chat().messages().empty());
  EXPECT_TRUE(f.link->sent.empty());
  // Has to go before the next part, or it would swallow those messages as well.
  capture->Remove();

  auto bad = f.bus.Listen(LocalEvent::Name::OnChat, [](const Args& a) {
    // The payload rejects this key. The error is printed and this listener is disabled, but the
    // message still goes on to the next one.
    a[0].asObjectOf<ChatPayload>()->set("colour", Value("red"));
  });
  auto rewrite = f.bus.Listen(LocalEvent::Name::OnChat, [](const Args& a) {
    auto p = a[0].asObjectOf<ChatPayload>();
    EXPECT_TRUE(p->get("other").isNil());
    // The message has to stay text. The throw is caught by the macro here, so this listener stays
    // active and can rewrite the next message too.
    EXPECT_THROW(p->set("message", Value(3)), ScriptError);
    p->set("message", Value(p->message() + "!"));
  });
  f.chat().sendText("hi");
  ASSERT_TRUE(f.last());
  EXPECT_EQ(f.last()->message, "hi!");
  EXPECT_EQ(f.link->sent.size(), 1u);
  EXPECT_NE(f.lines().front().find("payload.colour can't be set."), std::string::npos);
  EXPECT_NE(f.lines().front().find("(function disabled)"), std::string::npos);
  // A second message shows that the rewriting listener still works after the other one was
  // disabled.
  f.chat().sendText("again");
  EXPECT_EQ(f.last()->message, "again!");
}

TEST(ChatTest, AnOverlongMessageIsCutAtACharacterBoundary) {
  ChatFixture f;
  // In UTF-8 the é takes two bytes, here the 1000th and 1001st. A cut at 1000 bytes would split
  // it, so the text ends before it, at 999.
  std::string text = std::string(999, 'a') + "é" + "tail";
  f.chat().sendText(text);
  ASSERT_TRUE(f.last());
  EXPECT_EQ(f.last()->message, std::string(999, 'a'));
}

TEST(ChatTest, TrimKeepsTheFortyNewestOnceSixtyAreStored) {
  // The two values lie on either side of the threshold: 59 messages are all kept, 60 are cut to
  // 40.
  for (int stored : {59, 60}) {
    SCOPED_TRACE(stored);
    ChatFixture f;
    for (int i = 0; i < stored; ++i) f.bus.Send(LocalEvent::Name::InfoMessage, {Value(std::to_string(i))});
    // The trim is looked for after a little over ten seconds of running, not right after the last
    // message.
    f.run(10.05);
    const auto& m = f.chat().messages();
    const int kept = stored >= 60 ? 40 : stored;
    ASSERT_EQ(m.size(), static_cast<std::size_t>(kept));
    // With 60 stored, 60 - 40 = 20, so the oldest one left is "20" and the newest is still "59".
    // With 59 the oldest is "0".
    EXPECT_EQ(m.front()->message, std::to_string(stored - kept));
    EXPECT_EQ(m.back()->message, std::to_string(stored - 1));
  }
}

TEST(ChatTest, HistoryUpAndDown) {
  ChatFixture f;
  auto& history = f.world.require<WorldServices>().commandHistory(f.access());
  // With an empty history there is nothing to show, which is told apart from an empty text.
  EXPECT_EQ(f.chat().historyUp(), std::nullopt);
  history.add("/old");
  history.add("/new");
  EXPECT_EQ(f.chat().historyUp(), "/new");
  EXPECT_EQ(f.chat().historyUp(), "/old");
  // Going up stops at the oldest entry and repeats it.
  EXPECT_EQ(f.chat().historyUp(), "/old");
  EXPECT_EQ(f.chat().historyDown(), "/new");
  // Going down past the newest entry gives an empty text and leaves the history; a further step
  // down has nothing to give.
  EXPECT_EQ(f.chat().historyDown(), "");
  EXPECT_EQ(f.chat().historyDown(), std::nullopt);
  f.chat().historyUp();
  f.chat().inputChanged("/new");  // the entry itself keeps the position
  // The index counts like entry(): 1 is the newest command.
  EXPECT_EQ(f.chat().lastCommandIndex(), 1u);
  // Text that differs from the entry counts as typing and drops the position.
  f.chat().inputChanged("/ne");
  EXPECT_EQ(f.chat().lastCommandIndex(), std::nullopt);
}

TEST(ChatTest, DatesAreTheAuthorsLocalClock) {
  // The month comes before the day, so 7 March is written 03-07.
  EXPECT_EQ(chat::formatDate({2024, 3, 7, 14, 5, 9}), "03-07-2024T14:05:09Z");
  EXPECT_EQ(chat::timeLabel("03-07-2024T14:05:09Z"), "[14:05]");
  struct Case {
    int offsetMinutes;
    std::string date;
  };
  // 7 March 2024 14:05:09 UTC.
  for (const auto& c : {Case{0, "03-07-2024T14:05:09Z"}, Case{-600, "03-07-2024T04:05:09Z"},
                        Case{600, "03-08-2024T00:05:09Z"}}) {
    ChatFixture f;
    // The clock takes milliseconds. It and the offset have to be set before sending, because the
    // message is dated then. An offset of 600 minutes moves 14:05 on by ten hours to 00:05 of the
    // next day, so the date has to change with the hour.
    f.wallClock->set(1709820309000);
    f.platform.setUtcOffsetMinutes(c.offsetMinutes);
    f.chat().sendText("hi");
    EXPECT_EQ(f.last()->date, c.date);
  }
}

TEST(ChatTest, ReceivedMessagesAreCheckedAndAlwaysCaptured) {
  const std::string date = "\"date\":\"03-07-2024T14:05:09Z\"";
  struct Case {
    std::string name;
    std::string content;
    bool stored;
  };
  // One character more than the 1000 that fit.
  const std::string longText(1001, 'x');
  const std::vector<Case> cases = {
      {"local", "{" + date + ",\"type\":2,\"message\":\"hi\"}", true},
      {"global", "{" + date + ",\"type\":3,\"message\":\"hi\"}", true},
      {"private to me", "{" + date + ",\"type\":4,\"message\":\"hi\",\"receiver\":{\"id\":\"u1\",\"username\":\"me\"}}",
       true},
      {"forged sender", "{" + date + ",\"type\":2,\"message\":\"hi\",\"sender\":{\"id\":\"u9\",\"username\":\"eve\"}}",
       true},
      {"info type", "{" + date + ",\"type\":1,\"message\":\"hi\"}", false},
      {"private to another", "{" + date + ",\"type\":4,\"message\":\"hi\",\"receiver\":{\"id\":\"u3\",\"username\":\"carl\"}}",
       false},
      {"local with receiver", "{" + date + ",\"type\":2,\"message\":\"hi\",\"receiver\":{\"id\":\"u1\",\"username\":\"me\"}}",
       false},
      {"no date", "{\"type\":2,\"message\":\"hi\"}", false},
      {"odd date", "{\"date\":\"2024-03-07 14:05\",\"type\":2,\"message\":\"hi\"}", false},
      {"text type", "{" + date + ",\"type\":\"2\",\"message\":\"hi\"}", false},
      {"number message", "{" + date + ",\"type\":2,\"message\":5}", false},
      {"sender not a record", "{" + date + ",\"type\":2,\"message\":\"hi\",\"sender\":\"eve\"}", false},
      {"too long", "{" + date + ",\"type\":2,\"message\":\"" + longText + "\"}", false},
      {"not json", "hello", false},
      {"a list", "[1,2]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChatFixture f;
    int later = 0;
    // Registered after chat, so it sees only what chat lets pass. It has to stay at 0 for the
    // rejected contents too: a chat event is captured even when nothing is stored.
    auto after = f.bus.Listen(LocalEvent::Name::DidReceiveEvent, [&](const Args&) { ++later; });
    f.receive({2, "bob", "u2", false}, c.content);
    f.world.step(0.016);
    EXPECT_EQ(later, 0);
    ASSERT_EQ(f.chat().messages().size(), c.stored ? 1u : 0u);
    if (c.stored) {
      ASSERT_TRUE(f.last()->sender);
      // The stored sender is the player the event came from. In the "forged sender" row the JSON
      // names eve, yet the message is kept under bob.
      EXPECT_EQ(f.last()->sender->id, "u2");
      EXPECT_EQ(f.last()->sender->username, "bob");
      EXPECT_EQ(f.last()->message, "hi");
    }
  }
}

TEST(ChatTest, OtherWorldEventsPassOn) {
  ChatFixture f;
  int later = 0;
  auto after = f.bus.Listen(LocalEvent::Name::DidReceiveEvent, [&](const Args&) { ++later; });
  // The action isn't "chatMsg", so chat leaves the event to the later listener.
  f.receive({2, "bob", "u2", false}, "{}", "jump");
  f.world.step(0.016);
  EXPECT_EQ(later, 1);
}

TEST(ChatTest, LocalLines) {
  ChatFixture f;
  std::vector<MsgInfoPtr> announced;
  auto l = f.bus.Listen(std::string(chat::kReceivedEvent),
                        [&](const Args& a) { announced.push_back(a[0].asObjectOf<MsgInfo>()); });
  f.players.arrive({4, "dana", "u4", false});
  f.players.depart(4);
  f.bus.Send(LocalEvent::Name::WarningMessage, {Value("careful")});
  f.bus.Send(LocalEvent::Name::ErrorMessage, {Value("broken")});
  // Carries no text and is ignored, so the five events sent give only four lines.
  f.bus.Send(LocalEvent::Name::InfoMessage, Args{});
  ASSERT_EQ(announced.size(), 4u);
  const std::vector<std::pair<int, std::string>> expected = {{Chan::Info, "dana joined the game."},
                                                             {Chan::Info, "dana left the game."},
                                                             {Chan::Warning, "⚠️ careful"},
                                                             {Chan::Error, "❌ broken"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(announced[i]->type, expected[i].first);
    EXPECT_EQ(announced[i]->message, expected[i].second);
    EXPECT_FALSE(announced[i]->sender);
    // Compares pointers: the announced object is the stored one itself, not a copy.
    EXPECT_EQ(announced[i], f.chat().messages()[i]);
  }
  // One request is expected, though dana both joins and leaves.
  EXPECT_EQ(f.heads.askedFor("dana"), 1);
}

}  // namespace
}  // namespace oblar::testing
