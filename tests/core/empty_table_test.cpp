/*
 * Drives the placeholders made by EmptyTable's create through a shared table of uses, and checks
 * what they print or raise. A placeholder made with "log" or a warning type prints its message on
 * the first use and stays silent after that, while an "error" one raises the message on each use
 * in the table and prints nothing. The fixtures are made inside the tests, so f.lines() holds just
 * the output of the placeholders under test.
 */
#include "core/empty_table.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/script.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

using Use = std::function<void(Placeholder&)>;

// Every kind of use of a placeholder, each checking its answer.
const std::pair<const char*, Use> kUses[] = {
    {"get", [](Placeholder& p) { EXPECT_EQ(&p.get("a").get("b"), &p); }},
    {"set", [](Placeholder& p) { p.set("a", 1); }},
    {"call", [](Placeholder& p) { EXPECT_TRUE(p.call({Value(1)}).isNil()); }},
    {"add", [](Placeholder& p) { EXPECT_EQ(&(p + 1), &p); }},
    {"subtract", [](Placeholder& p) { EXPECT_EQ(&(p - 1), &p); }},
    {"multiply", [](Placeholder& p) { EXPECT_EQ(&(p * 2), &p); }},
    {"divide", [](Placeholder& p) { EXPECT_EQ(&(p / 2), &p); }},
    {"floorDivide", [](Placeholder& p) { EXPECT_EQ(&p.floorDivide(2), &p); }},
    {"power", [](Placeholder& p) { EXPECT_EQ(&p.power(2), &p); }},
    {"negate", [](Placeholder& p) { EXPECT_EQ(&(-p), &p); }},
    {"equals record", [](Placeholder& p) { EXPECT_FALSE(p.equals(Value::map())); }},
    {"entries", [](Placeholder& p) { EXPECT_TRUE(p.entries().empty()); }},
    {"toString", [](Placeholder& p) { EXPECT_EQ(p.toString(), ""); }},
};

// Each kind of use gets its turn as the first one, on a new fixture, so a use that fails to print
// can't hide behind an earlier one.
TEST(EmptyTable, FirstUsePrintsOnceForLogAndWarning) {
  struct Case {
    const char* messageType;
    const char* line;
  };
  // Only "log" prints the bare text; an empty or unknown type falls back to the warning form.
  const Case cases[] = {
      {"log", "gone"}, {"warning", "⚠️ gone"}, {"", "⚠️ gone"}, {"other", "⚠️ gone"}};
  for (const auto& c : cases) {
    for (const auto& [name, use] : kUses) {
      testing::WorldFixture f;
      auto p = f.world.require<EmptyTable>().create("gone", c.messageType);
      use(*p);
      EXPECT_EQ(f.lines(), std::vector<std::string>{c.line}) << c.messageType << " " << name;
      // This pass repeats the first use as well, and the count must stay at 1.
      for (const auto& [_, again] : kUses) again(*p);
      EXPECT_EQ(f.lines().size(), 1u) << c.messageType << " " << name;
    }
  }
}

TEST(EmptyTable, WarningReadTwiceThenCalledPrintsOneLine) {
  testing::WorldFixture f;
  auto p = f.world.require<EmptyTable>().create("feature removed");
  p->get("x");
  p->get("y");
  p->call();
  EXPECT_EQ(f.lines(), std::vector<std::string>{"⚠️ feature removed"});
}

TEST(EmptyTable, ErrorRaisesOnEveryUse) {
  testing::WorldFixture f;
  auto p = f.world.require<EmptyTable>().create("no longer available", "error");
  // The second round shows that raising doesn't use the placeholder up.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, use] : kUses) {
      try {
        use(*p);
        ADD_FAILURE() << name << " did not raise";
      } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "no longer available") << name;
      }
    }
  }
  // A use that raises is not recorded as the first use.
  EXPECT_FALSE(p->used());
  EXPECT_TRUE(f.lines().empty());
}

TEST(EmptyTable, ComparisonsWithoutTheFirstUseRule) {
  testing::WorldFixture f;
  auto p = f.world.require<EmptyTable>().create("gone", "error");
  // Unlike the comparison with a record in kUses, comparing with a number, a string or itself
  // doesn't raise, even for type "error".
  EXPECT_FALSE(p->equals(Value(1)));
  EXPECT_FALSE(p->equals(Value("gone")));
  EXPECT_TRUE(p->equals(*p));
  auto other = f.world.require<EmptyTable>().create("other", "log");
  // Comparing two placeholders is a use of the left one alone: "other" is printed, and p on the
  // right doesn't raise.
  EXPECT_FALSE(other->equals(*p));
  EXPECT_EQ(f.lines(), std::vector<std::string>{"other"});
}

}  // namespace
}  // namespace oblar
