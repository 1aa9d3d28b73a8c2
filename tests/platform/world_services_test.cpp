/*
 * Tests the services through which a world asks its host for actions and preloads items. Launch
 * calls need an access capability and well-formed arguments, and queue typed requests on the
 * platform's LaunchService, which hands them over in order. The command history and running
 * commands need the same capability. Preloading expands the configured names, loads them through a
 * fake item source that finishes a load when told to, and calls back once no load is outstanding.
 * The last test covers the strict parsing of item references.
 */
#include "platform/world_services.hpp"

#include <gtest/gtest.h>

#include "platform/item_reference.hpp"
#include "platform/script.hpp"
#include "platform/voxel_shape.hpp"
#include "tests/support/fake_item_source.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

struct WorldServicesTest : ::testing::Test {
  // Must stay the first member: members are initialised in declaration order, and the two
  // references below are taken from it.
  testing::WorldFixture f;
  WorldServices& services = f.world.require<WorldServices>();
  LaunchService& launcher = f.platform.launchService();
};

TEST_F(WorldServicesTest, LaunchRequestsReachTheLauncherInOrder) {
  const auto& a = f.access();
  services.joinWorld(a, "8f3a-11", std::string("eu-1.example.org:4242"));
  services.joinWorld(a, "8f3a-11");
  services.launchItemEditor(a, "maker.sword");
  services.launchItemEditor(a, "maker.cap", std::string("hair"));
  services.editWorld(a, "w1");
  services.editWorldCode(a, "w1");
  services.editCode(a);
  services.readCode(a);
  services.goHome(a);
  services.quit(a);

  // take() hands over the queued requests and leaves the queue empty, as the last check confirms.
  auto r = launcher.take();
  ASSERT_EQ(r.size(), 10u);
  // std::get throws if the request is of another type, so these reads also check the order.
  auto join = std::get<JoinWorldRequest>(r[0]);
  EXPECT_EQ(join.worldID, "8f3a-11");
  EXPECT_EQ(join.serverAddress, "eu-1.example.org:4242");
  EXPECT_FALSE(std::get<JoinWorldRequest>(r[1]).serverAddress);  // a new server
  EXPECT_EQ(std::get<EditItemRequest>(r[2]).itemFullName, "maker.sword");
  // An omitted category arrives as an empty string, unlike the server address, which stays unset.
  EXPECT_EQ(std::get<EditItemRequest>(r[2]).category, "");
  EXPECT_EQ(std::get<EditItemRequest>(r[3]).category, "hair");
  EXPECT_EQ(std::get<EditWorldRequest>(r[4]).worldID, "w1");
  EXPECT_EQ(std::get<EditWorldCodeRequest>(r[5]).worldID, "w1");
  // Editing and reading the code share one request type and differ in this flag.
  EXPECT_TRUE(std::get<OpenCurrentCodeRequest>(r[6]).edit);
  EXPECT_FALSE(std::get<OpenCurrentCodeRequest>(r[7]).edit);
  EXPECT_TRUE(std::holds_alternative<GoHomeRequest>(r[8]));
  EXPECT_TRUE(std::holds_alternative<QuitRequest>(r[9]));
  EXPECT_TRUE(launcher.requests().empty());
}

TEST_F(WorldServicesTest, BadInputAndForeignCapabilityLaunchNothing) {
  // A second platform issues access objects of its own, and these must not work on the services of
  // the first.
  Platform other;
  const auto& a = f.access();
  EXPECT_THROW(services.goHome(other.systemAccess()), ScriptError);
  EXPECT_THROW(services.joinWorld(a, ""), ScriptError);
  EXPECT_THROW(services.joinWorld(a, "../x"), ScriptError);
  EXPECT_THROW(services.joinWorld(a, "w1", std::string("host name")), ScriptError);
  EXPECT_THROW(services.editWorldCode(a, "w/1"), ScriptError);
  EXPECT_THROW(services.launchItemEditor(a, "../x"), ScriptError);
  EXPECT_THROW(services.launchItemEditor(a, "maker.cap", std::string("../hair")), ScriptError);
  // One check at the end covers all the calls, since a request queued by any of them would still
  // be here.
  EXPECT_TRUE(launcher.requests().empty());
}

TEST_F(WorldServicesTest, CommandHistoryIsNewestFirstAndBounded) {
  auto& history = services.commandHistory(f.access());
  history.add("/a");
  history.add("/b");
  EXPECT_EQ(history.count(), 2u);
  EXPECT_EQ(history.entry(1), "/b");
  EXPECT_EQ(history.entry(2), "/a");
  // Entries count from 1, so 0 gives nothing, just like a number past the end.
  EXPECT_FALSE(history.entry(0));
  EXPECT_FALSE(history.entry(3));
  for (int i = 0; i < 150; ++i) history.add("/c" + std::to_string(i));
  // 152 commands have been added in all; the count stops at the limit, and entry 1 is still the
  // newest.
  EXPECT_EQ(history.count(), CommandHistory::kMaxEntries);
  EXPECT_EQ(history.entry(1), "/c149");

  std::vector<std::string> ran;
  // With no handler set, the command is dropped without an error.
  services.runCommand(f.access(), "ignored without a handler");
  services.setCommandHandler([&](const std::string& c) { ran.push_back(c); });
  services.runCommand(f.access(), "teleport 1 2 3");
  EXPECT_EQ(ran, std::vector<std::string>{"teleport 1 2 3"});
  Platform other;
  EXPECT_THROW(services.runCommand(other.systemAccess(), "x"), ScriptError);
  EXPECT_THROW(services.commandHistory(other.systemAccess()), ScriptError);
}

