#include "bundle/bundle.hpp"

namespace oblar::bundle {

void addWearableItems(AppBundle& bundle) { (void)bundle; }

std::optional<VoxelItemData> seededWearable(std::string_view fullName) {
  (void)fullName;
  return std::nullopt;
}

}  // namespace oblar::bundle
