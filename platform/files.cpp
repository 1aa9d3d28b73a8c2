/*
 * Lets the user pick a local file to read, and exports a stored item through the device's save
 * dialog. Both post their results to the delivery queue, so a callback doesn't run inside the call
 * that started the work. An export goes through the format check, the reference check, the store's
 * fetch and a trial read before the dialog opens.
 */
#include "platform/files.hpp"

#include "platform/device_bridge.hpp"
#include "platform/item_reference.hpp"
#include "platform/item_store.hpp"
#include "platform/voxel_file.hpp"
#include "platform/world.hpp"

namespace oblar {

void FileAccess::pickAndRead(ReadCallback callback) {
  world_.platform().deviceBridge().host().pickFile([post = deliveries_.poster(), callback](std::optional<ByteData> file) {
    // A file of exactly 64 MiB passes; one byte more is reported as absent, just like a cancelled
    // pick.
    if (file && file->size() > kMaxReadSize) file.reset();
    post([callback, file = std::move(file)]() mutable {
      if (callback) callback(std::move(file));
    });
  });
}

void FileAccess::exportItem(std::string_view repository, std::string_view name, std::string_view format,
                            ExportCallback callback) {
  // Every outcome reaches the callback from the frame loop; after the world ended, nothing does.
  auto answer = [post = deliveries_.poster(), callback](std::optional<std::string> error) {
    post([callback, error] {
      if (callback) callback(error);
    });
  };
  if (format != "vox") return answer("unsupported export format: " + std::string(format));
  auto ref = ItemReference::parse(std::string(repository) + "." + std::string(name));
  if (!ref) return answer("invalid item reference: " + std::string(repository) + "." + std::string(name));

  world_.require<ItemStore>().fetchFile(*ref, [this, answer, ref = *ref](std::optional<ByteData> file) {
    if (!file) return answer("can't find item " + ref.fullName());
    // The parsed item is only a check that the file is readable; the bytes saved are the stored
    // ones, unchanged.
    if (auto read = readVoxelFile(*file); !read.item) return answer(read.error);
    // The device's save dialog answers now or later.
    world_.platform().deviceBridge().host().saveFile(ref.name + ".obvx", *file, [answer](const std::string& error) {
      answer(error.empty() ? std::nullopt : std::optional<std::string>(error));
    });
  });
}

}  // namespace oblar
