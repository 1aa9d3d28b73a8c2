// Wearables: loading with its fallbacks, placing on the carrying parts, taking off.
#include <gtest/gtest.h>

#include <set>

#include "platform/shape_item.hpp"
#include "play/equipments.hpp"
#include "tests/play/avatar_fixture.hpp"

namespace oblar {
namespace {

using testing::AvatarFixture;
using testing::kNovaId;
using testing::shapeOf;

// Gives the tests one world, its Equipments and a body to dress. Members are initialised in the
// order they are written, so f has to stay first: the other two are fetched from its world.
struct EquipmentsTest : ::testing::Test {
  AvatarFixture f;
  Equipments& equipments = f.world.require<Equipments>();
  // A body whose record never comes, so only the test dresses it.
  AvatarBodyPtr body = f.world.require<AvatarModule>().get(std::string(kNovaId));

  struct Outcome {
    std::vector<std::string> fetched;
    // Tells a callback that came with null from one that never came.
    bool called = false;
    std::shared_ptr<VoxelShape> equipment;
  };
  // Loads, then answers every fetch in turn (the names in `failing` with nothing).
  Outcome load(std::optional<std::string> slot, std::optional<std::string> ref, const std::set<std::string>& failing = {},
               SceneObjectPtr wearer = nullptr, bool abortIfSet = false) {
    Outcome out;
    equipments.load(slot, ref, wearer ? wearer : SceneObjectPtr(body), false, abortIfSet,
                    [&out](std::shared_ptr<VoxelShape> e) {
                      out.called = true;
                      out.equipment = std::move(e);
                    });
    // Ten frames at most, so a load that never answers ends with called still false instead of
    // hanging the test. The loop stops early only once the queue is empty and the callback has
    // run, as a failed fetch may be followed by a second one for the official wearable.
    for (int guard = 0; guard < 10; ++guard) {
      f.world.step(0.0);
      if (f.items.pending.empty()) {
        if (out.called) break;
        continue;  // an answer from the app bundle comes on a later frame
      }
      const std::string name = f.items.pending.front().ref.fullName();
      out.fetched.push_back(name);
      if (failing.count(name)) {
        f.items.releaseWith(name, std::nullopt);
      } else {
        f.items.release(name);
      }
    }
    return out;
  }
  // Where a shape's point lies in the world.
  static Vec3 worldPoint(const SceneObjectPtr& shape, const char* name) {
    auto* s = shapeOf(shape);
    return s->blockToWorld(s->point(name)->coordinates);
  }
};

// Runs the rows on one body, so a row also meets what an earlier one put on: the failing boots row
// has to clear the boots worn two rows before. A missing or unreadable reference leads to the
// slot's official wearable, an official one that fails is not asked for twice, and an unknown slot
// fetches nothing. The callback is expected in all of these.
TEST_F(EquipmentsTest, LoadFallsBackToTheSlotsOfficialWearableOnce) {
  // A damaged file.
  f.items.stored.store(ItemReference::require("nova.broken"), ByteData{1, 2, 3});
  struct Case {
    std::optional<std::string> slot;
    std::optional<std::string> ref;
    std::set<std::string> failing;
    std::vector<std::string> fetched;
    bool worn;
    // Only the start of the first console line is compared, which leaves the text after the
    // damaged item's name open.
    std::string line;
  };
  const Case cases[] = {
      {"jacket", "", {}, {"official.jacket"}, true, ""},
      {"jacket", std::nullopt, {}, {"official.jacket"}, true, ""},
      {"hair", "nova.star_hair", {}, {"nova.star_hair"}, true, ""},
      {"hair", "nova.nothing", {}, {"nova.nothing", "official.hair"}, true, ""},
      {"boots", "nova.broken", {}, {"nova.broken", "official.boots"}, true, "❌ item store: nova.broken: "},
      {"pants", "not a reference!", {}, {"official.pants"}, true, "❌ item store: invalid item reference: not a reference!"},
      {"boots", "pixel.gone", {"pixel.gone", "official.boots"}, {"pixel.gone", "official.boots"}, false, ""},
      {"hair", "official.hair", {"official.hair"}, {"official.hair"}, false, ""},
      {"hat", "nova.star_hair", {}, {}, false, "unknown equipment name (hat)"},
      {std::nullopt, "nova.star_hair", {}, {}, false, ""},
  };
  for (const auto& c : cases) {
    f.world.console().clear();
    Outcome out = load(c.slot, c.ref, c.failing);
    const std::string label = c.slot.value_or("-") + " " + c.ref.value_or("-");
    EXPECT_EQ(out.fetched, c.fetched) << label;
    EXPECT_TRUE(out.called) << label;
    EXPECT_EQ(out.equipment != nullptr, c.worn) << label;
    if (!c.line.empty()) {
      ASSERT_FALSE(f.lines().empty()) << label;
      EXPECT_EQ(f.lines().front().substr(0, c.line.size()), c.line) << label;
    }
    auto* worn = Equipments::equipmentsOf(*body);
    if (c.slot && Equipments::partExists(*c.slot)) {
      ASSERT_TRUE(worn);
      // A load that ends with nothing leaves the slot empty.
      EXPECT_EQ(worn->count(*c.slot), c.worn ? 1u : 0u) << label;
      if (c.worn) EXPECT_EQ(Equipments::infoOf(*out.equipment)->equipmentName, *c.slot);
    }
  }
}

// With the official wearables in the bundle, the fallback is answered without passing through the
// item store's queue, so only nova.nothing counts as fetched. In the test above, where they are
// not added, official.jacket is fetched like any other item.
TEST_F(EquipmentsTest, TheOfficialFallbackComesFromTheAppBundle) {
  bundle::addWearableItems(f.platform.appBundle());
  Outcome out = load(std::string("jacket"), std::string("nova.nothing"));
  EXPECT_EQ(out.fetched, std::vector<std::string>{"nova.nothing"});
  ASSERT_TRUE(out.equipment);
  EXPECT_EQ(out.equipment->name(), "jacket");
  EXPECT_EQ(out.equipment->parent(), body);
}

// Pairs the pieces of a wearable with their carrying parts. The loaded shape is the first piece
// and attachedParts holds the rest in order, so a jacket covers Body, RightArm and LeftArm with
// one shape and two attached ones, while hair has no attachedParts at all.
TEST_F(EquipmentsTest, EachSlotSitsOnItsCarryingPartsByTheOriginPoints) {
  struct Case {
    const char* slot;
    std::vector<const char*> parts;
    double scale;
  };
  const Case cases[] = {
      {"hair", {"Head"}, 1},
      {"jacket", {"Body", "RightArm", "LeftArm"}, 1},
      {"pants", {"RightLeg", "LeftLeg"}, Equipments::kPantsScale},
      {"boots", {"RightFoot", "LeftFoot"}, 1},
  };
  body->setLayers({1, 4});
  for (const auto& c : cases) {
    Outcome out = load(std::string(c.slot), std::nullopt);
    ASSERT_TRUE(out.equipment) << c.slot;
    std::vector<std::shared_ptr<VoxelShape>> pieces = {out.equipment};
    auto* info = Equipments::infoOf(*out.equipment);
    ASSERT_EQ(info->attachedParts.has_value(), c.parts.size() > 1) << c.slot;
    if (info->attachedParts) {
      EXPECT_EQ(info->attachedParts->size(), c.parts.size() - 1) << c.slot;
      for (const auto& p : *info->attachedParts) pieces.push_back(p);
    }
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      SceneObjectPtr part = std::string(c.parts[i]) == "Body" ? SceneObjectPtr(body) : body->findDescendant(c.parts[i]);
      EXPECT_EQ(pieces[i]->parent(), part) << c.slot << " " << i;
      EXPECT_EQ(pieces[i]->localScale(), Vec3(c.scale, c.scale, c.scale)) << c.slot << " " << i;
      EXPECT_EQ(pieces[i]->localRotation(), EulerRotation()) << c.slot;
      EXPECT_EQ(pieces[i]->layers(), RenderLayers({1, 4})) << c.slot;
      // Compared in world space, so the check also covers pants, whose scale shifts where the
      // origin lands in the part.
      const Vec3 d = worldPoint(pieces[i], "origin") - worldPoint(part, "origin");
      EXPECT_LT(d.length(), 1e-9) << c.slot << " " << i;
    }
  }
}

// The order of the parts matters because a wearable's pieces are matched to them one by one, the
// torso first and right before left. Slot names are case-sensitive, and an unknown one gives an
// empty optional.
TEST_F(EquipmentsTest, CarryingPartsBySlot) {
  EXPECT_EQ(Equipments::equipmentParent(*body, "hair"), (std::vector<SceneObjectPtr>{body->head()}));
  auto jacket = Equipments::equipmentParent(*body, "jacket");
  ASSERT_TRUE(jacket);
  EXPECT_EQ(*jacket, (std::vector<SceneObjectPtr>{body, body->findDescendant("RightArm"), body->findDescendant("LeftArm")}));
  EXPECT_EQ(Equipments::equipmentParent(*body, "pants")->size(), 2u);
  EXPECT_EQ(Equipments::equipmentParent(*body, "boots")->at(1), body->findDescendant("LeftFoot"));
  EXPECT_FALSE(Equipments::equipmentParent(*body, "Boots"));
  // A player's parts are its avatar's.
  auto player = f.arriveLocal();
  EXPECT_EQ(Equipments::equipmentParent(*player, "jacket")->front(), avatarBodyOf(*player));
  // A wearer without such parts.
  auto bare = SceneObject::create();
  // Parts that can't be found stay in the list as null, so a later piece is not moved on to the
  // wrong part.
  EXPECT_EQ(Equipments::equipmentParent(*bare, "pants"), (std::vector<SceneObjectPtr>{nullptr, nullptr}));
  for (auto [name, exists] : {std::pair{"boots", true}, {"Boots", false}, {"hair", true}, {"hat", false}, {"", false}}) {
    EXPECT_EQ(Equipments::partExists(name), exists) << name;
  }
}

// The main piece is not in attachedParts: of the three shapes the first goes on the right leg, the
// second on the left leg as the one attached part, and the third is reported and left out.
TEST_F(EquipmentsTest, MissingPartsAreSkippedAndAttachedPartsListsWhatWasAttached) {
  // Pants of three parts: the third has no leg to go on.
  VoxelItemData pants = *f.wearables.load("official.pants");
  VoxelShapeData third = pants.shapes[1];
  third.parent = 1;
  pants.shapes.push_back(third);
  f.store("nova.tripants", pants);
  Outcome out = load(std::string("pants"), std::string("nova.tripants"));
  ASSERT_TRUE(out.equipment);
  EXPECT_EQ(f.world.console().last(), "can't find parent for equipment");
  auto* info = Equipments::infoOf(*out.equipment);
  ASSERT_EQ(info->attachedParts->size(), 1u);
  EXPECT_EQ(info->attachedParts->front()->parent(), body->findDescendant("LeftLeg"));

  // A jacket on a lone head: the torso goes on the wearer itself, no sleeve finds an arm.
  auto head = f.world.platform().appBundle().loadShape(AvatarModule::kHeadTemplate);
  f.world.console().clear();
  Outcome jacket = load(std::string("jacket"), std::nullopt, {}, head);
  ASSERT_TRUE(jacket.equipment);
  EXPECT_EQ(jacket.equipment->parent(), head);
  // One line for each sleeve; the torso adds none, as the wearer itself carries it.
  EXPECT_EQ(f.lines(), (std::vector<std::string>{"can't find parent for equipment", "can't find parent for equipment"}));
  EXPECT_TRUE(Equipments::infoOf(*jacket.equipment)->attachedParts->empty());

  // A part without an "origin" point keeps the wearable unplaced.
  auto hat = f.wearables.loadShape("official.hair");
  // The hat still becomes a child of the hand; only the step that lines up the origins is left
  // out, so its local position stays zero.
  equipments.attachEquipmentToBodyPart(hat, body->findDescendant("RightHand"));
  EXPECT_EQ(f.world.console().last(), "can't get parent coords for equipment");
  EXPECT_EQ(hat->parent(), body->findDescendant("RightHand"));
  EXPECT_EQ(hat->localPosition(), Vec3());
}

// Both requests are under way before either is answered, and the answers come in reverse order.
// Without abortIfSet the later answer wins: star_hair replaces official.hair and both callbacks
// run. With it, star_hair finds the slot filled, is dropped, and its callback is not called.
TEST_F(EquipmentsTest, TwoLoadsIntoOneSlotRace) {
  struct Case {
    bool abortIfSet;
    const char* winner;
    int calls;
  };
  for (const auto& c : {Case{false, "nova.star_hair", 2}, Case{true, "official.hair", 1}}) {
    // The counts below hold only for a wearer whose hair slot starts empty.
    auto wearer = f.world.require<AvatarModule>().get(std::string(kNovaId));
    int calls = 0;
    auto count = [&calls](std::shared_ptr<VoxelShape>) { ++calls; };
    equipments.load("hair", "nova.star_hair", wearer, false, c.abortIfSet, count);
    equipments.load("hair", "official.hair", wearer, false, c.abortIfSet, count);
    f.release("official.hair");
    auto first = Equipments::equipmentsOf(*wearer)->at("hair");
    f.release("nova.star_hair");
    EXPECT_EQ(calls, c.calls);
    auto worn = Equipments::equipmentsOf(*wearer)->at("hair");
    EXPECT_EQ(worn->name(), c.abortIfSet ? "hair" : "star_hair");
    EXPECT_EQ(worn->parent(), wearer->head());
    // Only the worn one is on the head.
    EXPECT_EQ(wearer->head()->childCount(), 1u);
    if (!c.abortIfSet) EXPECT_FALSE(first->parent());
  }
}

TEST_F(EquipmentsTest, AFailedLoadTakesTheWornOneOffAndClearsItsSlot) {
  Outcome worn = load(std::string("jacket"), std::nullopt);
  ASSERT_TRUE(worn.equipment);
  // A copy, made while the jacket is worn: taking a wearable off empties its attachedParts, and
  // the sleeves could then no longer be checked.
  auto sleeves = *Equipments::infoOf(*worn.equipment)->attachedParts;
  // The requested item is already the slot's official one, so its failure leaves no fallback to
  // try.
  Outcome failed = load(std::string("jacket"), std::string("official.jacket"), {"official.jacket"});
  EXPECT_TRUE(failed.called);
  EXPECT_FALSE(failed.equipment);
  EXPECT_FALSE(worn.equipment->parent());
  for (const auto& s : sleeves) EXPECT_FALSE(s->parent());
  EXPECT_EQ(Equipments::equipmentsOf(*body)->count("jacket"), 0u);
}

TEST_F(EquipmentsTest, UnloadAllTakesEverythingOffTheWearerOrTheLocalPlayer) {
  std::vector<std::shared_ptr<VoxelShape>> pieces;
  for (auto slot : Equipments::equipmentNames) {
    Outcome out = load(std::string(slot), std::nullopt);
    pieces.push_back(out.equipment);
    if (auto& parts = Equipments::infoOf(*out.equipment)->attachedParts) pieces.insert(pieces.end(), parts->begin(), parts->end());
  }
  // One for hair, three for the jacket, two for pants and two for boots.
  EXPECT_EQ(pieces.size(), 8u);
  equipments.unloadAll(body);
  EXPECT_TRUE(Equipments::equipmentsOf(*body)->empty());
  for (const auto& p : pieces) EXPECT_FALSE(p->parent());
  // Index 1 is the second slot's main piece only if the first slot has a single piece, as hair
  // does, so this depends on the order of equipmentNames.
  EXPECT_TRUE(Equipments::infoOf(*pieces[1])->attachedParts->empty());

  // Without a wearer, the local player's own table.
  auto player = f.arriveLocal();
  equipments.unloadAll();  // nothing worn yet: unchanged
  // A wearer that has had nothing loaded gives a null pointer; after a load and unloadAll it gives
  // an empty table, as checked further down.
  EXPECT_EQ(Equipments::equipmentsOf(*player), nullptr);
  Outcome boots = load(std::string("boots"), std::string("pixel.neon_boots"), {}, player);
  ASSERT_TRUE(boots.equipment);
  // The boots hang on the avatar's foot, but the table of worn things is looked up on the player
  // object, as the check after unloadAll shows.
  EXPECT_EQ(boots.equipment->parent(), avatarBodyOf(*player)->findDescendant("RightFoot"));
  equipments.unloadAll();
  EXPECT_TRUE(Equipments::equipmentsOf(*player)->empty());
  EXPECT_FALSE(boots.equipment->parent());
}

// initEquipment returns the shape when it adds the point, and null when it adds none: the point is
// there already, or the category has no carrying part, which is also reported on the console.
TEST_F(EquipmentsTest, InitEquipmentAddsAnOriginOnTheFirstCarryingPart) {
  struct Case {
    const char* category;
    const char* part;
  };
  for (const auto& c : {Case{"hair", "Head"}, Case{"jacket", "Body"}, Case{"boots", "RightFoot"}}) {
    auto shape = EditableVoxelShape::create();
    EXPECT_EQ(equipments.initEquipment(*body, shape, c.category), shape) << c.category;
    auto* part = shapeOf(std::string(c.part) == "Body" ? SceneObjectPtr(body) : body->findDescendant(c.part));
    // The new point is the part's origin moved by half a block on each axis.
    EXPECT_EQ(shape->point("origin")->coordinates, part->point("origin")->coordinates + Vec3(0.5, 0.5, 0.5));
    EXPECT_EQ(Equipments::infoOf(*shape)->equipmentName, c.category);
    // A shape with its point is left as it is.
    EXPECT_EQ(equipments.initEquipment(*body, shape, c.category), nullptr);
  }
  EXPECT_EQ(equipments.initEquipment(*body, EditableVoxelShape::create(), "hat"), nullptr);
  EXPECT_EQ(f.world.console().last(), "can't find parent for equipment");
}

}  // namespace
}  // namespace oblar
