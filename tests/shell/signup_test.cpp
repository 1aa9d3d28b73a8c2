/*
 * Tests the sign-up form at two levels: its rules as plain functions fed from tables, then the
 * whole screen driven through its widgets over a recording web client. A screen test sets text or
 * releases buttons, steps the world past the one-second wait, answers the held request by hand,
 * and reads back messages, request counts and recorded submits. The run times sit on either side
 * of that second: 0.5 or 0.9 must send nothing, 1.1 must send.
 */
#include "shell/signup.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/system_api.hpp"
#include "tests/support/fake_http.hpp"
#include "tests/support/menu_fixture.hpp"
#include "ui/uitheme.hpp"

namespace oblar::testing {
namespace {

using signup::Tone;

TEST(SignupRules, Dates) {
  // A fixed day keeps the future rows independent of the clock. Today itself passes and the day
  // after fails.
  const signup::Date today{2023, 11, 14};
  struct Case {
    std::optional<int> month, day, year;
    bool strict;
    std::string message;
  };
  // The first rows cover the century rule: 2000 divides by 400 and has a February 29, while 1900
  // divides by 100 but not by 400 and has none.
  const Case cases[] = {
      {2, 29, 2020, true, ""},
      {2, 29, 2000, true, ""},
      {2, 29, 1900, true, "❌ invalid date"},
      {2, 29, 2023, true, "❌ invalid date"},
      {4, 31, 2001, true, "❌ invalid date"},
      {6, 31, 2001, true, "❌ invalid date"},
      {9, 31, 2001, true, "❌ invalid date"},
      {11, 31, 2001, true, "❌ invalid date"},
      {12, 31, 2001, true, ""},
      {11, 14, 2023, true, ""},
      {11, 15, 2023, true, "❌ users from the future not allowed"},
      {12, 1, 2023, true, "❌ users from the future not allowed"},
      {1, 1, 2024, true, "❌ users from the future not allowed"},
      // Two parts: nothing while choosing, required on Sign Up.
      {3, 5, std::nullopt, false, ""},
      {3, std::nullopt, 2001, true, "❌ required"},
  };
  for (const auto& c : cases) {
    auto v = signup::checkDate(c.month, c.day, c.year, today, c.strict);
    EXPECT_EQ(v.message, c.message) << c.month.value_or(0) << "/" << c.day.value_or(0) << "/" << c.year.value_or(0);
    // Each date message is a refusal, so ok must hold exactly when the message is empty.
    EXPECT_EQ(v.ok, c.message.empty());
  }
}

TEST(SignupRules, UsernamesInRuleOrder) {
  struct Case {
    std::string name;
    bool strict;
    std::string message;
    Tone tone;
  };
  // The order of the rules shows where a name breaks several: "Abcdefghijklmnopq" has a capital
  // first letter and 17 characters, and the first-letter message wins. Fifteen characters pass and
  // sixteen fail. An empty name is an error only when strict.
  const Case cases[] = {
      {"", true, "❌ required", Tone::Error},
      {"", false, "⚠️ can't be changed", Tone::Warning},
      {"Abcdefghijklmnopq", false, "❌ must start with a-z char", Tone::Error},
      {"1abc", false, "❌ must start with a-z char", Tone::Error},
      {"abcdefghijklmno", false, "", Tone::Neutral},
      {"abcdefghijklmnop", false, "❌ too long, 15 chars max", Tone::Error},
      {"ab_c", false, "❌ only a-z chars and 0-9 digits", Tone::Error},
      {"ab c", false, "❌ only a-z chars and 0-9 digits", Tone::Error},
      {"abC", false, "❌ only a-z chars and 0-9 digits", Tone::Error},
      {"abé", false, "❌ only a-z chars and 0-9 digits", Tone::Error},
      {"a1b2", false, "", Tone::Neutral},
  };
  for (const auto& c : cases) {
    auto v = signup::checkUsername(c.name, c.strict);
    EXPECT_EQ(v.message, c.message) << c.name;
    EXPECT_EQ(v.tone, c.tone) << c.name;
  }
}

TEST(SignupRules, PasswordsAndAnswers) {
  EXPECT_EQ(signup::checkPassword("", true).message, "❌ required");
  EXPECT_EQ(signup::checkPassword("1234567", true).message, "❌ at least 8 characters");
  EXPECT_TRUE(signup::checkPassword("12345678", true).ok);
  EXPECT_TRUE(signup::checkPassword("", false).ok);

  auto record = [](std::optional<bool> f, std::optional<bool> a, std::optional<bool> v,
                   std::optional<std::string> key) { return UsernameCheckRecord{f, a, v, key}; };
  struct Case {
    bool success;
    std::optional<UsernameCheckRecord> record;
    std::string message;
    bool standing;
  };
  // Each refused row passes the checks before the one it fails. An unset flag counts as a no, and
  // a full approval without a key becomes a server error. Standing marks a refusal that holds
  // until the name is edited, so server errors don't have it.
  const Case cases[] = {
      {false, std::nullopt, "❌ server error, sorry", false},
      {true, record(false, true, true, "k"), "❌ format error", true},
      {true, record(true, std::nullopt, true, "k"), "❌ not appropriate", true},
      {true, record(true, true, false, "k"), "❌ already taken, sorry", true},
      {true, record(true, true, true, std::nullopt), "❌ server error, sorry", false},
      {true, record(true, true, true, "k"), "✅", false},
  };
  for (const auto& c : cases) {
    auto a = signup::readAnswer(c.success, c.record);
    EXPECT_EQ(a.verdict.message, c.message);
    EXPECT_EQ(a.standing, c.standing);
    // The key comes out only with the approval, even though the refused records carry one too.
    EXPECT_EQ(a.key.has_value(), c.message == "✅");
  }
  EXPECT_EQ(signup::dobText(3, 5, 2001), "03-05-2001");
  auto years = signup::yearChoices(2023);
  // Both ends count, so 2023 down to 1923 gives 101 entries. Choice n, counted from 1, is the year
  // 2024 - n.
  ASSERT_EQ(years.size(), 101u);
  EXPECT_EQ(years.front(), "2023");
  EXPECT_EQ(years.back(), "1923");
  EXPECT_EQ(signup::checkingText(3), "checking...");
  // Frame 0 is as long as the full "checking...": 8 letters and 3 more characters.
  EXPECT_EQ(signup::checkingText(0).size(), 11u);
}

// A sign-up screen over a fake web client; the device's calendar says 2023-11-14.
struct SignupFixture : MenuFixture {
  std::shared_ptr<SignupModal> modal;
  // One entry for each submit, in the callback's order: username, key, date of birth, password.
  std::vector<std::vector<std::string>> submits;

