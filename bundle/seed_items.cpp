#include "bundle/bundle.hpp"

namespace oblar::bundle {

std::optional<VoxelItemData> seededItemContent(std::string_view fullName) { return seededWearable(fullName); }

}  // namespace oblar::bundle
