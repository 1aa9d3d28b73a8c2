/*
 * Dresses a wearer in voxel shapes, one for each slot. load settles the slot, item and wearer and
 * asks the item store for the shape; the answer goes to arrive, which takes off what the slot
 * held, records the new shape and hands it to place. place finds the body parts for the slot and
 * spreads a nested wearable over them. The table of worn shapes is kept on the wearer, and the
 * slot name and separately attached pieces on the shape itself, so taking off needs nothing else.
 */
#include "play/equipments.hpp"

#include <algorithm>

#include "platform/item_store.hpp"
#include "platform/players.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"

namespace oblar {

namespace {

// Prefix of the default items: slot hair falls back to official.hair. In arrive it also marks the
// end of the fallback.
constexpr std::string_view kOfficial = "official.";

// Gives the table a type of its own, by which it is stored and found as an extension of the
// wearer.
struct Worn {
  EquipmentTable slots;
};

std::shared_ptr<VoxelShape> firstChildShape(const SceneObjectPtr& shape) {
  return shape ? std::dynamic_pointer_cast<VoxelShape>(shape->child(0)) : nullptr;
}

// Wearers are passed as const, but a parent must accept children, hence the cast. The object has
// to be owned by a shared_ptr.
SceneObjectPtr self(const SceneObject& o) { return std::const_pointer_cast<SceneObject>(o.shared_from_this()); }

}  // namespace

Equipments::Equipments(World& world) : world_(world) {
  world.require<ItemStore>();
  world.require<Players>();
}

bool Equipments::partExists(std::string_view name) {
  return std::find(equipmentNames.begin(), equipmentNames.end(), name) != equipmentNames.end();
}

// The order of the parts matters: place puts the first piece on the first part, and so on. An
// empty optional means an unknown slot, while a null entry means that this wearer lacks the part.
std::optional<std::vector<SceneObjectPtr>> Equipments::equipmentParent(const SceneObject& wearer,
                                                                       std::string_view slotName) {
  auto part = [&wearer](std::string_view name) { return findBodyPart(wearer, name); };
  if (slotName == "hair") return std::vector<SceneObjectPtr>{part("Head")};
  if (slotName == "jacket") {
    SceneObjectPtr body = part("Body");
    // Without a Body part the jacket's main piece goes on the wearer itself, so this first entry
    // is not null.
    return std::vector<SceneObjectPtr>{body ? body : self(wearer), part("RightArm"), part("LeftArm")};
  }
  if (slotName == "pants") return std::vector<SceneObjectPtr>{part("RightLeg"), part("LeftLeg")};
  if (slotName == "boots") return std::vector<SceneObjectPtr>{part("RightFoot"), part("LeftFoot")};
  return std::nullopt;
}

// Null until a first load has given the wearer a table.
EquipmentTable* Equipments::equipmentsOf(const SceneObject& wearer) {
  auto* worn = wearer.extension<Worn>();
  return worn ? &worn->slots : nullptr;
}

EquipmentInfo* Equipments::infoOf(const SceneObject& equipment) { return equipment.extension<EquipmentInfo>(); }

// Reuses the info a shape already has, so renaming keeps its list of attached pieces.
EquipmentInfo& Equipments::setEquipmentName(SceneObject& equipment, std::string slotName) {
  auto* info = infoOf(equipment);
  if (!info) info = &equipment.emplaceExtension<EquipmentInfo>();
  info->equipmentName = std::move(slotName);
  return *info;
}

SceneObjectPtr Equipments::wearerOr(SceneObjectPtr wearer) const {
  if (wearer) return wearer;
  return world_.require<Players>().localPlayer();
}

// A missing slot, wearer or known name is reported by calling back with null. An empty item
// becomes the slot's official one, and that second call gets a filled reference, so it goes no
// deeper.
void Equipments::load(std::optional<std::string> slotName, std::optional<std::string> itemRef, SceneObjectPtr wearer,
                      bool editable, bool abortIfSet, LoadCallback callback) {
  if (!slotName) {
    if (callback) callback(nullptr);
    return;
  }
  if (!itemRef || itemRef->empty()) {
    return load(slotName, std::string(kOfficial) + *slotName, std::move(wearer), editable, abortIfSet, std::move(callback));
  }
  wearer = wearerOr(std::move(wearer));
  if (!wearer) {
    if (callback) callback(nullptr);
    return;
  }
  if (!equipmentsOf(*wearer)) wearer->emplaceExtension<Worn>();
  if (!partExists(*slotName)) {
    world_.console().print("unknown equipment name (" + *slotName + ")");
    if (callback) callback(nullptr);
    return;
  }
  // Held weakly so that a pending load does not keep the wearer alive.
  std::weak_ptr<SceneObject> weak = wearer;
  world_.require<ItemStore>().loadShape(
      *itemRef, editable,
      [this, slot = *slotName, ref = *itemRef, weak, editable, abortIfSet, callback](std::shared_ptr<VoxelShape> shape) {
        arrive(slot, ref, weak, editable, abortIfSet, callback, std::move(shape));
      });
}

void Equipments::arrive(const std::string& slotName, const std::string& itemRef,
                        const std::weak_ptr<SceneObject>& weak, bool editable, bool abortIfSet,
                        const LoadCallback& callback, std::shared_ptr<VoxelShape> shape) {
  auto wearer = weak.lock();
  // A wearer that is gone ends the load without a callback.
  if (!wearer) return;
  if (!equipmentsOf(*wearer)) wearer->emplaceExtension<Worn>();
  EquipmentTable& table = *equipmentsOf(*wearer);
  auto worn = table.find(slotName);
  // Tested on arrival, not on request, so something put on while the shape was loading is kept. No
  // callback is made in this case.
  if (abortIfSet && worn != table.end()) return;
  if (worn != table.end()) takeOff(worn->second);
  if (!shape) {
    // A failed custom item is replaced by the slot's official one. When an official item fails
    // there is nothing further to try, so the slot is emptied and the callback gets null.
    if (itemRef.compare(0, kOfficial.size(), kOfficial) != 0) {
      return load(slotName, std::string(kOfficial) + slotName, wearer, editable, abortIfSet, callback);
    }
    table.erase(slotName);
    if (callback) callback(nullptr);
    return;
  }
  // The name must be set before place, which picks the body parts by it.
  setEquipmentName(*shape, slotName);
  table[slotName] = shape;
  place(*wearer, shape);
  if (callback) callback(shape);
}

// Pieces that place moved to other body parts are no longer children of the shape, so they are
// removed one by one. The table and the list of pieces are left to the caller.
void Equipments::takeOff(const std::shared_ptr<VoxelShape>& equipment) {
  if (!equipment) return;
  equipment->removeFromParent();
  if (auto* info = infoOf(*equipment); info && info->attachedParts) {
    for (const auto& part : *info->attachedParts) part->removeFromParent();
  }
}

void Equipments::unloadAll(SceneObjectPtr wearer) {
  wearer = wearerOr(std::move(wearer));
  if (!wearer) return;
  EquipmentTable* table = equipmentsOf(*wearer);
  if (!table) return;
  for (const auto& [slot, equipment] : *table) {
    takeOff(equipment);
    if (auto* info = equipment ? infoOf(*equipment) : nullptr; info && info->attachedParts) info->attachedParts->clear();
  }
  table->clear();
}

// A shape that was not named before gets an empty name, which matches no slot and ends with the
// message below.
void Equipments::place(const SceneObject& wearer, const std::shared_ptr<VoxelShape>& shape) {
  if (!shape) return;
  EquipmentInfo& info = infoOf(*shape) ? *infoOf(*shape) : setEquipmentName(*shape, "");
  auto parts = equipmentParent(wearer, info.equipmentName);
  if (!parts) {
    world_.console().print("can't find parent for equipment");
    return;
  }
  const AttachOptions options{wearer.layers(), info.equipmentName == "pants"};
  if (parts->size() == 1) {
    if (!parts->front()) return world_.console().print("can't find parent for equipment");
    return attachEquipmentToBodyPart(shape, parts->front(), options);
  }
  // The wearable's parts: the shape, its first child and that child's first child.
  std::vector<std::shared_ptr<VoxelShape>> pieces = {shape};
  // The chain is collected before anything is attached, because attaching moves a piece to a new
  // parent and would break the chain. For boots, the shape goes on the right foot and its first
  // child on the left.
  while (pieces.size() < 3) {
    auto next = firstChildShape(pieces.back());
    if (!next) break;
    pieces.push_back(next);
  }
  info.attachedParts.emplace();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // A wearable with more pieces than parts, such as a third piece on pants, gets the message for
    // the extra one, which stays a child of the piece before it.
    SceneObjectPtr part = i < parts->size() ? (*parts)[i] : nullptr;
    if (!part) {
      world_.console().print("can't find parent for equipment");
      continue;
    }
    attachEquipmentToBodyPart(pieces[i], part, options);
    // The first piece is the shape itself, which takeOff removes separately.
    if (i > 0) info.attachedParts->push_back(pieces[i]);
  }
}

