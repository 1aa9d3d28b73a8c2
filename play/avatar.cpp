/*
 * Builds avatar bodies and heads from bundled templates, then colours and dresses them when the
 * avatar record arrives. `get` starts the request and hands back the body; the reply runs `colour`
 * and `dress`, and the body's `didLoad` reports the outcome. Heads take a similar path through
 * `prepareHead`, with hair as the one wearable and a callback from the caller. Colours are palette
 * slots of the shapes, and the eye, nose and mouth methods find their shape through `headOf`, so
 * they accept a player, a body or a head.
 */
#include "play/avatar.hpp"

#include <algorithm>
#include <cmath>

#include "core/api.hpp"
#include "core/hierarchyactions.hpp"
#include "platform/item_store.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "play/equipments.hpp"

namespace oblar {

namespace {

// The slot a player's body is kept in.
struct WornBody {
  // Shared ownership: the player keeps its body alive for as long as the slot holds it.
  AvatarBodyPtr body;
};

std::vector<RgbaColor> eyePresets() {
  return {{166, 142, 163}, {68, 172, 229}, {61, 204, 141}, {127, 80, 51}, {51, 38, 29}, {229, 114, 189}};
}

std::vector<SkinColorSet> skinPresets() {
  return {
      {{246, 227, 208}, {246, 216, 186}, {246, 210, 175}, {220, 188, 157}},
      {{252, 202, 156}, {252, 186, 129}, {249, 167, 117}, {216, 162, 116}},
      {{255, 194, 173}, {255, 178, 152}, {255, 162, 133}, {217, 159, 140}},
      {{182, 129, 108}, {183, 117, 94}, {189, 114, 80}, {153, 102, 79}},
      {{156, 92, 88}, {136, 76, 76}, {135, 64, 68}, {109, 63, 61}},
      {{140, 96, 64}, {124, 82, 52}, {119, 76, 45}, {104, 68, 43}},
      {{59, 46, 37}, {53, 41, 33}, {47, 33, 25}, {47, 36, 29}},
  };
}

// An absent colour leaves the slot as it was, so callers can pass on optional colours unchecked.
void writeSlot(VoxelShape& shape, int index, const std::optional<RgbaColor>& color) {
  if (color) shape.palette().setColor(index, *color);
}

std::optional<RgbaColor> readSlot(const SceneObject& playerOrHead, int index) {
  auto head = AvatarModule::headOf(playerOrHead);
  return head ? head->palette().color(index) : std::nullopt;
}

std::optional<RgbaColor> optionalColor(const std::optional<ColorRecord>& record) {
  return record ? std::optional<RgbaColor>(AvatarModule::colorOf(*record)) : std::nullopt;
}

}  // namespace

// --- the body slot and part look-ups ---------------------------------------------------------

AvatarBody::~AvatarBody() {
  // The listener holds only the animations, and weakly, so without this it would stay registered
  // after the body is gone.
  if (stanceListener_) stanceListener_->Remove();
}

AvatarBodyPtr avatarBodyOf(const SceneObject& player) {
  auto* worn = player.extension<WornBody>();
  return worn ? worn->body : nullptr;
}

void setAvatarBody(SceneObject& player, AvatarBodyPtr body) {
  // Clearing removes the slot itself, and `avatarBodyOf` then gives null, as for a player that
  // never had a body.
  if (!body) return player.removeExtension<WornBody>();
  player.emplaceExtension<WornBody>().body = std::move(body);
}

SceneObjectPtr findBodyPart(const SceneObject& wearer, std::string_view name) {
  // A worn body need not hang below its wearer in the scene tree. When it does not, it is searched
  // on its own, root included, because the root is not its own descendant; the wearer's tree is
  // then left out even if the part is not found. A body inside the tree is covered by the plain
  // search at the end.
  if (auto body = avatarBodyOf(wearer); body && !wearer.isAncestorOf(*body)) {
    if (body->name() == name) return body;
    return body->findDescendant(name);
  }
  return wearer.findDescendant(name);
}

// --- module ----------------------------------------------------------------------------------

AvatarModule::AvatarModule(World& world)
    : eyesColors(eyePresets()),
      skinColors(skinPresets()),
      world_(world),
      headTemplate_(world.platform().appBundle().loadShape(kHeadTemplate, false)) {
  // Asks for the modules the methods below depend on at construction, and keeps none of the
  // results.
  world.require<LocalEvent>();
  world.require<Api>();
  world.require<ItemStore>();
  world.require<AnimationsModule>();
  world.require<Equipments>();
}

RgbaColor AvatarModule::colorOf(const ColorRecord& record) {
  // Rounds down and limits to 0..255: 127.9 gives 127, 300 gives 255, -3 gives 0. NaN and both
  // infinities give 0; clamping alone would let NaN through.
  auto component = [](double v) { return std::isfinite(v) ? std::clamp(std::floor(v), 0.0, 255.0) : 0.0; };
  return RgbaColor(component(record.r), component(record.g), component(record.b));
}

// Tries the most specific source first: the object's own head as a body, the head of the body it
// wears, a descendant named "Head", and at last the object itself if it is a shape. The last case
// must stay last, since it would take a shape with a head below it for the head.
std::shared_ptr<VoxelShape> AvatarModule::headOf(const SceneObject& playerOrHead) {
  if (auto* body = dynamic_cast<const AvatarBody*>(&playerOrHead); body && body->head()) return body->head();
  if (auto body = avatarBodyOf(playerOrHead); body && body->head()) return body->head();
  if (auto head = std::dynamic_pointer_cast<VoxelShape>(playerOrHead.findDescendant("Head"))) return head;
  if (auto* shape = dynamic_cast<const VoxelShape*>(&playerOrHead)) {
    // Callers write to the palette of the result, hence the cast from const. `shared_from_this`
    // needs the shape to be owned by a shared pointer.
    return std::static_pointer_cast<VoxelShape>(std::const_pointer_cast<SceneObject>(shape->shared_from_this()));
  }
  return nullptr;
}

AvatarBodyPtr AvatarModule::get(std::string_view usernameOrId) {
  auto loaded = world_.platform().appBundle().loadShape(kBodyTemplate, true);
  if (!loaded) throw ScriptError("avatar: the app bundle has no " + std::string(kBodyTemplate));
  // The loop after this moves the template's children over. It ends because `addChild` takes child
  // 0 away from `loaded` each time.
  auto body = AvatarBodyPtr(new AvatarBody(*loaded));
  while (loaded->childCount() > 0) body->addChild(loaded->child(0));
  // Has to follow the move, as the head is looked up below the new body. It stays null if the
  // template has no shape of that name, and `headOf` then goes on to its other cases.
  body->head_ = std::dynamic_pointer_cast<VoxelShape>(body->findDescendant("Head"));
  body->setName("Body");
  HierarchyActions::applyToDescendants(SceneObjectPtr(body), {.includeRoot = true},
                                       [](const SceneObjectPtr& o) { o->setPhysicsKind(PhysicsKind::Disabled); });
  // Done before the request, so the body is animated even if the record never comes.
  buildAnimations(*body);

  // The pending request does not keep a discarded body alive; a reply that comes too late is
  // ignored.
  std::weak_ptr<AvatarBody> weak = body;
  world_.require<Api>().getAvatar(usernameOrId, [this, weak](std::optional<ApiError> err, std::optional<AvatarRecord> record) {
    auto b = weak.lock();
    if (!b) return;
    if (err || !record) {
      // Called through a copy, since the handler may replace `didLoad` while it runs.
      auto didLoad = b->didLoad;
      if (didLoad) didLoad(err ? err->message : std::string("can't get avatar."), nullptr);
      return;
    }
    // Colours go first because `dress` ends in `didLoad`, which should see a coloured body.
    colour(*b, *record);
    dress(b, *record);
  });
  return body;
}

void AvatarModule::buildAnimations(AvatarBody& body) {
  // The body must already be owned by a shared pointer here, so this cannot be called from its
  // constructor.
  const SceneObjectPtr root = body.shared_from_this();
  auto container = world_.require<AnimationsModule>().create();
  container->set("Walk", avatar_animations::walk(root));
  container->set("Idle", avatar_animations::idle(root));
  container->set("SwingRight", avatar_animations::swingRight(root));
  container->set("SwingLeft", avatar_animations::swingLeft(root));
  body.animations_ = container;

  // Once a swing has ended, the arms go back to the walk and idle poses.
  std::weak_ptr<Animations> weak = container;
  body.stanceListener_ = world_.require<LocalEvent>().Listen(LocalEvent::Name::Tick, [weak](const Args&) {
    auto anims = weak.lock();
    if (!anims || !anims->stanceDirty()) return;
    for (const char* swing : {"SwingRight", "SwingLeft"}) {
      // While either swing plays the flag stays set, so the check is repeated on the next tick.
      if (auto a = anims->get(swing); a && a->isPlaying()) return;
    }
    for (const char* name : {"Walk", "Idle"}) {
      auto a = anims->get(name);
      if (!a) continue;
      for (const char* group : {"RightHand", "RightArm", "LeftHand", "LeftArm"}) a->setGroupEnabled(group, true);
    }
    // Cleared only after the arm groups are back on, so the work is done once each time the flag
    // is set.
    anims->setStanceDirty(false);
  });
  container->get("Idle")->play();
}

void AvatarModule::colour(AvatarBody& body, const AvatarRecord& record) {
  if (record.skinColor || record.skinColor2 || record.noseColor || record.mouthColor) {
    setSkinColor(body, optionalColor(record.skinColor), optionalColor(record.skinColor2),
                 optionalColor(record.noseColor), optionalColor(record.mouthColor));
  }
  if (record.eyesColor) setEyesColor(body, colorOf(*record.eyesColor));
}

void AvatarModule::dress(const AvatarBodyPtr& body, const AvatarRecord& record) {
  struct Progress {
    int completed = 0;
  };
  // Shared by the callbacks of all the loads, which may answer in any order.
  auto progress = std::make_shared<Progress>();
  std::weak_ptr<AvatarBody> weak = body;
  // Paired by index with `Equipments::equipmentNames`, so the order must match. A new wearable
  // needs an entry in both and a change to the 4 in the callback.
  const std::optional<std::string>* refs[] = {&record.hair, &record.jacket, &record.pants, &record.boots};
  auto& equipments = world_.require<Equipments>();
  for (std::size_t i = 0; i < Equipments::equipmentNames.size(); ++i) {
    equipments.load(std::string(Equipments::equipmentNames[i]), *refs[i], body, false, false,
                    [this, progress, weak](std::shared_ptr<VoxelShape> equipment) {
                      // A failed wearable is printed but still counted, so `didLoad` runs without
                      // an error on a partly dressed body.
                      if (!equipment) world_.console().print("Error: can't equip default wearables");
                      // The first three answers stop here; the fourth reports the body as loaded.
                      if (++progress->completed != 4) return;
                      auto b = weak.lock();
                      if (!b) return;
                      auto didLoad = b->didLoad;
                      if (didLoad) didLoad(std::nullopt, b);
                    });
  }
}

// --- heads -----------------------------------------------------------------------------------

void AvatarModule::getPlayerHead(std::string_view usernameOrId, HeadCallback callback) {
  if (!headTemplate_) {
    if (callback) callback("avatar: the app bundle has no " + std::string(kHeadTemplate), nullptr);
    return;
  }
  // Works on a copy, as the template serves every later head too.
  prepareHead(headTemplate_->readOnlyCopy(true), usernameOrId, std::move(callback));
}

void AvatarModule::prepareHead(const std::shared_ptr<VoxelShape>& head, std::string_view usernameOrId,
                               HeadCallback callback) {
  // Holds the head strongly, unlike `get`: a head made by `getPlayerHead` has no other owner until
  // the callback hands it over.
  world_.require<Api>().getAvatar(usernameOrId, [this, head, callback](std::optional<ApiError> err,
                                                                      std::optional<AvatarRecord> record) {
    if (err || !record) {
      if (callback) callback(err ? err->message : std::string("can't get avatar."), nullptr);
      return;
    }
    // The first skin colour is enough here; without the second, its slot keeps the template's
    // colour.
    if (record->skinColor && head) {
      setBodyPartColor("Head", head.get(), optionalColor(record->skinColor), optionalColor(record->skinColor2));
    }
    if (head) {
      if (record->eyesColor) setEyesColor(*head, colorOf(*record->eyesColor));
      if (record->noseColor) setNoseColor(*head, colorOf(*record->noseColor));
      if (record->mouthColor) setMouthColor(*head, colorOf(*record->mouthColor));
    }
    const std::string hair = record->hair.value_or("");
    world_.require<ItemStore>().loadShape(hair, false, [this, head, hair, callback](std::shared_ptr<VoxelShape> shape) {
      // Hair that cannot be loaded fails the whole call: the callback gets a null head, although
      // the colours were already written.
      if (!shape) {
        if (callback) callback("Error: can't find hair '" + hair + "'.", nullptr);
        return;
      }
      // Attached before the callback, so the caller receives the finished head. A null head skips
      // this and is passed on as null.
      if (head) world_.require<Equipments>().attachEquipmentToBodyPart(shape, head);
      if (callback) callback(std::nullopt, head);
    });
  });
}

// --- colours ---------------------------------------------------------------------------------

void AvatarModule::setBodyPartColor(std::string_view name, VoxelShape* shape, const std::optional<RgbaColor>& skin1,
                                    const std::optional<RgbaColor>& skin2) {
  // Lets callers pass on a failed look-up or a part that is not a shape.
  if (!shape) return;
  // These two parts use the slots the other way round: the first skin colour goes to slot 2 and
  // the second to slot 1.
  if (name == "LeftHand" || name == "RightArm") {
    writeSlot(*shape, SKIN_2_PALETTE_INDEX, skin1);
    writeSlot(*shape, SKIN_1_PALETTE_INDEX, skin2);
  } else if (name == "Body") {
    // The body takes the first skin colour in slot 2; the second is not used.
    writeSlot(*shape, SKIN_2_PALETTE_INDEX, skin1);
  } else {
    writeSlot(*shape, SKIN_1_PALETTE_INDEX, skin1);
    writeSlot(*shape, SKIN_2_PALETTE_INDEX, skin2);
  }
}

void AvatarModule::setSkinColor(SceneObject& player, const std::optional<RgbaColor>& skin1,
                                const std::optional<RgbaColor>& skin2, const std::optional<RgbaColor>& nose,
                                const std::optional<RgbaColor>& mouth) {
  // Skin is written only as a pair; with one colour missing, every part keeps what it has.
  if (skin1 && skin2) {
    for (std::string_view name : bodyPartsNames) {
      auto part = std::dynamic_pointer_cast<VoxelShape>(findBodyPart(player, name));
      setBodyPartColor(name, part.get(), skin1, skin2);
    }
    // A body's root is the Body but not its own descendant.
    if (player.name() == "Body") setBodyPartColor("Body", dynamic_cast<VoxelShape*>(&player), skin1, skin2);
  }
  // Checked first because the setter prints an error for an absent colour.
  if (nose) setNoseColor(player, nose);
  if (mouth) setMouthColor(player, mouth);
}

void AvatarModule::setHeadColors(SceneObject& head, const std::optional<RgbaColor>& skin1,
                                 const std::optional<RgbaColor>& skin2, const std::optional<RgbaColor>& nose,
                                 const std::optional<RgbaColor>& mouth) {
  // Each skin colour is written on its own here, with no need for the pair.
  if (auto shape = headOf(head)) {
    writeSlot(*shape, SKIN_1_PALETTE_INDEX, skin1);
    writeSlot(*shape, SKIN_2_PALETTE_INDEX, skin2);
  }
  // Passed on unchecked, so an absent nose or mouth colour prints the setter's error.
  setNoseColor(head, nose);
  setMouthColor(head, mouth);
}

// The dark slot is derived from the main colour, so both are written together to keep the eyes
// matching.
void AvatarModule::writeEyes(VoxelShape& head, const RgbaColor& color) {
  head.palette().setColor(EYES_PALETTE_INDEX, color);
  head.palette().setColor(EYES_DARK_PALETTE_INDEX, color.withBrightnessDiff(kEyesDarkDiff));
}

void AvatarModule::setEyesColor(const SceneObject& playerOrHead, const std::optional<RgbaColor>& color) {
  // An absent eye colour is ignored silently, whereas the nose and mouth setters print an error.
  if (!color) return;
  if (auto head = headOf(playerOrHead)) writeEyes(*head, *color);
}

std::optional<RgbaColor> AvatarModule::getEyesColor(const SceneObject& playerOrHead) const {
  // Reads the main eye slot, which holds the colour as it was set, not the darker shade derived
  // from it.
  return readSlot(playerOrHead, EYES_PALETTE_INDEX);
}

void AvatarModule::setNoseColor(const SceneObject& playerOrHead, const std::optional<RgbaColor>& color) {
  // Prints and returns without raising, so the calling script goes on and the nose keeps its
  // colour.
  if (!color) return world_.console().print("Error: setNoseColor second argument must be of type Color.");
  if (auto head = headOf(playerOrHead)) writeSlot(*head, NOSE_PALETTE_INDEX, color);
}

std::optional<RgbaColor> AvatarModule::getNoseColor(const SceneObject& playerOrHead) const {
  return readSlot(playerOrHead, NOSE_PALETTE_INDEX);
}

void AvatarModule::setMouthColor(const SceneObject& playerOrHead, const std::optional<RgbaColor>& color) {
  if (!color) return world_.console().print("Error: setMouthColor second argument must be of type Color.");
  if (auto head = headOf(playerOrHead)) writeSlot(*head, MOUTH_PALETTE_INDEX, color);
}

// Uses the same head look-up as the setter, so it reads the slot that was written; absent when no
// head is found.
std::optional<RgbaColor> AvatarModule::getMouthColor(const SceneObject& playerOrHead) const {
  return readSlot(playerOrHead, MOUTH_PALETTE_INDEX);
}

}  // namespace oblar
