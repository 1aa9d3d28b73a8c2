// The item store: items kept as voxel files under their references, loaded asynchronously and
// delivered from the frame loop, saved with a thumbnail; and the app bundle, the items that
// ship with the app.
//
// References are validated before any look-up; a valid reference is a safe file name, so
// the directory source maps "repo.name" to <root>/repo/name.obvx and nothing else.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/deliveries.hpp"
#include "platform/item_reference.hpp"
#include "platform/values.hpp"
#include "platform/voxel_file.hpp"

namespace oblar {

class SceneObject;
class ShapePalette;
class VoxelShape;
class World;

// Where items are kept.
class ItemSource {
 public:
  using Answer = std::function<void(std::optional<ByteData> file)>;
  virtual ~ItemSource() = default;
  // Answers exactly once, now or later; absent when there is no such item or it can't be read.
  virtual void fetch(const ItemReference& ref, Answer answer) = 0;
  // Each gives "" or an error text.
  virtual std::string store(const ItemReference& ref, const ByteData& file) = 0;
  virtual std::string storeThumbnail(const ItemReference& ref, const ByteData& image) = 0;
};

class MemoryItemSource : public ItemSource {
 public:
  void fetch(const ItemReference& ref, Answer answer) override;
  std::string store(const ItemReference& ref, const ByteData& file) override;
  std::string storeThumbnail(const ItemReference& ref, const ByteData& image) override;
  const std::map<std::string, ByteData>& files() const { return files_; }
  const std::map<std::string, ByteData>& thumbnails() const { return thumbnails_; }

 private:
  std::map<std::string, ByteData> files_;
  std::map<std::string, ByteData> thumbnails_;
};

// Items as files under a folder: <root>/<repo>/<name>.obvx and the thumbnail <name>.png
// beside it. Writes go to a temporary file that then replaces the old one, so a failed
// write leaves the previous item whole.
class DirectoryItemSource : public ItemSource {
 public:
  explicit DirectoryItemSource(std::filesystem::path root) : root_(std::move(root)) {}
  void fetch(const ItemReference& ref, Answer answer) override;
  std::string store(const ItemReference& ref, const ByteData& file) override;
  std::string storeThumbnail(const ItemReference& ref, const ByteData& image) override;
  std::filesystem::path pathOf(const ItemReference& ref, std::string_view extension) const;

 private:
  std::filesystem::path root_;
};

// Reads a whole file of at most `maxSize` bytes; absent when it can't.
std::optional<ByteData> readWholeFile(const std::filesystem::path& path, std::size_t maxSize);
// Writes through a temporary file beside `path`; gives "" or an error text.
std::string replaceFile(const std::filesystem::path& path, const ByteData& bytes);

// The items packaged with the app, read at once.
class AppBundle {
 public:
  void add(const ItemReference& ref, VoxelItemData item) { items_[ref.fullName()] = std::move(item); }
  // Absent for a reference that is invalid or not in the bundle.
  std::optional<VoxelItemData> load(std::string_view reference) const;
  // A new shape tree built from the item (`buildRootShape`); null when there is no such item.
  std::shared_ptr<VoxelShape> loadShape(std::string_view reference, bool editable = false) const;

 private:
  std::map<std::string, VoxelItemData, std::less<>> items_;
};

// A world's way to the platform's item source. Answers are delivered from the frame loop, in
// the order the source gives them, and dropped once the world is gone.
class ItemStore {
 public:
  static constexpr std::string_view kName = "item_store";
  using LoadCallback = std::function<void(std::optional<VoxelItemData> item)>;
  using ShapeCallback = std::function<void(std::shared_ptr<VoxelShape> shape)>;
  // Renders the thumbnail of an item (set by the renderer); gives nothing when it can't.
  using ThumbnailCapture = std::function<std::optional<ByteData>(const SceneObject& item)>;

  explicit ItemStore(World& world) : world_(world), deliveries_(world) {}

  // Absent on failure: a missing item quietly, an invalid reference or a damaged file with a
  // console line.
  void load(std::string_view reference, LoadCallback callback);
  // Loads the item as a new shape tree (`buildRootShape`; `AssetLoader` gives the shapes as
  // stored). Null on failure, as `load` gives nothing.
  void loadShape(std::string_view reference, bool editable, ShapeCallback callback);
  // Stores the item; gives "" or an error text.
  std::string save(std::string_view reference, const VoxelItemData& item);
  // Stores a shape tree (or a plain object grouping top-level shapes) with `palette` as the
  // item's palette; gives "" or an error text.
  std::string saveShape(std::string_view reference, const SceneObject& item, const ShapePalette& palette);
  // Captures the screen and stores it as the item's thumbnail; gives "" or an error text.
  std::string saveThumbnail(std::string_view reference);
  // The same with the item's own capture when one is set, else the screen.
  std::string saveThumbnail(std::string_view reference, const SceneObject& item);
  void setThumbnailCapture(ThumbnailCapture capture) { thumbnailCapture_ = std::move(capture); }

  // Fetches the stored file of a valid reference (for export); delivered like `load`.
  void fetchFile(const ItemReference& ref, std::function<void(std::optional<ByteData>)> callback);

 private:
  std::string storeThumbnail(std::string_view reference, const std::function<std::optional<ByteData>()>& capture);

  World& world_;
  DeliveryQueue deliveries_;
  ThumbnailCapture thumbnailCapture_;
};

}  // namespace oblar
