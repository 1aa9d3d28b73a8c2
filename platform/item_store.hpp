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
#include "platform/http.hpp"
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
  using Notice = std::function<void(const std::string& line)>;
  using Done = std::function<void(std::string error)>;
  virtual ~ItemSource() = default;
  // Answers exactly once, now or later; absent when there is no such item or it can't be read.
  virtual void fetch(const ItemReference& ref, Answer answer) = 0;
  // The same, with console lines on how the answer was found (a cached copy used while the
  // service is out of reach) handed to `notice`.
  virtual void fetchNoting(const ItemReference& ref, Answer answer, Notice notice) {
    (void)notice;
    fetch(ref, std::move(answer));
  }
  // Each gives "" or an error text.
  virtual std::string store(const ItemReference& ref, const ByteData& file) = 0;
  virtual std::string storeThumbnail(const ItemReference& ref, const ByteData& image) = 0;
  // Stores and calls `done` exactly once, now or later, with "" or an error text.
  virtual void upload(const ItemReference& ref, const ByteData& file, Done done) { done(store(ref, file)); }
  virtual void uploadThumbnail(const ItemReference& ref, const ByteData& image, Done done) {
    done(storeThumbnail(ref, image));
  }
  // Lets answers that came in be delivered; each world's item store calls it every frame.
  virtual void poll() {}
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
  bool contains(const ItemReference& ref) const { return items_.count(ref.fullName()) > 0; }
  // A new shape tree built from the item (`buildRootShape`); null when there is no such item.
  std::shared_ptr<VoxelShape> loadShape(std::string_view reference, bool editable = false) const;
  // The full names of every item, in order.
  std::vector<std::string> names() const;

 private:
  std::map<std::string, VoxelItemData, std::less<>> items_;
};

// A world's way to the platform's item source. The app bundle answers the references it holds
// first; the source answers the others. Answers are delivered from the frame loop, in the
// order they come, and dropped once the world is gone or the load's handle was cancelled.
class ItemStore {
 public:
  static constexpr std::string_view kName = "item_store";
  using LoadCallback = std::function<void(std::optional<VoxelItemData> item)>;
  using ShapeCallback = std::function<void(std::shared_ptr<VoxelShape> shape)>;
  // The final outcome of a save, "" or the error text, delivered from the frame loop.
  using SaveCallback = std::function<void(const std::string& error)>;
  // Renders the thumbnail of an item (set by the renderer); gives nothing when it can't.
  using ThumbnailCapture = std::function<std::optional<ByteData>(const SceneObject& item)>;

  explicit ItemStore(World& world);
  ~ItemStore();

  // Absent on failure: a missing item quietly, an invalid reference or a damaged file with a
  // console line. Cancelling the handle drops the answer.
  RequestHandle load(std::string_view reference, LoadCallback callback);
  // Loads the item as a new shape tree (`buildRootShape`; `AssetLoader` gives the shapes as
  // stored). Null on failure, as `load` gives nothing.
  RequestHandle loadShape(std::string_view reference, bool editable, ShapeCallback callback);
  // The platform's own repository: its items are never saved over.
  static constexpr std::string_view kPlatformRepository = "official";
  // "" when the signed-in user may save under the reference: only under their own repository,
  // never over the platform's items (its repository and the app bundle); else the refusal.
  std::string checkSaveRights(const ItemReference& ref) const;
  // Stores the item. Gives the error text when it is refused at once (a bad reference or item,
  // a repository not the signed-in user's, a source that failed on the spot), else "". A source that answers later (an upload)
  // reports its outcome to `done`; a failure there is also printed on the console.
  std::string save(std::string_view reference, const VoxelItemData& item, SaveCallback done = {});
  // Stores a shape tree (or a plain object grouping top-level shapes) with `palette` as the
  // item's palette; as `save`.
  std::string saveShape(std::string_view reference, const SceneObject& item, const ShapePalette& palette,
                        SaveCallback done = {});
  // Captures the screen and stores it as the item's thumbnail; as `save`.
  std::string saveThumbnail(std::string_view reference, SaveCallback done = {});
  // The same with the item's own capture when one is set, else the screen.
  std::string saveThumbnail(std::string_view reference, const SceneObject& item, SaveCallback done = {});
  void setThumbnailCapture(ThumbnailCapture capture) { thumbnailCapture_ = std::move(capture); }

  // Fetches the stored file of a valid reference (for export); delivered like `load`.
  void fetchFile(const ItemReference& ref, std::function<void(std::optional<ByteData>)> callback);

 private:
  std::string storeThumbnail(std::string_view reference, const std::function<std::optional<ByteData>()>& capture,
                             SaveCallback done);
  using Upload = std::function<void(ItemSource::Done)>;
  std::string finishSave(const std::string& name, const Upload& upload, SaveCallback done);

  World& world_;
  DeliveryQueue deliveries_;
  ThumbnailCapture thumbnailCapture_;
  std::size_t poller_ = 0;
};

}  // namespace oblar
