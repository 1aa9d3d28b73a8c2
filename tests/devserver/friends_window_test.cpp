// The friends window against the local web service through the real clients.
#include <gtest/gtest.h>

#include "tests/support/clients_fixture.hpp"
#include "shell/friends.hpp"
#include "ui/uikit.hpp"

namespace oblar::devserver::testing {
namespace {

class FriendsWindowTest : public ClientsFixture {
 protected:
  // Opens the window at a fixed 600 by 500 for whoever is signed in, and settles so that its first
  // lists are loaded before a test looks.
  std::shared_ptr<FriendsModal> open() {
    auto& kit = f_.world.require<UIKit>();
    auto w = f_.world.require<FriendsModule>(f_.access())
                 .create([] { return 600.0; }, [] { return 500.0; }, [](Modal&, bool) {}, &kit.sharedUI());
    settle();
    return w;
  }
  // Frames until every request answered and the search delay passed.
  void settle() {
    // The condition looks at no result: it counts its own calls and holds from the 41st. Forty
    // frames of 0.05 s make 2 s of world time.
    int quiet = 0;
    oblar::testing::pumpUntil(*http_, [&] { f_.world.step(0.05); }, [&] { return ++quiet > 40; });
  }
  // Collects only text nodes that are direct children of a row, so the caption of the row's button
  // is left out.
  static std::vector<std::string> names(const FriendsModal& w) {
    std::vector<std::string> out;
    for (const auto& row : w.rows()) {
      for (const auto& c : row->children()) {
        if (std::dynamic_pointer_cast<TextNode>(c)) out.push_back(c->Text());
      }
    }
    return out;
  }
};

TEST_F(FriendsWindowTest, ARequestFromTheSearchIsSentReceivedAcceptedAndListed) {
  // The order matters: alice joins last and is therefore the user the first window opens for.
  Account bob = join("bob");
  Account alice = join("alice");
  auto w = open();
  w->addFriendButton()->release();
  w->searchInput()->setText("bob");
  settle();
  ASSERT_EQ(names(*w), std::vector<std::string>{"bob"});
  auto add = std::dynamic_pointer_cast<ButtonNode>(w->rows()[0]->children().back());
  ASSERT_TRUE(add);
  EXPECT_EQ(add->Text(), "➕");
  add->release();
  settle();
  // The count in the tab bar re-lays the window out: the row is drawn again, marked as sent.
  ASSERT_EQ(w->rows().size(), 1u);
  // The row is fetched again because the button held in add belongs to the row drawn before the
  // request was sent.
  EXPECT_EQ(w->rows()[0]->children().back()->Text(), "✅");
  EXPECT_EQ(w->sentButton()->Text(), "Sent (1)");
  w->sentButton()->release();
  settle();
  EXPECT_EQ(names(*w), std::vector<std::string>{"bob"});
  w->close();

  signIn(bob);
  auto b = open();
  EXPECT_EQ(b->receivedButton()->Text(), "Received (1)");
  b->receivedButton()->release();
  settle();
  ASSERT_EQ(names(*b), std::vector<std::string>{"alice"});
  auto accept = std::dynamic_pointer_cast<ButtonNode>(b->rows()[0]->children().back());
  // Here the check mark is the button that accepts, whereas in the search rows it marks a request
  // already sent.
  ASSERT_EQ(accept->Text(), "✅");
  accept->release();
  settle();
  EXPECT_TRUE(b->rows().empty());
  EXPECT_EQ(b->receivedButton()->Text(), "Received");
  b->friendsButton()->release();
  settle();
  EXPECT_EQ(names(*b), std::vector<std::string>{"alice"});
  b->close();

  signIn(alice);
  auto a = open();
  // No tab is pressed first, so this also shows that the window opens on the friends list.
  EXPECT_EQ(names(*a), std::vector<std::string>{"bob"});
  EXPECT_EQ(a->sentButton()->Text(), "Sent");
}

}  // namespace
}  // namespace oblar::devserver::testing
