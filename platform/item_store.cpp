/*
 * Moves item files between a world and the place they are kept, be it memory, a folder or the
 * app's own bundle. A load checks the reference, tries the bundle, then asks the source and
 * decodes what comes back; a save checks the reference, the user's rights and the item before
 * anything is written. Outcomes pass through the world's delivery queue, so callbacks run from the
 * frame loop and not inside the call that started them. A shared state lets a cancelled load drop
 * its answer, and a poller registered for the store's lifetime keeps the source moving.
 */
#include "platform/item_store.hpp"

#include <fstream>
#include <system_error>

#include "platform/accounts.hpp"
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
  // The answer is given before fetch returns, so callers have to cope with being called back from
  // inside their own call.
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
  // The size is checked before the buffer is allocated, so a huge file costs no memory. An empty
  // file passes and gives empty bytes, not an absent result.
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
  // Appended to the whole name, so hair.obvx becomes hair.obvx.tmp beside it: the item and its
  // thumbnail get different temporary names, and the rename stays within one folder.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out errors from buffered writes while the old file is still untouched;
    // the block then closes the stream before the rename.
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

std::vector<std::string> AppBundle::names() const {
  std::vector<std::string> out;
  for (const auto& [name, item] : items_) out.push_back(name);
  return out;
}

// --- the world's store --------------------------------------------------------------------

ItemStore::ItemStore(World& world) : world_(world), deliveries_(world) {
  // Captures the platform and not the store; the destructor removes the poller by the number kept
  // here.
  poller_ = world_.addPoller([&platform = world_.platform()] { platform.itemSource().poll(); });
}

ItemStore::~ItemStore() { world_.removePoller(poller_); }

void ItemStore::fetchFile(const ItemReference& ref, std::function<void(std::optional<ByteData>)> callback) {
  // Answers and notices both go through the queue, so a source that answers at once still reaches
  // the callback from the frame loop, after this call has returned.
  auto post = deliveries_.poster();
  auto notice = [this, post](const std::string& line) { post([this, line] { world_.console().print(line); }); };
  world_.platform().itemSource().fetchNoting(ref, [post, callback](std::optional<ByteData> file) {
    post([callback, file = std::move(file)]() mutable {
      if (callback) callback(std::move(file));
    });
  }, notice);
}

RequestHandle ItemStore::load(std::string_view reference, LoadCallback callback) {
  // Shared by the returned handle and the answer, so cancelling works at any time before delivery,
  // even once the answer is queued.
  auto state = std::make_shared<RequestHandle::State>();
  auto answer = [state, callback](std::optional<VoxelItemData> item) {
    if (state->cancelled || state->done) return;
    state->done = true;
    if (callback) callback(std::move(item));
  };
  auto ref = ItemReference::parse(reference);
  if (!ref) {
    world_.console().print("❌ item store: invalid item reference: " + std::string(reference));
    // Posted even though the outcome is known, so the caller has its handle before the callback
    // runs.
    deliveries_.post([answer] { answer(std::nullopt); });
  } else if (auto builtIn = world_.platform().appBundle().load(ref->fullName())) {
    deliveries_.post([answer, item = std::move(*builtIn)]() mutable { answer(std::move(item)); });
  } else {
    fetchFile(*ref, [this, state, name = ref->fullName(), answer](std::optional<ByteData> file) {
      // Checked before decoding, so a cancelled load does no decoding work and prints no line
      // about a damaged file.
      if (state->cancelled) return;
      std::optional<VoxelItemData> item;
      if (file) {
        auto read = readVoxelFile(*file);
        if (!read.item) world_.console().print("❌ item store: " + name + ": " + read.error);
        item = std::move(read.item);
      }
      answer(std::move(item));
    });
  }
  return RequestHandle(state);
}

std::string ItemStore::checkSaveRights(const ItemReference& ref) const {
  auto& platform = world_.platform();
  // Tested before the account, so a bundled item is refused even to a user whose name matches its
  // repository.
  if (ref.repository == kPlatformRepository || platform.appBundle().contains(ref))
    return ref.fullName() + " is the platform's own item and can't be saved over";
  auto user = platform.accounts().storedUser();
  if (!user || user->username.empty()) return "not signed in: items are saved under your own repository";
  // For a user named "builder", "builder.hair" passes and "other.hair" is refused; the comparison
  // is exact, including case.
  if (ref.repository != user->username)
    return ref.fullName() + " is not in your repository (" + user->username + ")";
  return {};
}

