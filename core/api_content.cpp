/*
 * Fetches items, worlds, servers, thumbnails and the minimum app version. List calls build a query
 * from a filter and share getDrafts, which reads the records straight from the JSON text and
 * normalises each before the callback sees them. Single-record calls decode the whole answer and
 * pick one map out of it. Most callback and config checks throw a ScriptError in the caller,
 * before a request exists; failures after that go to the callback.
 */
#include "core/api.hpp"
#include "core/api_answer.hpp"
#include "core/api_url.hpp"
#include "platform/world.hpp"

namespace oblar {

using namespace apianswer;

namespace {

// Absent and empty values are left out, so an empty filter yields no parameters. Each category
// adds its own "category" parameter: two categories give two of them, in the filter's order.
Query draftQuery(const DraftFilter& f, bool withMinBlock) {
  Query q;
  auto add = [&q](const char* key, std::string value) {
    if (!value.empty()) q.add(key, std::move(value));
  };
  if (f.search) add("search", *f.search);
  for (const auto& c : f.category) add("category", c);
  if (f.page) add("page", numberText(*f.page));
  if (f.perpage) add("perpage", numberText(*f.perpage));
  if (f.repo) add("repo", *f.repo);
  if (withMinBlock && f.minBlock) add("minBlock", numberText(*f.minBlock));
  return q;
}

}  // namespace

RequestHandle ApiOperations::getMinAppVersion(ErrCallback<std::string> callback) {
  // An empty callback is a mistake in the calling script, so it throws here at once, where the
  // script can see it, and no request is made.
  require(callback, "api:getMinAppVersion(callback) - callback must be a function");
  return track(http().get(publicAddress() + "/min-version", [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, apiError("http status not 200"), std::nullopt);
    auto d = decode(r);
    if (d.error) return call(callback, apiError("decode error:" + *d.error), std::nullopt);
    auto version = apifield::text(d.value, "version");
    // A version that is not text counts as missing, so a success here always carries a version.
    if (!version) return call(callback, apiError("version field missing"), std::nullopt);
    call(callback, std::nullopt, std::move(version));
  }));
}

template <class R>
RequestHandle ApiOperations::getDrafts(std::string path, const char* listKey, void (*normalise)(R&),
                                       ErrCallback<std::vector<R>> callback) {
  // The handler keeps listKey as a bare pointer, so it must outlive the request; the callers pass
  // string literals.
  return track(http().get(publicAddress() + path, [callback, listKey, normalise](const HttpResponse& r) {
    if (r.status != 200) return call(callback, apiError("http status not 200"), std::nullopt);
    auto read = recordListFromJson<R>(r.text(), listKey);
    if (read.error) return call(callback, apiError("json decode error:" + *read.error), std::nullopt);
    auto list = std::move(read.records);
    // When the answer has no list under listKey, the callback gets neither an error nor a list. An
    // empty list arrives as a list of no records.
    if (list) {
      for (auto& e : *list) normalise(e);
    }
    call(callback, std::nullopt, std::move(list));
  }));
}

RequestHandle ApiOperations::getItems(const DraftFilter& filter, ErrCallback<std::vector<ItemRecord>> callback) {
  require(callback, "api:getItems(filter, callback) - callback must be a function");
  return getDrafts<ItemRecord>("/itemdrafts" + draftQuery(filter, true).text(), "results", normaliseListedItem,
                               std::move(callback));
}

RequestHandle ApiOperations::getWorlds(const DraftFilter& filter, ErrCallback<std::vector<WorldRecord>> callback) {
  require(callback, "api:getWorlds(filter, callback) - callback must be a function");
  // Worlds pass false here, so a minBlock set in the filter is not sent; getItems does send it.
  return getDrafts<WorldRecord>("/worlddrafts" + draftQuery(filter, false).text(), "worlds", normaliseWorld,
                                std::move(callback));
}

