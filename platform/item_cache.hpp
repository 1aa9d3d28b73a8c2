// A folder of item files kept from the web service, so that items still load while it is out
// of reach: <root>/<repo>/<name>.obvx with the service's tag of that version beside it
// (<name>.tag). Only validated references come here, so each maps to those two paths and
// nothing else.
//
// The folder is kept under a size cap: storing a file drops the least recently used ones until
// the total fits. The index of files (size and recency) is read from the folder once, at
// construction, ordered by modification time; a read or a write makes a file the most recent
// (its modification time is renewed, so the order survives a restart). Cost: get, put and
// erase are O(1) in the index plus the file work; a put that evicts k files does k removals.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/item_reference.hpp"
#include "platform/values.hpp"

namespace oblar {

class ItemCache {
 public:
  struct Entry {
    ByteData file;
    std::string tag;  // the service's tag of the version, "" when unknown
  };

  ItemCache(std::filesystem::path root, std::uintmax_t capBytes);

  // The cached file; absent when there is none or it can't be read.
  std::optional<Entry> get(const ItemReference& ref);
  // Keeps the file (replacing the old one atomically), then evicts down to the cap. A file
  // larger than the cap is not kept. Gives "" or an error text.
  std::string put(const ItemReference& ref, const ByteData& file, const std::string& tag);
  void erase(const ItemReference& ref);

  std::uintmax_t totalBytes() const { return total_; }
  std::uintmax_t capBytes() const { return cap_; }
  bool contains(const ItemReference& ref) const { return index_.count(ref.fullName()) != 0; }
  const std::filesystem::path& root() const { return root_; }

 private:
  struct Slot {
    ItemReference ref;
    std::uintmax_t bytes = 0;
  };
  using Order = std::list<Slot>;  // least recently used first

  std::filesystem::path fileOf(const ItemReference& ref) const;
  std::filesystem::path tagOf(const ItemReference& ref) const;
  void scan();
  void touch(const ItemReference& ref);
  void stamp(const ItemReference& ref);
  void forget(const std::string& key);
  void evictToCap();

  std::filesystem::path root_;
  std::uintmax_t cap_;
  std::filesystem::file_time_type lastStamp_{};
  std::uintmax_t total_ = 0;
  Order order_;
  std::unordered_map<std::string, Order::iterator> index_;
};

}  // namespace oblar
