// Messages a peer may not send, or that carry bad values: each is dropped whole, warned about
// once per sender and key, and sync keeps working afterwards.
#include <gtest/gtest.h>

#include <limits>

#include "play/multi.hpp"
#include "tests/play/multi_fixture.hpp"

namespace oblar {
namespace {

using testing::MultiFixture;
using testing::syncMessage;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of the table: a message that must have no effect, with the sender it comes from and a
// label that is shown when a check fails.
struct Dropped {
  const char* what;
  int from;
  EventFields fields;
  const char* key;  // the key its warning names
};

// Player 2 owns its channels and "crate" (given to link); "chest" takes its first sender, 2.
std::vector<Dropped> droppedMessages() {
  // A valid position away from where the objects stand. Rows that pair it with one bad field show
  // that the good field is not applied either.
  const Vec3 far(99, 99, 99);
  return {
      {"a body channel from another player", 3, syncMessage("p_2", {{"p", far}}), "on"},
      {"a head channel from another player", 3, syncMessage("ph_2", {{"lrx", 1.0}}), "on"},
      {"an owned name from another player", 3, syncMessage("crate", {{"p", far}}), "on"},
      {"a claimed name from another player", 3, syncMessage("chest", {{"p", far}}), "on"},
      {"a NaN position", 2, syncMessage("crate", {{"p", Vec3(kNaN, 0, 0)}}), "p"},
      {"a position as text", 2, syncMessage("crate", {{"p", "far"}}), "p"},
      {"an infinite motion", 2, syncMessage("crate", {{"p", far}, {"m", Vec3(0, kInf, 0)}}), "m"},
      {"a velocity as a list", 2, syncMessage("crate", {{"p", far}, {"v", Value::list({1, 2, 3})}}), "v"},
      {"an infinite rotation", 2, syncMessage("crate", {{"p", far}, {"r", EulerRotation(kInf, 0, 0)}}), "r"},
      {"a local rotation as a number", 2, syncMessage("crate", {{"lr", 1.0}}), "lr"},
      {"a yaw as text", 2, syncMessage("crate", {{"p", far}, {"ry", "1"}}), "ry"},
      {"a NaN pitch", 2, syncMessage("crate", {{"lrx", kNaN}}), "lrx"},
      {"a name that is not text", 2, {{"mt", true}, {"a", 1}, {"on", 7}, {"p", far}}, "on"},
      {"a name longer than 256 bytes", 2, syncMessage(std::string(257, 'c'), {{"p", far}}), "on"},
      {"a sync without a name", 2, {{"mt", true}, {"a", 1}, {"p", far}}, "on"},
      {"an action as text", 2, {{"mt", true}, {"a", "1"}, {"on", "crate"}, {"p", far}}, "a"},
      {"an unknown action", 2, {{"mt", true}, {"a", 3}, {"on", "crate"}, {"p", far}}, "a"},
      {"no action", 2, {{"mt", true}, {"on", "crate"}, {"p", far}}, "a"},
      {"a player action without a name", 2, {{"mt", true}, {"a", 2}, {"pu", 1}}, "pa"},
      {"a player action named by a table", 2, {{"mt", true}, {"a", 2}, {"pa", Value::map()}}, "pa"},
      {"a player action name of 257 bytes", 2, {{"mt", true}, {"a", 2}, {"pa", std::string(257, 'j')}}, "pa"},
  };
}

struct MultiWire : ::testing::Test, MultiFixture {
  // Both players arrive while the members are initialised, before the constructor links the crate
  // to its owner.
  PlayerObjectPtr owner = arrive(2);
  PlayerObjectPtr other = arrive(3);
  SceneObjectPtr crate = SceneObject::create("crate");
  SceneObjectPtr chest = SceneObject::create("chest");
  int actions = 0;

  MultiWire() {
    world.root()->addChild(crate);
    world.root()->addChild(chest);
    multi.link(crate, "crate", owner);
    multi.link(chest, "chest");
    // The callback is registered under the same overlong name that the last row sends, so a
    // message that got past the length limit would raise the count.
    multi.onAction(std::string(257, 'j'), [this](const PlayerObjectPtr&, const Value&) { ++actions; });
    // The chest was linked without an owner, so this valid message gives it to player 2. Without
    // it, the row in which player 3 moves the chest would be a first claim and not a forgery.
    deliver(2, syncMessage("chest", {{"p", Vec3(1, 0, 0)}}), 0.1);  // claims "chest"
  }
  std::vector<Vec3> places() const { return {owner->position(), crate->position(), chest->position()}; }
};

TEST_F(MultiWire, ForgedAndMalformedMessagesAreDroppedWholeAndSyncGoesOn) {
  for (const auto& row : droppedMessages()) {
    SCOPED_TRACE(row.what);
    const auto before = places();
    const auto printed = lines().size();
    deliver(row.from, row.fields, 0.1);
    // The repeat must add no second warning. Frames of 0.1 s outlast the 80 ms glide, so any
    // accepted position would show fully in places().
    deliver(row.from, row.fields, 0.1);
    EXPECT_EQ(places(), before);
    // The rows share one world and its memory of past warnings, so a row may print nothing: the
    // four forged rows from player 3 all name "on", and the first of them uses up that warning.
    ASSERT_LE(lines().size(), printed + 1) << "one warning at most";
    if (lines().size() == printed + 1) {
      EXPECT_EQ(lines().back(), "⚠️ multi: dropped a message from player " + std::to_string(row.from) + " (" +
                                    (std::string(row.key) == "on" && row.from == 3 ? "not the owner" : "bad value") +
                                    " for \"" + row.key + "\")");
    }
    EXPECT_EQ(actions, 0);

    // The owner's next message still moves its object.
    const Vec3 next = crate->position() + Vec3(1, 0, 0);
    // Each row moves the crate one unit further along x, so the new position always differs from
    // the old one and a message that was ignored would be noticed.
    deliver(2, syncMessage("crate", {{"p", next}}), 0.1);
    EXPECT_EQ(crate->position(), next);
  }
  for (const auto& line : lines()) EXPECT_EQ(line.find("function disabled"), std::string::npos) << line;
}

TEST_F(MultiWire, EachSenderIsWarnedOncePerKey) {
  const auto printed = lines().size();
  for (int i = 0; i < 3; ++i) {
    deliver(2, syncMessage("crate", {{"p", Vec3(kNaN, 0, 0)}}));
    deliver(2, syncMessage("crate", {{"m", Vec3(kNaN, 0, 0)}}));
    deliver(3, syncMessage("crate", {{"p", Vec3(kNaN, 0, 0)}}));
  }
  // Nine bad messages give three lines: player 2 for "p", player 2 for "m", and player 3 once. The
  // fixture is built anew for this test, so no warning has been used up before.
  EXPECT_EQ(lines().size(), printed + 3);
}

TEST_F(MultiWire, ChannelOwnersAreReadFromTheCanonicalIDOnly) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"p_0", 0},       {"p_2", 2},     {"ph_17", 17},          {"p_02", std::nullopt}, {"p_", std::nullopt},
      {"p_-1", std::nullopt}, {"p_2x", std::nullopt}, {"p_9999999999", std::nullopt}, {"crate", std::nullopt},
      {"px_2", std::nullopt},
  };
  // The digits must be the plain decimal form of an int. A lone 0 passes, while a leading zero, a
  // sign, trailing text or no digits gives no owner, as does 9999999999, which exceeds the largest
  // 32-bit int, 2147483647.
  for (const auto& [name, id] : cases) EXPECT_EQ(Multi::channelOwner(name), id) << name;
}

}  // namespace
}  // namespace oblar
