// libFuzzer target for the voxel file reader: any input is refused with an error or read into
// an item that writes back and reads again to the same item.
#include <cstddef>
#include <cstdint>

#include "platform/voxel_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto result = oblar::readVoxelFile(data, size);
  if (!result.item) {
    if (result.error.empty()) __builtin_trap();
    return 0;
  }
  auto again = oblar::readVoxelFile(oblar::writeVoxelFile(*result.item));
  if (!again.item || !(*again.item == *result.item)) __builtin_trap();
  return 0;
}
