// The items the avatar modules rely on: templates, wearables and guides.
#include <gtest/gtest.h>

#include <set>

#include "bundle/bundle.hpp"
#include "platform/shape_item.hpp"
#include "play/avatar.hpp"
#include "play/equipments.hpp"

namespace oblar {
namespace {

// Gives each test a bundle of its own, filled with the built-in items and independent of any world
// or item source.
AppBundle builtIn() {
  AppBundle b;
  bundle::addBuiltInItems(b);
  return b;
}

TEST(AvatarContent, TemplatesHaveThePartsSlotsAndPoints) {
  AppBundle b = builtIn();
  auto body = b.loadShape("tarmel.multiavatar", true);
  ASSERT_TRUE(body);
  auto head = b.loadShape("oswinde.head_skin2_v2");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->name(), "Head");
  for (const auto& shape : {body, head}) {
    // Roots turn about the centre of a block box from 0.
    EXPECT_EQ(shape->blockBox().min, Vec3());
    EXPECT_EQ(shape->pivot(), shape->size() * 0.5);
  }
  // The body template carries a head of its own besides the separate head template, so the same
  // rules are checked on both.
  auto bodyHead = std::dynamic_pointer_cast<VoxelShape>(body->findDescendant("Head"));
  ASSERT_TRUE(bodyHead);
  EXPECT_EQ(bodyHead->pivot(), bodyHead->size() * 0.5);
  for (auto name : AvatarModule::bodyPartsNames) {
    auto part = name == "Body" ? body : std::dynamic_pointer_cast<VoxelShape>(body->findDescendant(name));
    ASSERT_TRUE(part) << name;
    // Skin colours are written to slots 1 and 2, and a slot that a shape lacks is skipped without
    // an error, so a part with a smaller palette would quietly stay uncoloured.
    EXPECT_GE(part->palette().size(), 2u) << name;
    const bool hand = name == "RightHand" || name == "LeftHand";
    // The two points exclude each other: hands have a palm and no origin, the other parts an
    // origin and no palm.
    EXPECT_EQ(part->point("origin").has_value(), !hand) << name;
    EXPECT_EQ(part->point("palm").has_value(), hand) << name;
  }
  for (const auto& h : {head, std::dynamic_pointer_cast<VoxelShape>(body->findDescendant("Head"))}) {
    ASSERT_GE(h->palette().size(), 8u);
    // A slot must have blocks that use it, not merely exist; otherwise setting its colour would
    // change nothing that can be seen.
    for (int slot : {1, 2, 4, 6, 7, 8}) EXPECT_GT(h->palette().blockCount(slot), 0) << slot;
    EXPECT_TRUE(h->point("ModelPoint_Hat"));
  }
  EXPECT_TRUE(body->point("ModelPoint_Backpack"));
}

TEST(AvatarContent, WearablesTemplatesAndGuidesAreSoundItemsOfTheirSlot) {
  AppBundle b = builtIn();
  // Pairs a reference with the number of shapes it must hold, such as three for a jacket and two
  // for pants.
  struct Case {
    std::string reference;
    std::size_t parts;
  };
  const Case cases[] = {
      {"official.hair", 1},          {"official.jacket", 3},          {"official.pants", 2},
      {"official.boots", 2},         {"official.hair_template", 1},   {"official.jacket_template", 3},
      {"official.pants_template", 2}, {"official.shoes_template", 2}, {"tarmel.patternhair", 1},
      {"tarmel.patternjacket", 3},   {"tarmel.patternpants", 2},      {"tarmel.patternboots", 2},
  };
  for (const auto& c : cases) {
    auto item = b.load(c.reference);
    ASSERT_TRUE(item) << c.reference;
    EXPECT_EQ(checkVoxelItem(*item), "") << c.reference;
    ASSERT_EQ(item->shapes.size(), c.parts) << c.reference;
    for (std::size_t i = 0; i < item->shapes.size(); ++i) {
      const auto& s = item->shapes[i];
      // The shapes form a single chain in which each one hangs from the one before. A jacket's
      // three shapes have the parents -1, 0 and 1, where -1 marks the root.
      EXPECT_EQ(s.parent, static_cast<int>(i) - 1) << c.reference;
      EXPECT_GT(s.blockCount(), 0u) << c.reference;
      bool origin = false;
      // Every shape needs an origin, not just the root, because a wearable is placed by matching
      // its origin with that of the part it is worn on.
      for (const auto& p : s.points) origin |= p.name == "origin";
      EXPECT_TRUE(origin) << c.reference << " shape " << i;
    }
  }
  // A guide marks the cells a wearable keeps in red, among cells it may fill.
  for (const char* guide : {"tarmel.patternhair", "tarmel.patternjacket", "tarmel.patternpants", "tarmel.patternboots"}) {
    auto shape = b.loadShape(guide);
    // The set merges equal colours, so a size of two means red and exactly one other colour,
    // however many blocks there are.
    std::set<std::string> colors;
    for (const auto& block : shape->blocks()) colors.insert(block.color.toString());
    EXPECT_EQ(colors.count(RgbaColor::red().toString()), 1u) << guide;
    EXPECT_EQ(colors.size(), 2u) << guide;
  }
}

TEST(AvatarContent, SeededWearablesExistForEverySeededReference) {
  for (const char* name : {"nova.star_hair", "nova.cloud_jacket", "pixel.neon_boots"}) {
    auto item = bundle::seededWearable(name);
    ASSERT_TRUE(item) << name;
    EXPECT_EQ(checkVoxelItem(*item), "") << name;
  }
  // A name without a seeded wearable gives an empty result rather than a substitute.
  EXPECT_FALSE(bundle::seededWearable("nova.lantern"));
  // The star stands on top of the hair: the seeded hair is taller than the official one.
  AppBundle b = builtIn();
  auto official = buildRootShape(*b.load("official.hair"), false);
  auto star = buildRootShape(*bundle::seededWearable("nova.star_hair"), false);
  // The margin rules out a small difference in shape: the star has to add more than three to the
  // height.
  EXPECT_GT(star->size().y, official->size().y + 3);
}

}  // namespace
}  // namespace oblar