  SignupFixture() : MenuFixture(false) {
    platform.setUtcOffsetMinutes(0);
    modal = world.require<SignupModule>(access()).createModal();
    modal->onSubmit = [this](const std::string& u, const std::string& k, const std::string& d, const std::string& p) {
      submits.push_back({u, k, d, p});
    };
    settle();
  }
  const SignupModal::Parts& parts() { return modal->parts(); }
  std::string usernameMessage() { return parts().usernameMessage->Text(); }
  void fillDateAndPassword() {
    // Calls the pickers' callbacks directly, without opening a list. Choices count from 1, so 3
    // and 5 mean March 5.
    parts().month->onSelect(*parts().month, 3);
    parts().day->onSelect(*parts().day, 5);
    parts().year->onSelect(*parts().year, 23);  // 2001
    parts().password->setText("12345678");
  }
  // Counts the username checks ever sent, including answered and cancelled ones, so the number
  // never goes down.
  std::size_t checks() {
    std::size_t n = 0;
    for (const auto& r : http->sent()) n += r.url.ends_with("/checks/username");
    return n;
  }
  void accept(const std::string& key = "key-1") {
    // respond() throws when nothing is pending; this turns that case into an ordinary test
    // failure.
    ASSERT_GT(http->pendingCount(), 0u);
    http->respond(0, 200, R"({"format":true,"appropriate":true,"available":true,"key":")" + key + R"("})");
  }
};

TEST(SignupScreen, TypingWaitsOneSecondAfterTheLastKeyAndAnimatesTheCheck) {
  SignupFixture f;
  EXPECT_EQ(f.parts().month->Text(), "Month");
  // Each edit restarts the wait: the three together span 1.5 seconds, yet nothing is sent because
  // no pause reaches one second.
  for (const char* text : {"a", "ab", "abc"}) {
    f.parts().username->setText(text);
    f.run(0.5);
    EXPECT_EQ(f.checks(), 0u);
  }
  f.parts().username->setText("abcd");
  std::set<std::string> shown;
  double waited = 0;
  // Goes frame by frame so that no indicator text is missed. The two-second bound ends the loop if
  // no request ever leaves.
  for (; f.checks() == 0 && waited < 2; waited += 1.0 / 60) {
    f.world.step(1.0 / 60);
    shown.insert(f.usernameMessage());
  }
  // The indicator runs through its four frames; the request leaves a second after the key.
  for (int frame = 0; frame < 4; ++frame) EXPECT_TRUE(shown.contains(signup::checkingText(frame))) << frame;
  // The tolerance of 0.05 is three frames of 1/60 second.
  EXPECT_NEAR(waited, 1.0, 0.05);
  ASSERT_EQ(f.checks(), 1u);
  EXPECT_EQ(bodyOf(f.http->lastSent()).get("username"), Value("abcd"));
  f.accept();
  EXPECT_EQ(f.usernameMessage(), "✅");
  EXPECT_FALSE(f.modal->verificationPending());
}

TEST(SignupScreen, AnEditCancelsTheOutstandingRequest) {
  SignupFixture f;
  f.parts().username->setText("bob");
  f.run(1.1);
  ASSERT_EQ(f.http->pendingCount(), 1u);
  f.parts().username->setText("bobby");
  // Read without stepping the world, so the edit itself must cancel the request and clear the
  // message.
  EXPECT_EQ(f.http->pendingCount(), 0u);
  EXPECT_EQ(f.usernameMessage(), "");
  f.run(1.1);
  // The cancelled check for "bob" still counts as sent, hence two.
  ASSERT_EQ(f.checks(), 2u);
  EXPECT_EQ(bodyOf(f.http->lastSent()).get("username"), Value("bobby"));
}

TEST(SignupScreen, SignUpWhilePendingSubmitsOnTheAnswerAndAnEditDropsIt) {
  SignupFixture f;
  f.fillDateAndPassword();
  f.parts().username->setText("carol");
  f.run(0.5);
  // A press half a second into the wait restarts it. The next 0.9 seconds end 1.4 after the edit
  // but still under a second after the press; 0.2 more crosses it. The press is remembered, so the
  // answer submits with its key.
  f.parts().signUp->release();
  f.run(0.9);
  EXPECT_EQ(f.checks(), 0u);  // the wait started again
  f.run(0.2);
  f.accept("k-carol");
  ASSERT_EQ(f.submits.size(), 1u);
  EXPECT_EQ(f.submits[0], (std::vector<std::string>{"carol", "k-carol", "03-05-2001", "12345678"}));

  // After "✅" a press submits at once, with no request.
  f.parts().signUp->release();
  EXPECT_EQ(f.submits.size(), 2u);
  EXPECT_EQ(f.checks(), 1u);

  // A press, then an edit within the second: no submit.
  f.parts().username->setText("dave");
  f.parts().signUp->release();
  f.run(0.3);
  // This edit drops the remembered press, so the approval below shows its mark but adds no third
  // submit.
  f.parts().username->setText("daves");
  f.run(1.1);
  f.accept();
  EXPECT_EQ(f.submits.size(), 2u);
  EXPECT_EQ(f.usernameMessage(), "✅");
}

TEST(SignupScreen, FailedChecksStopSignUp) {
  SignupFixture f;
  // No birthday, a short password: both messages, no request.
  f.parts().password->setText("short");
  f.parts().signUp->release();
  EXPECT_EQ(f.parts().birthdayMessage->Text(), "❌ required");
  EXPECT_EQ(f.parts().passwordMessage->Text(), "❌ at least 8 characters");
  EXPECT_EQ(f.parts().passwordMessage->Color(), f.world.require<UITheme>().current->errorTextColor);
  f.run(1.5);
  EXPECT_EQ(f.checks(), 0u);
  // The password message goes at the next edit.
  f.parts().password->setText("short1");
  EXPECT_EQ(f.parts().passwordMessage->Text(), "");

  f.fillDateAndPassword();
  f.parts().signUp->release();
  EXPECT_EQ(f.usernameMessage(), "❌ required");
  // The field is already empty, so a letter goes in first to make clearing it a real change.
  f.parts().username->setText("x");
  f.parts().username->setText("");
  EXPECT_EQ(f.usernameMessage(), "⚠️ can't be changed");
  // With the warning already showing, a press neither swaps it for the required message nor sends
  // a check.
  f.parts().signUp->release();
  f.run(1.5);
  EXPECT_EQ(f.usernameMessage(), "⚠️ can't be changed");
  EXPECT_EQ(f.checks(), 0u);

  // A taken name stands until an edit; a server error lets the next Sign Up ask again.
  f.parts().username->setText("erin");
  f.run(1.1);
  f.http->respond(0, 200, R"({"format":true,"appropriate":true,"available":false})");
  EXPECT_EQ(f.usernameMessage(), "❌ already taken, sorry");
  // The refusal stands, so pressing again with the same name must not ask the service twice.
  f.parts().signUp->release();
  f.run(1.5);
  EXPECT_EQ(f.checks(), 1u);
  f.parts().username->setText("erin2");
  f.run(1.1);
  f.http->respond(0, 500, "");
  EXPECT_EQ(f.usernameMessage(), "❌ server error, sorry");
  f.parts().signUp->release();
  f.run(1.1);
  // The three are "erin", "erin2" and "erin2" again after the server error. The last stays
  // unanswered, so nothing was submitted.
  EXPECT_EQ(f.checks(), 3u);
  EXPECT_TRUE(f.submits.empty());
}

TEST(SignupScreen, ClosingWhilePendingLeavesNothingBehind) {
  SignupFixture f;
  int closed = 0;
  f.modal->didClose = [&](Modal&) { ++closed; };
  f.parts().username->setText("frank");
  f.run(1.1);
  ASSERT_EQ(f.http->pendingCount(), 1u);
  // Taken before closing, so the check below doesn't rely on the modal still holding its terms.
  auto terms = f.modal->terms;
  f.modal->close();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(f.http->pendingCount(), 0u);
  EXPECT_FALSE(f.modal->verificationPending());
  EXPECT_TRUE(terms->isRemoved());
  // Runs well past the one-second wait to show that no timer survives the close and sends another
  // check.
  f.run(2);
  EXPECT_EQ(f.checks(), 1u);
}

TEST(SignupScreen, TheWindowAndTheTermsAreCentredTogether) {
  SignupFixture f;
  const auto& m = *f.modal;
  const auto& terms = *m.terms;
  const double p = f.world.require<UITheme>().current->padding;
  EXPECT_NEAR(m.node()->pos().x, 500 - m.Width() / 2, 1e-6);
  EXPECT_NEAR(terms.pos().x, m.node()->pos().x, 1e-6);
  // The terms end one padding short of the window's y, so the pair spans from the terms' y to the
  // window's y plus its height. The mean of those two ends is the middle tested below.
  EXPECT_NEAR(terms.pos().y + terms.Height() + p, m.node()->pos().y, 1e-6);
  // The pair's middle is the screen's.
  EXPECT_NEAR((terms.pos().y + m.node()->pos().y + m.Height()) / 2, 250, 1e-6);
  EXPECT_EQ(f.modal->parts().signUp->Text(), "Sign Up");
  // The toggle shows and masks the password.
  f.parts().toggle->release();
  EXPECT_EQ(f.parts().toggle->Text(), "**");
  EXPECT_FALSE(f.parts().password->isTextHidden());
  f.parts().toggle->release();
  EXPECT_EQ(f.parts().toggle->Text(), "👁️");
}

}  // namespace
}  // namespace oblar::testing
