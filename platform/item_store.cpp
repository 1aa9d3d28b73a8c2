#include "platform/item_store.hpp"

#include <fstream>
#include <system_error>

#include "platform/device_bridge.hpp"
#include "platform/platform.hpp"
#include "platform/script.hpp"
#include "platform/shape_item.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace fs = std::filesystem;

// --- sources ------------------------------------------------------------------------------

void MemoryItemSource::fetch(const ItemReference& ref, Answer answer) {
  auto it = files_.find(ref.fullName());
  answer(it == files_.end() ? std::nullopt : std::optional<ByteData>(it->second));
}

std::string MemoryItemSource::store(const ItemReference& ref, const ByteData& file) {
  files_[ref.fullName()] = file;
  return {};
}

std::string MemoryItemSource::storeThumbnail(const ItemReference& ref, const ByteData& image) {
  thumbnails_[ref.fullName()] = image;
  return {};
}

std::optional<ByteData> readWholeFile(const fs::path& path, std::size_t maxSize) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec || size > maxSize || !fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  ByteData bytes(size);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

std::string replaceFile(const fs::path& path, const ByteData& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return "can't create " + path.parent_path().string() + ": " + ec.message();
  auto temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      fs::remove(temp, ec);
      return "can't write " + path.string();
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    return "can't write " + path.string();
  }
  return {};
}

fs::path DirectoryItemSource::pathOf(const ItemReference& ref, std::string_view extension) const {
  // Both parts passed the reference rules: no separators, dots or spaces.
  return root_ / ref.repository / (ref.name + std::string(extension));
}

void DirectoryItemSource::fetch(const ItemReference& ref, Answer answer) {
  answer(readWholeFile(pathOf(ref, ".obvx"), VoxelFileLimits::kMaxFileSize));
}

std::string DirectoryItemSource::store(const ItemReference& ref, const ByteData& file) {
  return replaceFile(pathOf(ref, ".obvx"), file);
}

std::string DirectoryItemSource::storeThumbnail(const ItemReference& ref, const ByteData& image) {
  return replaceFile(pathOf(ref, ".png"), image);
}

std::optional<VoxelItemData> AppBundle::load(std::string_view reference) const {
  auto ref = ItemReference::parse(reference);
  if (!ref) return std::nullopt;
  auto it = items_.find(ref->fullName());
  return it == items_.end() ? std::nullopt : std::optional<VoxelItemData>(it->second);
}

std::shared_ptr<VoxelShape> AppBundle::loadShape(std::string_view reference, bool editable) const {
  auto ref = ItemReference::parse(reference);
  if (!ref) return nullptr;
  auto it = items_.find(ref->fullName());
  return it == items_.end() ? nullptr : buildRootShape(it->second, editable);
}

// --- the world's store --------------------------------------------------------------------

void ItemStore::fetchFile(const ItemReference& ref, std::function<void(std::optional<ByteData>)> callback) {
  world_.platform().itemSource().fetch(ref, [post = deliveries_.poster(), callback](std::optional<ByteData> file) {
    post([callback, file = std::move(file)]() mutable {
      if (callback) callback(std::move(file));
    });
  });
}

void ItemStore::load(std::string_view reference, LoadCallback callback) {
  auto ref = ItemReference::parse(reference);
  if (!ref) {
    world_.console().print("❌ item store: invalid item reference: " + std::string(reference));
    deliveries_.post([callback] {
      if (callback) callback(std::nullopt);
    });
    return;
  }
  fetchFile(*ref, [this, name = ref->fullName(), callback](std::optional<ByteData> file) {
    std::optional<VoxelItemData> item;
    if (file) {
      auto read = readVoxelFile(*file);
      if (!read.item) world_.console().print("❌ item store: " + name + ": " + read.error);
      item = std::move(read.item);
    }
    if (callback) callback(std::move(item));
  });
}

std::string ItemStore::save(std::string_view reference, const VoxelItemData& item) {
  auto ref = ItemReference::parse(reference);
  if (!ref) return "invalid item reference: " + std::string(reference);
  if (auto error = checkVoxelItem(item); !error.empty()) return error;
  return world_.platform().itemSource().store(*ref, writeVoxelFile(item));
}

void ItemStore::loadShape(std::string_view reference, bool editable, ShapeCallback callback) {
  load(reference, [editable, callback](std::optional<VoxelItemData> item) {
    if (callback) callback(item ? buildRootShape(*item, editable) : nullptr);
  });
}

std::string ItemStore::saveShape(std::string_view reference, const SceneObject& item, const ShapePalette& palette) {
  if (!ItemReference::parse(reference)) return "invalid item reference: " + std::string(reference);
  auto data = shapeItemData(item, &palette);
  if (!data.item) return data.error;
  return save(reference, *data.item);
}

std::string ItemStore::saveThumbnail(std::string_view reference) {
  return storeThumbnail(reference, [this] { return world_.platform().deviceBridge().captureScreen(); });
}

std::string ItemStore::saveThumbnail(std::string_view reference, const SceneObject& item) {
  auto capture = thumbnailCapture_;
  if (!capture) return saveThumbnail(reference);
  return storeThumbnail(reference, [&] { return capture(item); });
}

std::string ItemStore::storeThumbnail(std::string_view reference,
                                      const std::function<std::optional<ByteData>()>& capture) {
  auto ref = ItemReference::parse(reference);
  if (!ref) return "invalid item reference: " + std::string(reference);
  auto image = capture();
  if (!image) return "no screen capture";
  return world_.platform().itemSource().storeThumbnail(*ref, *image);
}

}  // namespace oblar