RequestHandle Api::getPublishedWorlds(const PublishedWorldsConfig& config,
                                      ErrCallback<std::vector<WorldRecord>> callback) {
  require(callback, "api:getPublishedWorlds(config, callback): callback should be a function");
  // An absent list means "recent". Another text, the empty one included, throws before a request
  // is made.
  const std::string category = config.list.value_or("recent");
  if (category != "featured" && category != "recent") {
    throw ScriptError("api:getPublishedWorlds(config, callback): config.list should be \"featured\" or \"recent\"");
  }
  Query q;
  q.add("category", category);
  if (config.search && !config.search->empty()) q.add("search", *config.search);
  return getDrafts<WorldRecord>("/worlds" + q.text(), "worlds", normaliseWorld, std::move(callback));
}

RequestHandle ApiOperations::getWorld(std::string_view worldID, ErrCallback<WorldRecord> callback) {
  require(callback, "api:getWorld(worldID, callback) - callback must be a function");
  return track(http().get(publicAddress() + "/worlds/" + pathSegment(worldID), [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, apiError("http status not 200"), std::nullopt);
    auto d = decode(r);
    if (d.error) return call(callback, apiError(decodeError(d)), std::nullopt);
    // If "world" is not a map the callback gets neither error nor record, so callers must check
    // the result even on success.
    auto world = record<WorldRecord>(d.value.get("world"));
    if (world) normaliseWorldDetail(*world);
    call(callback, std::nullopt, std::move(world));
  }));
}

RequestHandle Api::getWorldThumbnail(std::string_view worldID, ErrCallback<ByteData> callback) {
  require(callback, "api:getWorldThumbnail(worldID, callback): callback should be a function");
  const std::string url = publicAddress() + "/world-thumbnail/" + pathSegment(worldID);
  return track(http().get(url, [callback](const HttpResponse& r) {
    // The body goes out as raw bytes, undecoded. Status 400 has a message of its own, and other
    // statuses report their number and the answer's text.
    if (r.status == 200) return call(callback, std::nullopt, r.body);
    if (r.status == 400) return call(callback, apiError("This world has no thumnail"), std::nullopt);
    call(callback, apiError("Error " + std::to_string(r.status) + ": " + r.text()), std::nullopt);
  }));
}

RequestHandle ApiOperations::getServers(std::string_view worldID, ErrCallback<std::vector<ServerRecord>> callback) {
  Query q;
  q.add("worldID", std::string(worldID)).add("tag", world_.platform().serverTag());
  return track(http().get(ownAddress() + "/servers" + q.text(), [callback](const HttpResponse& r) {
    // The errors here carry the HTTP status as their code. A body that cannot be decoded therefore
    // gives an error with code 200.
    if (r.status != 200) return call(callback, error(r.status, "could not get servers"), std::nullopt);
    auto read = recordListFromJson<ServerRecord>(r.text(), "servers");
    if (read.error) return call(callback, error(r.status, "could not decode response"), std::nullopt);
    // Unlike the draft lists, an absent server list becomes an empty one, so a success always
    // carries a list.
    auto servers = std::move(read.records).value_or(std::vector<ServerRecord>{});
    for (auto& s : servers) {
      // Fields the answer left out get 0 or false, so callers can read all three without checking
      // for presence.
      if (!s.players) s.players = 0;
      if (!s.maxPlayers) s.maxPlayers = 0;
      if (!s.devMode) s.devMode = false;
    }
    call(callback, std::nullopt, std::move(servers));
  }));
}

RequestHandle ApiOperations::getItem(std::string_view itemId, ErrCallback<ItemRecord> callback) {
  return track(http().get(ownAddress() + "/items/" + pathSegment(itemId), [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, error(r.status, "could not get item info"), std::nullopt);
    auto d = decode(r);
    if (d.error) return call(callback, apiError("json decode failed"), std::nullopt);
    auto item = record<ItemRecord>(d.value.get("item"));
    // The detail form fills in likes and liked and leaves the dates as the texts that came with
    // the answer.
    if (item) normaliseItemDetail(*item);
    call(callback, std::nullopt, std::move(item));
  }));
}

}  // namespace oblar
