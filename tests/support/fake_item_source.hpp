// An item source that holds every fetch until the test answers it, in any order.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/item_store.hpp"
#include "platform/platform.hpp"

namespace oblar::testing {

class FakeItemSource : public ItemSource {
 public:
  struct Pending {
    ItemReference ref;
    Answer answer;
  };

  void fetch(const ItemReference& ref, Answer answer) override { pending.push_back({ref, std::move(answer)}); }
  std::string store(const ItemReference& ref, const ByteData& file) override {
    ++stores;
    return storeError.empty() ? stored.store(ref, file) : storeError;
  }
  std::string storeThumbnail(const ItemReference& ref, const ByteData& image) override {
    return stored.storeThumbnail(ref, image);
  }

  // Answers the oldest pending fetch of a reference with what is stored (or absent).
  bool release(const std::string& fullName) {
    auto it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) { return p.ref.fullName() == fullName; });
    if (it == pending.end()) return false;
    auto p = std::move(*it);
    pending.erase(it);
    auto file = stored.files().find(fullName);
    p.answer(file == stored.files().end() ? std::nullopt : std::optional<ByteData>(file->second));
    return true;
  }
  // Answers one pending fetch with the bytes given.
  void releaseWith(const std::string& fullName, std::optional<ByteData> bytes) {
    auto it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) { return p.ref.fullName() == fullName; });
    if (it == pending.end()) return;
    auto p = std::move(*it);
    pending.erase(it);
    p.answer(std::move(bytes));
  }

  std::vector<Pending> pending;
  MemoryItemSource stored;
  std::string storeError;
  int stores = 0;
};

inline FakeItemSource& installFakeItemSource(Platform& platform) {
  auto source = std::make_shared<FakeItemSource>();
  platform.setItemSource(source);
  return *source;
}

}  // namespace oblar::testing
