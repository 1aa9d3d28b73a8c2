#include "core/api_records.hpp"

#include "core/time.hpp"

#include <cctype>
#include <cmath>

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

// A record read from a table of its JSON keys and fields, by kind.
template <class R>
R readRecord(const Value& v, Fields<R, std::string> texts, Fields<R, double> numbers, Fields<R, bool> booleans) {
  R r;
  for (const auto& [key, field] : texts) r.*field = text(v, key);
  for (const auto& [key, field] : numbers) r.*field = number(v, key);
  for (const auto& [key, field] : booleans) r.*field = boolean(v, key);
  return r;
}

}  // namespace


UserRecord UserRecord::fromValue(const Value& v) {
  using R = UserRecord;
  return readRecord<R>(v,
                       {{"id", &R::id}, {"username", &R::username}, {"created", &R::created}, {"bio", &R::bio},
                        {"discord", &R::discord}, {"x", &R::x}, {"tiktok", &R::tiktok}, {"github", &R::github}},
                       {{"nbFriends", &R::nbFriends}}, {{"hasBeenSentARequest", &R::hasBeenSentARequest}});
}

ItemRecord ItemRecord::fromValue(const Value& v) {
  using R = ItemRecord;
  return readRecord<R>(v,
                       {{"id", &R::id}, {"repo", &R::repo}, {"name", &R::name}, {"category", &R::category},
                        {"description", &R::description}, {"created", &R::created}, {"updated", &R::updated}},
                       {{"likes", &R::likes}, {"views", &R::views}, {"currentSupply", &R::currentSupply},
                        {"maxSupply", &R::maxSupply}, {"listingPrice", &R::listingPrice}},
                       {{"liked", &R::liked}});
}

WorldRecord WorldRecord::fromValue(const Value& v) {
  using R = WorldRecord;
  return readRecord<R>(v,
                       {{"id", &R::id}, {"title", &R::title}, {"description", &R::description},
                        {"created", &R::created}, {"updated", &R::updated}, {"author-name", &R::authorName},
                        {"author-id", &R::authorId}},
                       {{"likes", &R::likes}, {"views", &R::views}}, {{"liked", &R::liked}});
}

ServerRecord ServerRecord::fromValue(const Value& v) {
  using R = ServerRecord;
  return readRecord<R>(v, {{"address", &R::address}}, {{"players", &R::players}, {"max-players", &R::maxPlayers}},
                       {{"dev-mode", &R::devMode}});
}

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
