// The author button of a world opened from the Worlds browser opens the author's profile.
#include <gtest/gtest.h>

#include "content/world_details.hpp"
#include "content/worlds.hpp"
#include "tests/content/profile_fixture.hpp"

namespace oblar::testing {
namespace {

// Goes from the Worlds grid to a world's details and on to its author's profile, with the test
// answering both web requests by hand. The list answer carries just an id and a title; the
// author's name and id come with the second answer, so that one has to be in before the author
// button is released.
struct ProfileAuthorTest : ::testing::Test, ProfileFixture {};

TEST_F(ProfileAuthorTest, TheWorldsAuthorButtonPushesTheAuthorsProfile) {
  auto screen = world.require<Worlds>(access()).createModalContent();
  auto modal = show(screen, 900, 480);
  run(0.25);
  ASSERT_TRUE(answer("/worlds", 200, R"({"worlds":[{"id":"abc","title":"Sky Islands"}]})"));
  run(0.1);
  const auto& cell = screen->grid()->cells()[0];
  cell->frame->press();
  cell->frame->release();
  run(0.05);
  auto details = std::static_pointer_cast<WorldDetails>(modal->contentStack().back());
  ASSERT_EQ(details->title, "Sky Islands");
  ASSERT_TRUE(answer("/worlds/abc", 200,
                     R"({"world":{"id":"abc","title":"Sky Islands","author-name":"nova","author-id":")" +
                         std::string(kOtherId) + R"("}})"));
  details->elements().byBtn->release();
  run(0.05);
  const auto& top = modal->contentStack().back();
  ASSERT_EQ(top->title, "Profile");
  auto profile = std::static_pointer_cast<ProfileContent>(top);
  EXPECT_FALSE(profile->isLocal());
  EXPECT_EQ(profile->username(), "nova");
  EXPECT_EQ(profile->userID(), kOtherId);
  // The pushed profile has to be built on the same UI instance as the details page that opened it.
  EXPECT_EQ(profile->profileNode()->instance(), details->node->instance());
}

}  // namespace
}  // namespace oblar::testing
