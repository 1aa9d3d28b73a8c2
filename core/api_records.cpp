#include "core/api_records.hpp"

#include "core/time.hpp"

#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/json.hpp"

namespace oblar {

namespace apifield {

std::optional<std::string> text(const Value& record, std::string_view key) {
  Value v = record.get(key);
  if (const std::string* s = v.asText()) return *s;
  return std::nullopt;
}

std::optional<double> number(const Value& record, std::string_view key) { return record.get(key).asNumber(); }

std::optional<bool> boolean(const Value& record, std::string_view key) { return record.get(key).asBool(); }

}  // namespace apifield

namespace {

using namespace apifield;

// A map of the texts that are present.
Value presentTexts(std::initializer_list<std::pair<const char*, const std::optional<std::string>&>> fields) {
  Value out = Value::map();
  for (const auto& [key, v] : fields) {
    if (v) out.asMap()->set(key, *v);
  }
  return out;
}

// Matches "Y-M-D?h:m:s[.f]Z|+|-| [hh][:][mm]" at s[i]; gives the seconds.

template <class R>
void convertDates(R& r) {
  if (r.created) r.createdTime = iso8601_to_os_time(*r.created);
  if (r.updated) r.updatedTime = iso8601_to_os_time(*r.updated);
}

double flooredOrZero(const std::optional<double>& n) { return n ? std::floor(*n) : 0.0; }

template <class R, class T>
using Fields = std::initializer_list<std::pair<const char*, std::optional<T> R::*>>;

// Field reads of a decoded value and of the parser's JSON, alike: absent unless of the kind.
struct ValueFields {
  const Value& v;
  std::optional<std::string> text(const char* key) const { return apifield::text(v, key); }
  std::optional<double> number(const char* key) const { return apifield::number(v, key); }
  std::optional<bool> boolean(const char* key) const { return apifield::boolean(v, key); }
};

using Json = nlohmann::json;

struct JsonFields {
  const Json& j;
  const Json* at(const char* key) const {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
  }
  std::optional<std::string> text(const char* key) const {
    const Json* f = at(key);
    if (!f || !f->is_string()) return std::nullopt;
    return f->get_ref<const std::string&>();
  }
  std::optional<double> number(const char* key) const {
    const Json* f = at(key);
    if (!f || !f->is_number()) return std::nullopt;
    return f->get<double>();
  }
  std::optional<bool> boolean(const char* key) const {
    const Json* f = at(key);
    if (!f || !f->is_boolean()) return std::nullopt;
    return f->get<bool>();
  }
};

// A record read from a table of its JSON keys and fields, by kind.
template <class R, class F>
R readRecord(const F& f, Fields<R, std::string> texts, Fields<R, double> numbers, Fields<R, bool> booleans) {
  R r;
  for (const auto& [key, field] : texts) r.*field = f.text(key);
  for (const auto& [key, field] : numbers) r.*field = f.number(key);
  for (const auto& [key, field] : booleans) r.*field = f.boolean(key);
  return r;
}

template <class F>
UserRecord readUser(const F& f) {
  using R = UserRecord;
  return readRecord<R>(f,
                       {{"id", &R::id}, {"username", &R::username}, {"created", &R::created}, {"bio", &R::bio},
                        {"discord", &R::discord}, {"x", &R::x}, {"tiktok", &R::tiktok}, {"github", &R::github}},
                       {{"nbFriends", &R::nbFriends}}, {{"hasBeenSentARequest", &R::hasBeenSentARequest}});
}

template <class F>
ItemRecord readItem(const F& f) {
  using R = ItemRecord;
  return readRecord<R>(f,
                       {{"id", &R::id}, {"repo", &R::repo}, {"name", &R::name}, {"category", &R::category},
                        {"description", &R::description}, {"created", &R::created}, {"updated", &R::updated}},
                       {{"likes", &R::likes}, {"views", &R::views}, {"currentSupply", &R::currentSupply},
                        {"maxSupply", &R::maxSupply}, {"listingPrice", &R::listingPrice}},
                       {{"liked", &R::liked}});
}

template <class F>
WorldRecord readWorld(const F& f) {
  using R = WorldRecord;
  return readRecord<R>(f,
                       {{"id", &R::id}, {"title", &R::title}, {"description", &R::description},
                        {"created", &R::created}, {"updated", &R::updated}, {"author-name", &R::authorName},
                        {"author-id", &R::authorId}},
                       {{"likes", &R::likes}, {"views", &R::views}}, {{"liked", &R::liked}});
}

template <class F>
ServerRecord readServer(const F& f) {
  using R = ServerRecord;
  return readRecord<R>(f, {{"address", &R::address}}, {{"players", &R::players}, {"max-players", &R::maxPlayers}},
                       {{"dev-mode", &R::devMode}});
}

template <class R, class F>
R readAny(const F& f) {
  if constexpr (std::is_same_v<R, UserRecord>) return readUser(f);
  if constexpr (std::is_same_v<R, ItemRecord>) return readItem(f);
  if constexpr (std::is_same_v<R, WorldRecord>) return readWorld(f);
  if constexpr (std::is_same_v<R, ServerRecord>) return readServer(f);
}

// The parser's message without its "[json.exception...] " prefix, as JsonCodec gives it.
std::string plainMessage(const std::string& what) {
  if (!what.empty() && what.front() == '[') {
    auto end = what.find("] ");
    if (end != std::string::npos) return what.substr(end + 2);
  }
  return what;
}

}  // namespace

UserRecord UserRecord::fromValue(const Value& v) { return readUser(ValueFields{v}); }
ItemRecord ItemRecord::fromValue(const Value& v) { return readItem(ValueFields{v}); }
WorldRecord WorldRecord::fromValue(const Value& v) { return readWorld(ValueFields{v}); }
ServerRecord ServerRecord::fromValue(const Value& v) { return readServer(ValueFields{v}); }

template <class R>
RecordList<R> recordListFromJson(std::string_view text, std::string_view listKey) {
  // As JsonCodec: the parser would stop at a NUL byte and drop what follows unseen.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    return {"NUL byte at position " + std::to_string(nul), std::nullopt};
  }
  const std::string deep = "nesting deeper than " + std::to_string(JsonCodec::kMaxDepth) + " levels";
  bool tooDeep = false;
  auto limitDepth = [&tooDeep](int depth, Json::parse_event_t, Json&) {
    if (depth > JsonCodec::kMaxDepth) tooDeep = true;
    return !tooDeep;
  };
  Json root;
  try {
    root = Json::parse(text.begin(), text.end(), limitDepth);
  } catch (const Json::exception& e) {
    return {tooDeep ? deep : plainMessage(e.what()), std::nullopt};
  }
  if (tooDeep) return {deep, std::nullopt};
  const Json* list = &root;
  if (!listKey.empty()) {
    if (!root.is_object()) return {};
    auto it = root.find(std::string(listKey));
    if (it == root.end()) return {};
    list = &*it;
  }
  if (!list->is_array()) return {};
  std::vector<R> out;
  out.reserve(list->size());
  for (const Json& e : *list) {
    if (e.is_object()) out.push_back(readAny<R>(JsonFields{e}));
  }
  return {std::nullopt, std::move(out)};
}

