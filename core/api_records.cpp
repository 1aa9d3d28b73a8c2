#include "core/api_records.hpp"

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

// Reads digits at s[i...]; gives the count read.
std::size_t digitsAt(std::string_view s, std::size_t i, long long& out, std::size_t maxCount = 19) {
  std::size_t n = 0;
  out = 0;
  while (i + n < s.size() && n < maxCount && std::isdigit(static_cast<unsigned char>(s[i + n]))) {
    out = out * 10 + (s[i + n] - '0');
    ++n;
  }
  return n;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, long long m, long long d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Matches "Y-M-D?h:m:s[.f]Z|+|-| [hh][:][mm]" at s[i]; gives the seconds.
std::optional<std::int64_t> dateAt(std::string_view s, std::size_t i) {
  long long f[6];
  std::size_t p = i;
  const char seps[] = {'-', '-', 0, ':', ':'};
  for (int k = 0; k < 6; ++k) {
    std::size_t n = digitsAt(s, p, f[k], k == 0 ? 9 : 2);
    if (n == 0) return std::nullopt;
    p += n;
    if (k == 5) break;
    if (p >= s.size()) return std::nullopt;
    if (k == 2 ? !std::isalpha(static_cast<unsigned char>(s[p])) : s[p] != seps[k]) return std::nullopt;
    ++p;
  }
  while (p < s.size() && (s[p] == '.' || std::isdigit(static_cast<unsigned char>(s[p])))) ++p;
  if (p >= s.size()) return std::nullopt;
  const char zone = s[p++];
  if (zone != 'Z' && zone != '+' && zone != '-' && zone != ' ') return std::nullopt;
  long long offset = 0;
  if (zone != 'Z') {
    long long h = 0, m = 0;
    p += digitsAt(s, p, h, 2);
    if (p < s.size() && s[p] == ':') ++p;
    digitsAt(s, p, m, 2);
    offset = (h * 60 + m) * (zone == '-' ? -1 : 1);
  }
  if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31 || f[3] > 23 || f[4] > 59 || f[5] > 60) return std::nullopt;
  const long long days = daysFromCivil(f[0], f[1], f[2]);
  return days * 86400 + f[3] * 3600 + f[4] * 60 + f[5] - offset * 60;
}

template <class R>
void convertDates(R& r) {
  if (r.created) r.createdTime = apiParseDate(*r.created);
  if (r.updated) r.updatedTime = apiParseDate(*r.updated);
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

std::optional<std::int64_t> apiParseDate(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    if (auto t = dateAt(text, i)) return t;
  }
  return std::nullopt;
}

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
