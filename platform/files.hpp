// Local files: a file the user picks, read whole, and the export of an item as a voxel file.
// Answers come from the frame loop.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/deliveries.hpp"
#include "platform/values.hpp"

namespace oblar {

class World;

class FileAccess {
 public:
  static constexpr std::string_view kName = "files";
  // The largest file read; a bigger pick is refused.
  static constexpr std::size_t kMaxReadSize = 64u << 20;
  using ReadCallback = std::function<void(std::optional<ByteData> file)>;
  using ExportCallback = std::function<void(std::optional<std::string> error)>;

  explicit FileAccess(World& world) : world_(world), deliveries_(world) {}

  // Absent when the user cancels, the device has no file picker or the file is too big.
  void pickAndRead(ReadCallback callback);
  // Exports the stored item repository.name in a format ("vox": our voxel file); the
  // callback receives the error or nothing.
  void exportItem(std::string_view repository, std::string_view name, std::string_view format,
                  ExportCallback callback);

 private:
  World& world_;
  DeliveryQueue deliveries_;
};

}  // namespace oblar