std::string ItemStore::save(std::string_view reference, const VoxelItemData& item, SaveCallback done) {
  auto ref = ItemReference::parse(reference);
  if (!ref) return "invalid item reference: " + std::string(reference);
  if (auto refused = checkSaveRights(*ref); !refused.empty()) return refused;
  if (auto error = checkVoxelItem(item); !error.empty()) return error;
  auto file = writeVoxelFile(item);
  auto& source = world_.platform().itemSource();
  return finishSave(ref->fullName(), [&](ItemSource::Done d) { source.upload(*ref, file, std::move(d)); },
                    std::move(done));
}

// A source that answers at once gives its outcome as the result; a later outcome reaches
// `done` and, when it is a failure, the console.
std::string ItemStore::finishSave(const std::string& name, const Upload& upload, SaveCallback done) {
  struct Outcome {
    bool waiting = false;
    bool answered = false;
    std::string error;
  };
  auto outcome = std::make_shared<Outcome>();
  upload([this, outcome, post = deliveries_.poster(), name, done](std::string error) {
    // Waiting is false only until the upload call has returned, so an answer arriving during it is
    // recorded for the return value and not posted.
    if (!outcome->waiting) {
      outcome->answered = true;
      outcome->error = std::move(error);
      return;
    }
    post([this, name, done, error] {
      if (!error.empty()) world_.console().print("❌ item store: can't save " + name + ": " + error);
      if (done) done(error);
    });
  });
  outcome->waiting = true;
  // An empty result here means still pending, not stored: the real outcome comes later through the
  // done callback.
  if (!outcome->answered) return {};
  // An immediate outcome is reported twice, as the result and through the callback. A refusal made
  // before finishSave is only returned.
  if (done) deliveries_.post([done, error = outcome->error] { done(error); });
  return outcome->error;
}

RequestHandle ItemStore::loadShape(std::string_view reference, bool editable, ShapeCallback callback) {
  // The shape is built at delivery, so a cancelled load builds none.
  return load(reference, [editable, callback](std::optional<VoxelItemData> item) {
    if (callback) callback(item ? buildRootShape(*item, editable) : nullptr);
  });
}

std::string ItemStore::saveShape(std::string_view reference, const SceneObject& item, const ShapePalette& palette,
                                 SaveCallback done) {
  // The save call parses the reference again; testing it here too reports a bad one before the
  // shape tree is converted.
  if (!ItemReference::parse(reference)) return "invalid item reference: " + std::string(reference);
  auto data = shapeItemData(item, &palette);
  if (!data.item) return data.error;
  return save(reference, *data.item, std::move(done));
}

std::string ItemStore::saveThumbnail(std::string_view reference, SaveCallback done) {
  return storeThumbnail(reference, [this] { return world_.platform().deviceBridge().captureScreen(); },
                        std::move(done));
}

std::string ItemStore::saveThumbnail(std::string_view reference, const SceneObject& item, SaveCallback done) {
  auto capture = thumbnailCapture_;
  if (!capture) return saveThumbnail(reference, std::move(done));
  // The item is borrowed by reference, as storeThumbnail runs the capture before it returns.
  return storeThumbnail(reference, [&] { return capture(item); }, std::move(done));
}

std::string ItemStore::storeThumbnail(std::string_view reference,
                                      const std::function<std::optional<ByteData>()>& capture, SaveCallback done) {
  auto ref = ItemReference::parse(reference);
  if (!ref) return "invalid item reference: " + std::string(reference);
  if (auto refused = checkSaveRights(*ref); !refused.empty()) return refused;
  // Captured only after the rights check, so a refused save renders nothing.
  auto image = capture();
  if (!image) return "no screen capture";
  auto& source = world_.platform().itemSource();
  return finishSave(ref->fullName(), [&](ItemSource::Done d) { source.uploadThumbnail(*ref, *image, std::move(d)); },
                    std::move(done));
}

}  // namespace oblar