template RecordList<UserRecord> recordListFromJson(std::string_view, std::string_view);
template RecordList<ItemRecord> recordListFromJson(std::string_view, std::string_view);
template RecordList<WorldRecord> recordListFromJson(std::string_view, std::string_view);
template RecordList<ServerRecord> recordListFromJson(std::string_view, std::string_view);

std::optional<ColorRecord> ColorRecord::fromValue(const Value& v) {
  auto r = number(v, "r"), g = number(v, "g"), b = number(v, "b");
  if (!r || !g || !b) return std::nullopt;
  return ColorRecord{*r, *g, *b};
}

Value ColorRecord::toValue() const { return Value::map({{"r", r}, {"g", g}, {"b", b}}); }

AvatarRecord AvatarRecord::fromValue(const Value& v) {
  AvatarRecord a;
  a.hair = text(v, "hair");
  a.jacket = text(v, "jacket");
  a.pants = text(v, "pants");
  a.boots = text(v, "boots");
  a.skinColor = ColorRecord::fromValue(v.get("skinColor"));
  a.skinColor2 = ColorRecord::fromValue(v.get("skinColor2"));
  a.eyesColor = ColorRecord::fromValue(v.get("eyesColor"));
  a.noseColor = ColorRecord::fromValue(v.get("noseColor"));
  a.mouthColor = ColorRecord::fromValue(v.get("mouthColor"));
  return a;
}

Value AvatarRecord::toValue() const {
  Value out = presentTexts({{"hair", hair}, {"jacket", jacket}, {"pants", pants}, {"boots", boots}});
  auto& m = *out.asMap();
  const std::pair<const char*, const std::optional<ColorRecord>*> colors[] = {
      {"skinColor", &skinColor}, {"skinColor2", &skinColor2}, {"eyesColor", &eyesColor},
      {"noseColor", &noseColor}, {"mouthColor", &mouthColor}};
  for (const auto& [key, c] : colors) {
    if (*c) m.set(key, (*c)->toValue());
  }
  return out;
}

BalanceRecord BalanceRecord::fromValue(const Value& v) { return {number(v, "total")}; }

UsernameCheckRecord UsernameCheckRecord::fromValue(const Value& v) {
  return {boolean(v, "format"), boolean(v, "appropriate"), boolean(v, "available"), text(v, "key")};
}

std::optional<CredentialsRecord> CredentialsRecord::fromValue(const Value& v) {
  auto id = text(v, "user-id"), token = text(v, "token");
  if (!id || !token || id->empty() || token->empty()) return std::nullopt;
  return CredentialsRecord{*id, *token};
}

Value AiMessage::toValue() const { return Value::map({{"role", role}, {"content", content}}); }

Value ItemDraftFields::toValue() const {
  return presentTexts({{"name", name}, {"category", category}, {"original", original}, {"description", description}});
}

Value WorldDraftFields::toValue() const {
  return presentTexts({{"title", title}, {"category", category}, {"original", original}, {"description", description}});
}

void normaliseListedItem(ItemRecord& item) {
  convertDates(item);
  if (!item.likes) item.likes = 0;
}

void normaliseItemDetail(ItemRecord& item) {
  if (!item.likes) item.likes = 0;
  if (!item.liked) item.liked = false;
}

void normaliseItemDraft(ItemRecord& item) {
  convertDates(item);
  item.likes = flooredOrZero(item.likes);
  item.views = flooredOrZero(item.views);
}

void normaliseWorld(WorldRecord& world) {
  convertDates(world);
  world.likes = flooredOrZero(world.likes);
  world.views = flooredOrZero(world.views);
}

void normaliseWorldDetail(WorldRecord& world) {
  normaliseWorld(world);
  if (!world.liked) world.liked = false;
}

}  // namespace oblar