// Joins two origin points: the equipment's pivot is set to its own origin and placed at the part's
// origin. If the part has no such point, the equipment stays attached but its pivot, position and
// scale are left as they were.
void Equipments::attachEquipmentToBodyPart(const std::shared_ptr<VoxelShape>& equipment, const SceneObjectPtr& bodyPart,
                                           const AttachOptions& options) {
  if (!equipment || !bodyPart) return;
  equipment->setPhysicsKind(PhysicsKind::Disabled);
  bodyPart->addChild(equipment);
  equipment->setUnlit(bodyPart->isUnlit());
  equipment->setLayers(options.layer);
  equipment->setLocalRotation(EulerRotation());
  auto* part = dynamic_cast<const VoxelShape*>(bodyPart.get());
  auto origin = part ? part->point("origin") : std::nullopt;
  if (!origin) {
    world_.console().print("can't get parent coords for equipment");
    return;
  }
  // The part's origin is given in blocks and has to be turned into its local space, where children
  // are placed.
  const Vec3 at = part->blockToLocal(origin->coordinates);
  auto own = equipment->point("origin");
  equipment->setPivot(own ? own->coordinates : Vec3());
  equipment->setLocalPosition(at);
  const double s = options.isPant ? kPantsScale : 1;
  equipment->setLocalScale({s, s, s});
}

