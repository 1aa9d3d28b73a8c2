/*
 * Keeps a folder of files and an in-memory record of it in step: a list ordered by last use, a map
 * from full name to list position, and a byte total equal to the sum of the listed sizes.
 * Construction fills all three from the disk; after that the map alone decides whether an item is
 * present. Reads and writes move an entry to the back with a fresh file time, and eviction takes
 * entries from the front.
 */
#include "platform/item_cache.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "platform/item_store.hpp"
#include "platform/voxel_file.hpp"

namespace oblar {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxTag = 256;

std::string textOf(const ByteData& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

ItemCache::ItemCache(fs::path root, std::uintmax_t capBytes) : root_(std::move(root)), cap_(capBytes) {
  scan();
  evictToCap();
}

fs::path ItemCache::fileOf(const ItemReference& ref) const { return root_ / ref.repository / (ref.name + ".obvx"); }

fs::path ItemCache::tagOf(const ItemReference& ref) const { return root_ / ref.repository / (ref.name + ".tag"); }

// Only files named as a valid reference count; anything else in the folder is left alone.
void ItemCache::scan() {
  struct Found {
    ItemReference ref;
    std::uintmax_t bytes;
    fs::file_time_type time;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (const auto& repo : fs::directory_iterator(root_, ec)) {
    const std::string repoName = repo.path().filename().string();
    if (!repo.is_directory(ec) || !isValidItemNamePart(repoName)) continue;
    for (const auto& file : fs::directory_iterator(repo.path(), ec)) {
      const std::string name = file.path().stem().string();
      if (file.path().extension() != ".obvx" || !file.is_regular_file(ec) || !isValidItemNamePart(name)) continue;
      found.push_back({{repoName, name}, file.file_size(ec), file.last_write_time(ec)});
    }
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.time < b.time; });
  // Starting from the newest time on disk keeps later stamps ahead of it even if the clock has
  // since gone back.
  if (!found.empty()) lastStamp_ = found.back().time;
  for (auto& f : found) {
    order_.push_back({f.ref, f.bytes});
    index_[f.ref.fullName()] = std::prev(order_.end());
    total_ += f.bytes;
  }
}

std::optional<ItemCache::Entry> ItemCache::get(const ItemReference& ref) {
  if (!contains(ref)) return std::nullopt;
  auto file = readWholeFile(fileOf(ref), VoxelFileLimits::kMaxFileSize);
  if (!file) {
    erase(ref);
    return std::nullopt;
  }
  auto tag = readWholeFile(tagOf(ref), kMaxTag);
  touch(ref);
  return Entry{std::move(*file), tag ? textOf(*tag) : std::string()};
}

std::string ItemCache::put(const ItemReference& ref, const ByteData& file, const std::string& tag) {
  if (file.size() > cap_ || tag.size() > kMaxTag) {
    // An older copy is dropped as well, so a later get doesn't return a version that this one
    // replaced.
    erase(ref);
    return {};
  }
  // The tag goes first: a file without its tag is only asked for again in full.
  std::error_code ec;
  fs::remove(tagOf(ref), ec);
  if (auto error = replaceFile(fileOf(ref), file); !error.empty()) {
    erase(ref);
    return error;
  }
  if (!tag.empty()) replaceFile(tagOf(ref), ByteData(tag.begin(), tag.end()));
  stamp(ref);
  // The old size comes off before the new one is added: replacing 300 bytes with 500 in a total of
  // 1000 gives 1200.
  forget(ref.fullName());
  order_.push_back({ref, file.size()});
  index_[ref.fullName()] = std::prev(order_.end());
  total_ += file.size();
  // The new entry is at the back and fits the cap alone, so eviction stops before reaching it.
  evictToCap();
  return {};
}

void ItemCache::erase(const ItemReference& ref) {
  std::error_code ec;
  fs::remove(fileOf(ref), ec);
  fs::remove(tagOf(ref), ec);
  forget(ref.fullName());
}

void ItemCache::touch(const ItemReference& ref) {
  auto it = index_.find(ref.fullName());
  if (it == index_.end()) return;
  // Splicing moves the node without copying it, so the iterator held in the index stays valid.
  order_.splice(order_.end(), order_, it->second);
  stamp(ref);
}

// The file's time records its place in the order across restarts. The system's own write time
// can lag the clock by a tick, so every use is stamped here, each stamp after the last.
void ItemCache::stamp(const ItemReference& ref) {
  lastStamp_ = std::max(fs::file_time_type::clock::now(), lastStamp_ + std::chrono::microseconds(1));
  std::error_code ec;
  fs::last_write_time(fileOf(ref), lastStamp_, ec);
}

void ItemCache::forget(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  total_ -= it->second->bytes;
  order_.erase(it->second);
  index_.erase(it);
}

// With a cap of 100 and sizes 40, 50 and 30, oldest first, the total of 120 falls to 80 after one
// removal. The reference is copied because erasing destroys the slot that holds it.
void ItemCache::evictToCap() {
  while (total_ > cap_ && !order_.empty()) erase(ItemReference(order_.front().ref));
}

}  // namespace oblar
