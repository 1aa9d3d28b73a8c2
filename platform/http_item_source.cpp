/*
 * Loads and stores items over the platform's HTTP client, with an optional local cache beside it.
 * A fetch sends the cached version's tag, then picks the service's file, the cached copy or
 * nothing by the answer's status. Uploads of files and thumbnails share send, and the store calls
 * wrap them with a callback that only logs failures. The answer callbacks hold the cache by shared
 * pointer and do not use the source itself, so they can run after it is gone.
 */
#include "platform/http_item_source.hpp"

#include "platform/json.hpp"
#include "platform/platform.hpp"

namespace oblar {

namespace {

constexpr const char* kFileType = "application/octet-stream";
constexpr const char* kImageType = "image/png";

// Status 0 means no answer came. Other statuses below 500, such as 403, are real answers, and the
// cached copy must not stand in for them.
bool unreachable(const HttpResponse& r) { return r.status == 0 || r.status >= 500; }

std::string reachError(const HttpResponse& r) {
  return r.status == 0 ? r.error : "status " + std::to_string(r.status);
}

}  // namespace

std::string uploadError(const HttpResponse& r) {
  if (r.status == 0) return "can't reach the web service: " + r.error;
  auto decoded = JsonCodec::decode(r.text());
  const Value message = decoded.value.get("error").get("message");
  if (const std::string* text = message.asText()) {
    return "Error (" + std::to_string(r.status) + "): " + *text;
  }
  return "Error (" + std::to_string(r.status) + "): can't store the item.";
}

HttpItemSource::HttpItemSource(Platform& platform, std::unique_ptr<ItemCache> cache,
                               std::function<void(const std::string&)> log)
    : platform_(platform), cache_(std::move(cache)), log_(std::move(log)) {}

std::string HttpItemSource::fileUrl(const ItemReference& ref) const {
  // Both parts passed the reference rules, so they need no escaping.
  return platform_.http().apiOrigin() + "/item-files/" + ref.repository + "/" + ref.name;
}

void HttpItemSource::fetch(const ItemReference& ref, Answer answer) { fetchNoting(ref, std::move(answer), {}); }

void HttpItemSource::fetchNoting(const ItemReference& ref, Answer answer, Notice notice) {
  // The entry is read before the request and travels with it, so the answer uses the same version
  // whose tag was sent.
  std::optional<ItemCache::Entry> cached = cache_ ? cache_->get(ref) : std::nullopt;
  HttpHeaders headers;
  // An entry without a tag can't be revalidated, so the file is asked for in full; the entry still
  // serves if the service is unreachable.
  if (cached && !cached->tag.empty()) headers.emplace_back("If-None-Match", cached->tag);
  auto note = [notice](const std::string& line) {
    if (notice) notice(line);
  };
  platform_.http().get(fileUrl(ref), std::move(headers),
                       [cache = cache_, ref, cached = std::move(cached), answer, note](const HttpResponse& r) mutable {
                         if (r.status == 200) {
                           // A missing ETag is stored as an empty tag, which makes the next fetch
                           // unconditional.
                           if (cache) cache->put(ref, r.body, r.header("ETag").value_or(""));
                           return answer(r.body);
                         }
                         if (r.status == 304 && cached) return answer(std::move(cached->file));
                         if (unreachable(r) && cached) {
                           note("⚠️ item store: the web service can't be reached (" + reachError(r) +
                                "); using the cached copy of " + ref.fullName());
                           return answer(std::move(cached->file));
                         }
                         if (r.status == 404) {
                           // The service says the item doesn't exist, so the copy must go, or it
                           // would reappear at the next outage. Other errors keep it.
                           if (cache) cache->erase(ref);
                         } else {
                           note("❌ item store: can't load " + ref.fullName() + ": " + reachError(r));
                         }
                         answer(std::nullopt);
                       });
}

void HttpItemSource::upload(const ItemReference& ref, const ByteData& file, Done done) {
  send(ref, fileUrl(ref), kFileType, file, std::move(done), true);
}

void HttpItemSource::uploadThumbnail(const ItemReference& ref, const ByteData& image, Done done) {
  send(ref, fileUrl(ref) + "/thumbnail", kImageType, image, std::move(done), false);
}

void HttpItemSource::send(const ItemReference& ref, std::string url, std::string contentType, const ByteData& body,
                          Done done, bool keepInCache) {
  // Thumbnails are kept out: the cache files entries by reference alone, so an image would take
  // the place of the item's voxel file.
  auto cache = keepInCache ? cache_ : nullptr;
  platform_.http().put(std::move(url), {{"Content-Type", std::move(contentType)}}, body,
                       [cache, ref, body, done](const HttpResponse& r) {
                         // Only 200 counts as stored; done receives an empty text on success.
                         if (r.status != 200) return done(uploadError(r));
                         if (cache) cache->put(ref, body, r.header("ETag").value_or(""));
                         done({});
                       });
}

HttpItemSource::Done HttpItemSource::logged(const ItemReference& ref) {
  return [log = log_, name = ref.fullName()](std::string error) {
    if (!error.empty() && log) log("can't store " + name + ": " + error);
  };
}

// Returns before the upload has an answer, so the empty result means started, not stored; a later
// failure reaches only the log.
std::string HttpItemSource::store(const ItemReference& ref, const ByteData& file) {
  upload(ref, file, logged(ref));
  return {};
}

std::string HttpItemSource::storeThumbnail(const ItemReference& ref, const ByteData& image) {
  uploadThumbnail(ref, image, logged(ref));
  return {};
}

// Polls the platform's shared client, so answers to requests made elsewhere through it are
// delivered here too.
void HttpItemSource::poll() { platform_.http().poll(); }

}  // namespace oblar