// Names the shape for its slot and gives it an origin if it lacks one. The shape is returned just
// when a point was added; null can mean that it already had an origin, and the name is set even
// then.
std::shared_ptr<VoxelShape> Equipments::initEquipment(const SceneObject& wearer, const std::shared_ptr<VoxelShape>& shape,
                                                      std::string_view category) {
  if (!shape) return nullptr;
  setEquipmentName(*shape, std::string(category));
  if (shape->point("origin")) return nullptr;
  auto parts = equipmentParent(wearer, category);
  // A wearable of several parts follows its first carrying part.
  SceneObjectPtr part = parts && !parts->empty() ? parts->front() : nullptr;
  if (!part) {
    world_.console().print("can't find parent for equipment");
    return nullptr;
  }
  auto* partShape = dynamic_cast<const VoxelShape*>(part.get());
  auto origin = partShape ? partShape->point("origin") : std::nullopt;
  if (!origin) {
    world_.console().print("can't get parent coords for equipment");
    return nullptr;
  }
  // Half a block is added on each axis: a part origin at (3, 4, 5) gives (3.5, 4.5, 5.5).
  shape->addPoint("origin", origin->coordinates + Vec3(0.5, 0.5, 0.5), EulerRotation());
  return shape;
}

}  // namespace oblar
