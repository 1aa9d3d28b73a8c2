// The items that ship with the app: each one the app names is there, sound, and drawable.
#include "bundle/bundle.hpp"

#include <gtest/gtest.h>

#include "platform/renderer.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"

namespace oblar {
namespace {

struct BundleTest : ::testing::Test {
  void SetUp() override { bundle::addBuiltInItems(items); }
  AppBundle items;
};

TEST_F(BundleTest, EveryItemTheAppNamesIsThereAndSound) {
  for (const char* name :
       {"official.one_cube_template", "sarquin.camera_gizmo", "official.cube_selector", "official.cube_white",
        "official.oblar", "official.alpha", "oswinde.coin", "official.world_icon", "official.hub_collosseum_chunk",
        "official.hub_scifi_chunk", "official.hub_medieval_chunk", "official.hub_floating_islands_chunk",
        "official.hub_volcano_chunk"}) {
    auto item = items.load(name);
    ASSERT_TRUE(item) << name;
    EXPECT_EQ(checkVoxelItem(*item), "") << name;
    EXPECT_EQ(readVoxelFile(writeVoxelFile(*item)).item, item) << name;
  }
  for (const auto& name : items.names()) {
    auto shape = items.loadShape(name);
    EXPECT_GT(shape->blockCount(), 0u) << name;
  }
}

TEST_F(BundleTest, ShapesHaveTheSizesTheirUsersRelyOn) {
  struct Case {
    const char* name;
    Vec3 size;
  };
  // The title screen lays the badge out at 33 by 12 and the logo at 25 by 9; the selector is
  // scaled by 1 / (width - 1); the orientation cube is about ten blocks wide; the mirror plane
  // and the new item's block are one block.
  for (const Case& c : {Case{"official.alpha", {33, 12, 2}}, Case{"official.oblar", {25, 9, 3}},
                        Case{"official.cube_selector", {10, 10, 10}}, Case{"sarquin.camera_gizmo", {10, 10, 10}},
                        Case{"official.cube_white", {1, 1, 1}}, Case{"official.one_cube_template", {1, 1, 1}}}) {
    auto shape = items.loadShape(c.name);
    EXPECT_EQ(shape->size(), c.size) << c.name;
  }
  auto cube = items.loadShape("sarquin.camera_gizmo");
  EXPECT_EQ(cube->pivot(), Vec3(5, 5, 5));
}

TEST_F(BundleTest, TheSpawnPointStandsAboveSolidGround) {
  // The spawn point (139, 75, 68) in hub grid units lies over the colosseum chunk, placed at 0.
  auto colosseum = items.loadShape("official.hub_collosseum_chunk");
  int highest = -1;
  for (int y = 0; y < 75; ++y) {
    if (colosseum->block({139, y, 68})) highest = y;
  }
  EXPECT_EQ(highest, 4);  // the spawn plaza
  // Every chunk's pivot is its block (0, 0, 0), as the hub places them.
  for (const auto& name : items.names()) {
    if (name.find("hub_") != std::string::npos) {
      EXPECT_EQ(items.loadShape(name)->pivot(), Vec3()) << name;
    }
  }
}

TEST_F(BundleTest, EachItemDraws) {
  Platform platform;
  World world(platform);
  auto& renderer = world.require<Renderer>();
  for (const auto& name : items.names()) {
    RgbaImage image = renderer.renderThumbnail(*items.loadShape(name), 24);
    int opaque = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) opaque += image.at(x, y).a > 0;
    EXPECT_GT(opaque, 24 * 24 / 20) << name;
  }
}

TEST(SeedContentTest, SeedItemsHaveContentOfTheirSize) {
  // Plain items the gallery (5 blocks or more) shows, and the two it leaves out.
  struct Case {
    const char* name;
    bool gallery;
  };
  for (const Case& c : {Case{"nova.lantern", true}, Case{"brick.stone_axe", true}, Case{"ada.teapot", true},
                        Case{"pixel.pixel_sword", true}, Case{"brick.red_brick", false},
                        Case{"ada.tiny_sprout", false}}) {
    auto item = bundle::seededItemContent(c.name);
    ASSERT_TRUE(item) << c.name;
    EXPECT_EQ(checkVoxelItem(*item), "") << c.name;
    EXPECT_EQ(item->shapes[0].blockCount() >= 5, c.gallery) << c.name;
  }
  EXPECT_FALSE(bundle::seededItemContent("nova.nothing"));
}

}  // namespace
}  // namespace oblar
