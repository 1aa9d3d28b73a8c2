// Items kept by the web service: GET and PUT on <API origin>/item-files/<repo>/<name> (the
// voxel file) and .../thumbnail (its PNG), through the platform's HTTP client, which attaches
// the signed-in identity. Answers come while the frame loop polls (`poll`).
//
// With a cache, every file read or stored is also kept there under its reference. A read asks
// the service with the cached version's tag (If-None-Match): an unchanged file (304) is taken
// from the cache, a newer one replaces it, and when the service can't be reached (no answer or
// a 5xx) the cached copy serves, with a notice saying so.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/item_cache.hpp"
#include "platform/item_store.hpp"

namespace oblar {

class Platform;

class HttpItemSource : public ItemSource {
 public:
  // The cache may be absent. Failures of uploads started through `store` (rather than
  // `upload`) go to `log`.
  HttpItemSource(Platform& platform, std::unique_ptr<ItemCache> cache,
                 std::function<void(const std::string&)> log = {});

  void fetch(const ItemReference& ref, Answer answer) override;
  void fetchNoting(const ItemReference& ref, Answer answer, Notice notice) override;
  void upload(const ItemReference& ref, const ByteData& file, Done done) override;
  void uploadThumbnail(const ItemReference& ref, const ByteData& image, Done done) override;
  std::string store(const ItemReference& ref, const ByteData& file) override;
  std::string storeThumbnail(const ItemReference& ref, const ByteData& image) override;
  void poll() override;

  std::string fileUrl(const ItemReference& ref) const;
  ItemCache* cache() const { return cache_.get(); }

 private:
  void send(const ItemReference& ref, std::string url, std::string contentType, const ByteData& body, Done done,
            bool keepInCache);
  Done logged(const ItemReference& ref);

  Platform& platform_;
  // Shared with the answers in flight, which may outlive the source.
  std::shared_ptr<ItemCache> cache_;
  std::function<void(const std::string&)> log_;
};

// The text of a failed upload's answer: the service's error message when it sent one.
std::string uploadError(const HttpResponse& response);

}  // namespace oblar
