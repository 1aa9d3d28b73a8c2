// Wearables: loading a hair, jacket, pants or boots item from the item store and attaching it
// to the body parts that carry its slot, on an avatar body or a player.
//
// A wearer's worn wearables and a wearable's slot and extra parts are kept in typed extension
// slots of the scene objects, so a wearer or a wearable that goes takes them along.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/group_set.hpp"
#include "platform/voxel_shape.hpp"

namespace oblar {

class World;

// What a worn wearable knows of itself.
struct EquipmentInfo {
  std::string equipmentName;
  // The extra part shapes of a wearable of several parts, as attached; absent for hair.
  std::optional<std::vector<std::shared_ptr<VoxelShape>>> attachedParts;
};

// A wearer's worn wearables by slot.
using EquipmentTable = std::map<std::string, std::shared_ptr<VoxelShape>, std::less<>>;

struct AttachOptions {
  RenderLayers layer{1};
  // Scales the wearable to 1.05.
  bool isPant = false;
};

// The `equipments` module.
class Equipments {
 public:
  static constexpr std::string_view kName = "equipments";
  using LoadCallback = std::function<void(std::shared_ptr<VoxelShape> equipment)>;

  static constexpr std::array<std::string_view, 4> equipmentNames = {"hair", "jacket", "pants", "boots"};
  static constexpr double kPantsScale = 1.05;

  // Loads the item store and the players first, so they outlive the module.
  explicit Equipments(World& world);

  // The parts that carry a slot, in order: one for "hair", a list for the others (an entry is
  // null where the wearer lacks that part); absent for any other name.
  static std::optional<std::vector<SceneObjectPtr>> equipmentParent(const SceneObject& wearer, std::string_view slotName);
  static bool partExists(std::string_view name);

  // Loads itemRef into the slot of the wearer (the local player when null) and attaches it;
  // callback(equipment), or callback(null) when nothing was attached. An absent or empty
  // reference loads the slot's official wearable; a reference the store can't give falls back
  // to it once. With abortIfSet an answer that finds the slot taken is dropped without a call.
  void load(std::optional<std::string> slotName, std::optional<std::string> itemRef, SceneObjectPtr wearer,
            bool editable, bool abortIfSet, LoadCallback callback = {});
  // Takes off every worn wearable of the wearer (the local player when null).
  void unloadAll(SceneObjectPtr wearer = nullptr);
  // Prepares a shape as a wearable of the category: gives it its slot and, when it has no
  // "origin" point, one on the carrying part's, half a block further. Gives the shape when it
  // added the point, null otherwise.
  std::shared_ptr<VoxelShape> initEquipment(const SceneObject& wearer, const std::shared_ptr<VoxelShape>& shape,
                                            std::string_view category);

  // Attaches one shape to one body part, its "origin" point on the part's.
  void attachEquipmentToBodyPart(const std::shared_ptr<VoxelShape>& equipment, const SceneObjectPtr& bodyPart,
                                 const AttachOptions& options = {});
  // Attaches a loaded wearable to the parts that carry its slot.
  void place(const SceneObject& wearer, const std::shared_ptr<VoxelShape>& shape);

  // The wearer's table; null until its first load.
  static EquipmentTable* equipmentsOf(const SceneObject& wearer);
  // A wearable's slot and extra parts; null for a shape that is no wearable.
  static EquipmentInfo* infoOf(const SceneObject& equipment);
  static EquipmentInfo& setEquipmentName(SceneObject& equipment, std::string slotName);

 private:
  SceneObjectPtr wearerOr(SceneObjectPtr wearer) const;
  // Takes a wearable and its extra parts off their parents.
  static void takeOff(const std::shared_ptr<VoxelShape>& equipment);
  void arrive(const std::string& slotName, const std::string& itemRef, const std::weak_ptr<SceneObject>& wearer,
              bool editable, bool abortIfSet, const LoadCallback& callback, std::shared_ptr<VoxelShape> shape);

  World& world_;
};

}  // namespace oblar
