// The avatar model: building bodies and heads from the record, and the colour rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "play/avatar.hpp"
#include "play/equipments.hpp"
#include "tests/play/avatar_fixture.hpp"

namespace oblar {
namespace {

using testing::AvatarFixture;
using testing::kNovaId;
using testing::shapeOf;

// Adjacent raw strings join into a single JSON object. It names all four wearables and all five
// colours, so a test using it meets no absent field.
constexpr const char* kNovaRecord =
    R"({"hair":"nova.star_hair","jacket":"nova.cloud_jacket","pants":"official.pants","boots":"official.boots",)"
    R"("skinColor":{"r":240,"g":200,"b":170},"skinColor2":{"r":225,"g":180,"b":150},)"
    R"("eyesColor":{"r":40,"g":90,"b":200},"noseColor":{"r":210,"g":160,"b":130},"mouthColor":{"r":180,"g":80,"b":90}})";

// The module reference comes from the fixture's world, so the fixture is declared before it.
struct AvatarTest : ::testing::Test {
  AvatarFixture f;
  AvatarModule& avatar = f.world.require<AvatarModule>();

  // Counts whole lines equal to the text, so a line that merely contains it does not count.
  int linesWith(const std::string& text) {
    const auto& lines = f.lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
  }
  // The object has to be a voxel shape, since the palette is read straight from the cast. The
  // result is optional because a palette may lack the slot.
  static std::optional<RgbaColor> slot(const SceneObjectPtr& shape, int index) {
    return shapeOf(shape)->palette().color(index);
  }
};

// Everything is checked before the avatar request is answered: the body is returned complete from
// the template, already idling, while the record is still on its way. Nothing is worn yet, because
// the wearables are known only from the record.
TEST_F(AvatarTest, ABodyIsShownAtOnceWithItsPartsAndIdle) {
  auto body = avatar.get(std::string(kNovaId));
  EXPECT_EQ(body->name(), "Body");
  ASSERT_TRUE(body->head());
  EXPECT_EQ(body->head(), body->findDescendant("Head"));
  for (auto name : AvatarModule::bodyPartsNames) {
    if (name != "Body") EXPECT_TRUE(body->findDescendant(name)) << name;
  }
  EXPECT_EQ(body->physicsKind(), PhysicsKind::Disabled);
  EXPECT_EQ(body->findDescendant("LeftFoot")->physicsKind(), PhysicsKind::Disabled);
  EXPECT_TRUE(body->animations()->get("Idle")->isPlaying());
  EXPECT_EQ(body->animations()->names().size(), 4u);
  EXPECT_EQ(Equipments::equipmentsOf(*body), nullptr);
  EXPECT_EQ(f.http->lastSent().url, AvatarFixture::avatarUrl(kNovaId));
}

// The load is finished when all four slots are settled, by a wearable, its fallback or a final
// failure. Here the boots fail twice, the pants and hair arrive, and the jacket needs its
// fallback. After the hair three slots are settled, so didLoad must still be silent; the official
// jacket is the fourth.
TEST_F(AvatarTest, DidLoadComesOnceAfterTheFourthWearableWhateverTheOrder) {
  auto body = avatar.get(std::string(kNovaId));
  std::vector<std::optional<std::string>> calls;
  body->didLoad = [&](std::optional<std::string> err, const AvatarBodyPtr& b) {
    EXPECT_EQ(b, body);
    calls.push_back(err);
  };
  f.answerAvatar(kNovaId, 200,
                 R"({"hair":"nova.star_hair","jacket":"nova.lost_jacket","pants":"official.pants","boots":"pixel.gone"})");
  // Answers out of order; the boots fail, and so does their fallback.
  f.release("pixel.gone");
  // Unlike the fixture's release, this call does not step the world, so the step after it is
  // needed to deliver the failure.
  f.items.releaseWith("official.boots", std::nullopt);
  f.world.step(0.0);
  EXPECT_EQ(linesWith("Error: can't equip default wearables"), 1);
  f.release("official.pants");
  f.release("nova.lost_jacket");
  f.release("nova.star_hair");
  EXPECT_TRUE(calls.empty());
  f.release("official.jacket");
  ASSERT_EQ(calls.size(), 1u);
  // A slot left empty is not a failed load: the boots are reported on the console, while didLoad
  // receives no error.
  EXPECT_EQ(calls[0], std::nullopt);
  // A further frame gives a repeated call the chance to show itself.
  f.world.step(0.1);
  EXPECT_EQ(calls.size(), 1u);

  auto* worn = Equipments::equipmentsOf(*body);
  ASSERT_TRUE(worn);
  EXPECT_EQ(worn->count("hair"), 1u);
  EXPECT_EQ(worn->count("jacket"), 1u);
  EXPECT_EQ(worn->count("pants"), 1u);
  EXPECT_EQ(worn->count("boots"), 0u);  // nothing came
  EXPECT_EQ(worn->at("hair")->parent(), body->head());
}

TEST_F(AvatarTest, AFailedRecordReachesDidLoadAndLeavesTheBodyAsBuilt) {
  // A user given by id is asked for directly, while a user given by name first goes through a
  // lookup, so the two rows fail at different requests and with different messages.
  struct Case {
    std::string user;
    std::string url;
    std::string error;
  };
  const Case cases[] = {
      {std::string(kNovaId), AvatarFixture::avatarUrl(kNovaId), "Error (500): can't get avatar."},
      {"nova", std::string(AvatarFixture::kOrigin) + "/users?username=nova", "Error (404): can't find user nova."},
  };
  for (const auto& c : cases) {
    auto body = avatar.get(c.user);
    const auto before = shapeOf(body->head())->palette().color(1);
    std::optional<std::string> got;
    body->didLoad = [&](std::optional<std::string> err, const AvatarBodyPtr&) { got = err; };
    // The row before has answered its only request, so index 0 is the one just sent.
    ASSERT_EQ(f.http->pending(0).url, c.url);
    // The status is taken from the expected message, which keeps the row and the fake answer in
    // agreement.
    f.http->respond(0, c.error.find("500") != std::string::npos ? 500 : 404, "{}");
    EXPECT_EQ(got, c.error);
    EXPECT_EQ(shapeOf(body->head())->palette().color(1), before);
    EXPECT_EQ(Equipments::equipmentsOf(*body), nullptr);
    // Without a record not even the official wearables are fetched.
    EXPECT_TRUE(f.items.pending.empty());
  }
}

TEST_F(AvatarTest, TheRecordColoursEveryPartByItsSlotRule) {
  auto body = avatar.get(std::string(kNovaId));
  // The body's slot 1 belongs to no skin colour, so its template colour is kept for comparison
  // after the record has been applied.
  const auto briefs = slot(body, 1);
  // Components are rounded down and kept to 0-255; a wrong-typed colour is absent.
  f.answerAvatar(kNovaId, 200,
                 R"({"skinColor":{"r":240.9,"g":-3,"b":300},"skinColor2":{"r":225,"g":180.5,"b":150},)"
                 R"("eyesColor":"blue","noseColor":{"r":210,"g":160,"b":130}})");
  // Worked from the record above: 240.9 is cut to 240, -3 is raised to 0, 300 is lowered to 255,
  // and 180.5 becomes 180.
  const RgbaColor skin1(240, 0, 255), skin2(225, 180, 150);
  EXPECT_EQ(slot(body->head(), 1), skin1);
  EXPECT_EQ(slot(body->head(), 2), skin2);
  EXPECT_EQ(slot(body, 2), skin1);
  EXPECT_EQ(slot(body, 1), briefs);
  // The two arms use their slots the opposite way round: the first skin colour goes to slot 2 on
  // the right arm and to slot 1 on the left.
  EXPECT_EQ(slot(body->findDescendant("RightArm"), 2), skin1);
  EXPECT_EQ(slot(body->findDescendant("RightArm"), 1), skin2);
  EXPECT_EQ(slot(body->findDescendant("LeftArm"), 1), skin1);
  EXPECT_EQ(slot(body->findDescendant("LeftHand"), 2), skin1);
  EXPECT_EQ(slot(body->findDescendant("RightFoot"), 2), skin2);
  EXPECT_EQ(slot(body->head(), AvatarModule::NOSE_PALETTE_INDEX), RgbaColor(210, 160, 130));
  // The eye colour came as text and counts as absent, so the head must still show the colour of an
  // untouched template.
  EXPECT_EQ(avatar.getEyesColor(*body), AvatarModule::headOf(*f.world.platform().appBundle().loadShape(
                                            AvatarModule::kHeadTemplate))->palette().color(6));
  // Rounding goes down before the limits apply: -0.5 becomes -1 and then 0, 12.99 becomes 12, and
  // 1e9 stops at 255.
  EXPECT_EQ(AvatarModule::colorOf({-0.5, 12.99, 1e9}), RgbaColor(0, 12, 255));
}

TEST_F(AvatarTest, SetBodyPartColorFollowsThePartsName) {
  // States which slot takes each skin colour for a part name; an empty entry means that this
  // colour is not used on the part.
  struct Case {
    const char* name;
    std::optional<int> skin1Slot;
    std::optional<int> skin2Slot;
  };
  const Case cases[] = {
      {"Body", 2, std::nullopt}, {"LeftHand", 2, 1}, {"RightArm", 2, 1}, {"Head", 1, 2},
      {"RightHand", 1, 2},       {"LeftArm", 1, 2},  {"LeftFoot", 1, 2}, {"Anything", 1, 2},
  };
  const RgbaColor grey(9, 9, 9), skin1(200, 150, 100), skin2(190, 140, 90);
  for (const auto& c : cases) {
    // Both slots start grey, so a slot the rule must leave alone, such as the body's slot 1, can
    // be told from a coloured one.
    auto shape = EditableVoxelShape::create(ShapePalette{grey, grey});
    AvatarModule::setBodyPartColor(c.name, shape.get(), skin1, skin2);
    for (int slotIndex : {1, 2}) {
      RgbaColor expected = grey;
      if (c.skin1Slot == slotIndex) expected = skin1;
      if (c.skin2Slot == slotIndex) expected = skin2;
      EXPECT_EQ(shape->palette().color(slotIndex), expected) << c.name << " slot " << slotIndex;
    }
  }
  // A slot the shape lacks and an absent shape are skipped.
  auto one = EditableVoxelShape::create(ShapePalette{grey});
  AvatarModule::setBodyPartColor("Head", one.get(), skin1, skin2);
  // The palette must not grow to make room for the second colour.
  EXPECT_EQ(one->palette().size(), 1u);
  AvatarModule::setBodyPartColor("Head", nullptr, skin1, skin2);
}

// The skin colours are applied as a pair or not at all, while nose and mouth are each handled on
// their own. Passing the player instead of the body shows that the parts are found below it.
TEST_F(AvatarTest, SetSkinColorNeedsBothSkinsAndReachesAPlayersParts) {
  auto player = f.arriveLocal();
  auto body = avatarBodyOf(*player);
  ASSERT_EQ(body->parent(), player);
  const auto head1 = slot(body->head(), 1);
  const RgbaColor skin1(10, 20, 30), skin2(40, 50, 60), nose(70, 80, 90), mouth(1, 2, 3);
  // One skin colour is missing, so the head keeps its old one, but the nose in the same call is
  // still set.
  avatar.setSkinColor(*player, skin1, std::nullopt, nose, std::nullopt);
  EXPECT_EQ(slot(body->head(), 1), head1);
  EXPECT_EQ(avatar.getNoseColor(*player), nose);
  avatar.setSkinColor(*player, skin1, skin2, std::nullopt, mouth);
  EXPECT_EQ(slot(body->head(), 1), skin1);
  EXPECT_EQ(slot(body, 2), skin1);
  EXPECT_EQ(slot(body->findDescendant("LeftLeg"), 2), skin2);
  EXPECT_EQ(avatar.getMouthColor(*body), mouth);
}

TEST_F(AvatarTest, FaceSettersWriteTheirSlotsOnWhateverHasAHead) {
  auto player = f.arriveLocal();
  auto body = avatar.get(std::string(kNovaId));
  auto head = f.world.platform().appBundle().loadShape(AvatarModule::kHeadTemplate);
  const RgbaColor c(120, 60, 30);
  // The head lies at a different depth each time: below the player's body, directly in a body, or
  // as the target itself. headOf has to find it in all three.
  for (SceneObject* target : {static_cast<SceneObject*>(player.get()), static_cast<SceneObject*>(body.get()),
                              static_cast<SceneObject*>(head.get())}) {
    auto shape = AvatarModule::headOf(*target);
    ASSERT_TRUE(shape);
    avatar.setEyesColor(*target, c);
    EXPECT_EQ(avatar.getEyesColor(*target), c);
    // Setting the eyes writes two slots, the second with a darker shade derived from the first, so
    // the two cannot drift apart.
    EXPECT_EQ(shape->palette().color(AvatarModule::EYES_DARK_PALETTE_INDEX), c.withBrightnessDiff(-0.15));
    avatar.setNoseColor(*target, RgbaColor(1, 1, 1));
    avatar.setMouthColor(*target, RgbaColor(2, 2, 2));
    EXPECT_EQ(shape->palette().color(AvatarModule::NOSE_PALETTE_INDEX), RgbaColor(1, 1, 1));
    EXPECT_EQ(shape->palette().color(AvatarModule::MOUTH_PALETTE_INDEX), RgbaColor(2, 2, 2));

    // An absent colour is reported on the console and leaves the slot unchanged. The old values
    // are read back after all three calls, so a setter that wrote a default would be caught.
    avatar.setNoseColor(*target, std::nullopt);
    EXPECT_EQ(f.world.console().last(), "Error: setNoseColor second argument must be of type Color.");
    avatar.setMouthColor(*target, std::nullopt);
    EXPECT_EQ(f.world.console().last(), "Error: setMouthColor second argument must be of type Color.");
    avatar.setEyesColor(*target, std::nullopt);
    EXPECT_EQ(avatar.getNoseColor(*target), RgbaColor(1, 1, 1));
    EXPECT_EQ(avatar.getMouthColor(*target), RgbaColor(2, 2, 2));
    EXPECT_EQ(avatar.getEyesColor(*target), c);
  }
  // Four different greys, so that two swapped arguments would show up in the checks: first skin,
  // second skin, nose, mouth.
  avatar.setHeadColors(*head, RgbaColor(5, 5, 5), RgbaColor(6, 6, 6), RgbaColor(7, 7, 7), RgbaColor(8, 8, 8));
  EXPECT_EQ(head->palette().color(1), RgbaColor(5, 5, 5));
  EXPECT_EQ(head->palette().color(2), RgbaColor(6, 6, 6));
  EXPECT_EQ(avatar.getNoseColor(*head), RgbaColor(7, 7, 7));
  EXPECT_EQ(avatar.getMouthColor(*head), RgbaColor(8, 8, 8));
  EXPECT_EQ(avatar.eyesColors.size(), 6u);
  EXPECT_EQ(avatar.skinColors.at(6), (SkinColorSet{{59, 46, 37}, {53, 41, 33}, {47, 33, 25}, {47, 36, 29}}));
}

TEST_F(AvatarTest, AHeadIsColouredAndGivenItsHair) {
  // Starts with a text no call would give, so finding it empty later proves that the callback ran
  // and reported success.
  std::optional<std::string> err = "unset";
  std::shared_ptr<VoxelShape> head;
  avatar.getPlayerHead(std::string(kNovaId), [&](std::optional<std::string> e, std::shared_ptr<VoxelShape> h) {
    err = e;
    head = h;
  });
  f.answerAvatar(kNovaId, 200, kNovaRecord);
  // The hair is requested only after the record has named it, so the answer and the release have
  // to come in this order.
  EXPECT_TRUE(f.fetching("nova.star_hair"));
  f.release("nova.star_hair");
  ASSERT_EQ(err, std::nullopt);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->name(), "Head");
  EXPECT_EQ(head->palette().color(1), RgbaColor(240, 200, 170));
  EXPECT_EQ(head->palette().color(2), RgbaColor(225, 180, 150));
  EXPECT_EQ(avatar.getEyesColor(*head), RgbaColor(40, 90, 200));
  EXPECT_EQ(avatar.getMouthColor(*head), RgbaColor(180, 80, 90));
  ASSERT_EQ(head->childCount(), 1u);
  auto hair = shapeOf(head->child(0));
  // The hair's origin sits on the head's.
  EXPECT_EQ(hair->pivot(), hair->point("origin")->coordinates);
  // The hair turns about its own origin, so placing it at the head's origin, converted from block
  // to local coordinates, makes the two points meet.
  EXPECT_EQ(hair->localPosition(), head->blockToLocal(head->point("origin")->coordinates));
  // On a lone head the hair is simply a child and is not listed as equipment, unlike a wearable on
  // a body.
  EXPECT_EQ(Equipments::equipmentsOf(*head), nullptr);
  // The template itself stays as it was.
  EXPECT_EQ(avatar.headTemplate()->childCount(), 0u);

  avatar.getPlayerHead(std::string(kNovaId), [&](std::optional<std::string> e, std::shared_ptr<VoxelShape> h) {
    err = e;
    head = h;
  });
  f.answerAvatar(kNovaId, 200, R"({"hair":"nova.bald"})");
  f.release("nova.bald");
  // A missing hair is an error here and no official one is tried, whereas a body falls back to the
  // official wearable.
  EXPECT_EQ(err, "Error: can't find hair 'nova.bald'.");
  EXPECT_FALSE(f.fetching("official.hair"));

  avatar.getPlayerHead(std::string(kNovaId), [&](std::optional<std::string> e, std::shared_ptr<VoxelShape> h) {
    err = e;
    head = h;
  });
  f.answerAvatar(kNovaId, 503, "");
  EXPECT_EQ(err, "Error (503): can't get avatar.");
  // The callback must pass a null head along with the error; this also overwrites whatever the
  // variable held from the calls before.
  EXPECT_FALSE(head);
}

}  // namespace
}  // namespace oblar