TEST_F(WorldServicesTest, PreloadedItemsNameTheEditedItem) {
  services.setWorldConfig({{{"%item_name%", "cube_white", "official.cube_selector"}}, false});
  EXPECT_FALSE(services.worldConfig().chatAvailable);
  // No item is being edited yet, so the placeholder is left out instead of yielding an empty name.
  EXPECT_EQ(services.preloadedItemNames(), (std::vector<std::string>{"cube_white", "official.cube_selector"}));
  services.setLaunchEnvironment({"maker.sword", ""});
  // The names follow the launch environment without the config being set again.
  EXPECT_EQ(services.preloadedItemNames(),
            (std::vector<std::string>{"maker.sword", "cube_white", "official.cube_selector"}));
  EXPECT_THROW(services.setWorldConfig({{{"../chunk"}}}), ScriptError);
  // The rejected config must not replace the old one, whose three names are still there.
  EXPECT_EQ(services.worldConfig().preloadedItems.names.size(), 3u);
}

TEST_F(WorldServicesTest, PreloadedItemsLoadThroughTheItemStoreBeforeTheStart) {
  auto& source = testing::installFakeItemSource(f.platform);
  // Each stored item holds one shape named after its reference, so a lookup can be traced to the
  // file it came from. cube_missing is not stored, so there is nothing to load for it.
  for (const char* ref : {"maker.sword", "official.cube_white", "sarquin.camera_gizmo"}) {
    VoxelItemData data;
    data.shapes.emplace_back().name = ref;
    source.stored.store(ItemReference::require(ref), writeVoxelFile(data));
  }
  services.setLaunchEnvironment({"maker.sword", ""});
  services.setWorldConfig({{{"%item_name%", "cube_white", "sarquin.camera_gizmo", "cube_missing"}}});
  int done = 0;
  services.preloadItems([&] { ++done; });
  ASSERT_EQ(source.pending.size(), 4u);
  EXPECT_EQ(source.pending[3].ref.fullName(), "official.cube_missing");  // a bare name's repository

  // Released out of order and with the missing item among them: the callback depends neither on
  // the order of loads nor on their success.
  for (const char* ref : {"official.cube_missing", "sarquin.camera_gizmo", "maker.sword"}) source.release(ref);
  f.world.step(0.016);
  EXPECT_EQ(done, 0);  // one load still out
  // A finished item can be read while others are still loading.
  EXPECT_TRUE(services.preloadedItem("maker.sword"));
  source.release("official.cube_white");
  f.world.step(0.016);
  EXPECT_EQ(done, 1);

  ASSERT_TRUE(services.preloadedItem("cube_white"));
  EXPECT_EQ(services.preloadedItem("cube_white")->shapes[0].name, "official.cube_white");
  EXPECT_FALSE(services.preloadedItem("cube_missing"));
  auto a = services.preloadedShape("sarquin.camera_gizmo", true);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->typeName(), "EditableVoxelShape");
  // The first copy is still held, so its address cannot be reused and the comparison is sound.
  EXPECT_NE(services.preloadedShape("sarquin.camera_gizmo", true), a);  // a new copy each time
  EXPECT_EQ(services.preloadedShape("cube_white")->typeName(), "VoxelShape");
  EXPECT_FALSE(services.preloadedShape("cube_missing"));

  // The launch environment still names maker.sword, but without the placeholder in the config it
  // is not loaded.
  services.setWorldConfig({});
  services.preloadItems([&] { ++done; });  // nothing to load: done at once
  EXPECT_EQ(done, 2);
}

TEST(ItemReferenceTest, OnlyStrictReferencesPass) {
  auto ok = ItemReference::parse("oswinde.head_skin2_v2");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->repository, "oswinde");
  EXPECT_EQ(ok->name, "head_skin2_v2");
  EXPECT_EQ(ok->fullName(), "oswinde.head_skin2_v2");
  EXPECT_TRUE(ItemReference::parse("a.b-2"));

  // Both halves must be non-empty, with a single dot between them. The explicit length of 14 keeps
  // the NUL byte inside the string; built from the plain literal it would end there and become
  // official.ha, which has an acceptable form.
  for (const std::string& bad : std::vector<std::string>{"", ".", "official", "official.", ".hair", "../x", "official/../x", "/etc/passwd",
                          "official./hair", "official.hair/", "C:\\x.y", "a.b.c", "official.ha ir", "official.-x",
                          "-rf.x", "official.h\xC3\xA9", "official.hair\n", std::string("official.ha\0ir", 14),
                          "a." + std::string(65, 'b')}) {
    EXPECT_FALSE(ItemReference::parse(bad)) << bad;
  }
  try {
    ItemReference::require("../x");
    // Reached only if require did not throw.
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "invalid item reference: ../x");
  }
}

}  // namespace
}  // namespace oblar
