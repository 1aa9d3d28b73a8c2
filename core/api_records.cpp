/*
 * Turns JSON from the web service into typed records and writes records back as JSON values. There
 * are two ways in: fromValue reads a record from a decoded value, and recordListFromJson reads a
 * whole list from the text without building a document. For users, items, worlds and servers both
 * work from the same Known tables, so they agree on keys and kinds. Fields that are absent or of
 * another kind stay absent, and the normalise functions, which callers run afterwards, convert
 * dates and fill in defaults.
 */
#include "core/api_records.hpp"

#include "core/time.hpp"

#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/json.hpp"

namespace oblar {

namespace apifield {

// Returns a copy, because the text belongs to the local value v. A missing key and a value that
// holds no text both give an absent result, so callers can't tell them apart.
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
  // The fields are references to the caller's members. An absent text leaves its key out of the
  // map instead of writing null, while a present but empty text is written.
  Value out = Value::map();
  for (const auto& [key, v] : fields) {
    if (v) out.asMap()->set(key, *v);
  }
  return out;
}

// Fills the numeric times beside the date texts, which are kept. A time whose date is absent is
// left as it was.
template <class R>
void convertDates(R& r) {
  if (r.created) r.createdTime = iso8601_to_os_time(*r.created);
  if (r.updated) r.updatedTime = iso8601_to_os_time(*r.updated);
}

// Rounds down, so 3.7 gives 3 and -0.5 gives -1; an absent number gives 0.
double flooredOrZero(const std::optional<double>& n) { return n ? std::floor(*n) : 0.0; }

// One known field of a record: its JSON key and the member it fills, of one kind.
template <class R>
struct Field {
  // Just one of the three member pointers is set, and which one it is tells the field's kind. Both
  // readers test them for null to choose how to read the value.
  std::string_view key;
  std::optional<std::string> R::*text = nullptr;
  std::optional<double> R::*number = nullptr;
  std::optional<bool> R::*boolean = nullptr;
};

// This and the next two helpers set the pointer of one kind and leave the others null, so a table
// entry cannot name a member of the wrong kind.
template <class R>
constexpr Field<R> textField(std::string_view key, std::optional<std::string> R::*m) {
  return {key, m, nullptr, nullptr};
}
template <class R>
constexpr Field<R> numberField(std::string_view key, std::optional<double> R::*m) {
  return {key, nullptr, m, nullptr};
}
template <class R>
constexpr Field<R> booleanField(std::string_view key, std::optional<bool> R::*m) {
  return {key, nullptr, nullptr, m};
}

// The fields each record reads, by their JSON keys.
template <class R>
struct Known;

template <>
struct Known<UserRecord> {
  using R = UserRecord;
  // An entry here is picked up by fromDecoded and by RecordReader alike. A member without an entry
  // is never filled from the JSON.
  static constexpr Field<R> fields[] = {textField("id", &R::id),
                                        textField("username", &R::username),
                                        textField("created", &R::created),
                                        textField("bio", &R::bio),
                                        textField("discord", &R::discord),
                                        textField("x", &R::x),
                                        textField("tiktok", &R::tiktok),
                                        textField("github", &R::github),
                                        numberField("nbFriends", &R::nbFriends),
                                        booleanField("hasBeenSentARequest", &R::hasBeenSentARequest)};
};

template <>
struct Known<ItemRecord> {
  using R = ItemRecord;
  static constexpr Field<R> fields[] = {textField("id", &R::id),
                                        textField("repo", &R::repo),
                                        textField("name", &R::name),
                                        textField("category", &R::category),
                                        textField("description", &R::description),
                                        textField("created", &R::created),
                                        textField("updated", &R::updated),
                                        numberField("likes", &R::likes),
                                        numberField("views", &R::views),
                                        numberField("currentSupply", &R::currentSupply),
                                        numberField("maxSupply", &R::maxSupply),
                                        numberField("listingPrice", &R::listingPrice),
                                        booleanField("liked", &R::liked)};
};

template <>
struct Known<WorldRecord> {
  using R = WorldRecord;
  // Keys are the service's spelling and can differ from the member, as "author-name" does from
  // authorName. The times derived from the dates have no entry, since convertDates sets them.
  static constexpr Field<R> fields[] = {textField("id", &R::id),
                                        textField("title", &R::title),
                                        textField("description", &R::description),
                                        textField("created", &R::created),
                                        textField("updated", &R::updated),
                                        textField("author-name", &R::authorName),
                                        textField("author-id", &R::authorId),
                                        numberField("likes", &R::likes),
                                        numberField("views", &R::views),
                                        booleanField("liked", &R::liked)};
};

template <>
struct Known<ServerRecord> {
  using R = ServerRecord;
  static constexpr Field<R> fields[] = {
      textField("address", &R::address), numberField("players", &R::players),
      numberField("max-players", &R::maxPlayers), booleanField("dev-mode", &R::devMode)};
};

// A record read from a decoded value: each known field absent unless of its kind.
template <class R>
R fromDecoded(const Value& v) {
  R r;
  // Each entry has one non-null pointer, so one of the three assignments runs per field.
  for (const Field<R>& f : Known<R>::fields) {
    if (f.text) r.*f.text = text(v, f.key);
    if (f.number) r.*f.number = number(v, f.key);
    if (f.boolean) r.*f.boolean = boolean(v, f.key);
  }
  return r;
}

using Json = nlohmann::json;

// The parser's message without its "[json.exception...] " prefix, as JsonCodec gives it.
std::string plainMessage(const std::string& what) {
  if (!what.empty() && what.front() == '[') {
    auto end = what.find("] ");
    if (end != std::string::npos) return what.substr(end + 2);
  }
  return what;
}

// Where the value after a record's key goes: one member of the last record, or nowhere.
struct Slot {
  // At most one pointer is set, and it points into the last record of the list. It is used only
  // for the event right after the key, before another record can be added and move the records in
  // memory.
  std::optional<std::string>* text = nullptr;
  std::optional<double>* number = nullptr;
  std::optional<bool>* boolean = nullptr;
};

// Reads the list's records from the parser's events, building no document: the list is the
// root array or the root object's array under listKey (the last one, as the parser keeps the
// last of repeated keys). In the list, each object is a record, whose known keys fill its
// fields (the last of repeated keys again, null or another kind leaving it absent); every
// other value, nested ones included, is passed over. The depth limit is JsonCodec's: any
// event within more than kMaxDepth open containers is too deep.
template <class R>
class RecordReader {
 public:
  // Keeps a view of the key, which must outlive the reader. An empty key means that the list is
  // the root array.
  explicit RecordReader(std::string_view listKey) : listKey_(listKey) {}

  bool null() {
    // Nothing needs storing, since slotOf already cleared the field. The call still matters for
    // the depth check and for ending the wait for a value.
    return value([](const Slot&) {});
  }
  bool boolean(bool b) {
    return value([b](const Slot& s) {
      if (s.boolean) *s.boolean = b;
    });
  }
  // All numbers are stored as double, so whole numbers beyond 2^53 may lose their last digits.
  bool number_integer(Json::number_integer_t n) { return number(static_cast<double>(n)); }
  bool number_unsigned(Json::number_unsigned_t n) { return number(static_cast<double>(n)); }
  bool number_float(Json::number_float_t n, const Json::string_t&) { return number(n); }
  bool string(Json::string_t& t) {
    return value([&t](const Slot& s) {
      if (s.text) *s.text = t;
    });
  }
  bool binary(Json::binary_t&) {
    return value([](const Slot&) {});
  }
  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(Json::string_t& k) {
    if (depth_ > JsonCodec::kMaxDepth) return tooDeep();
    // With key "worlds", the root object has depth_ 1 and its array sets listDepth_ to 2. An
    // object opened there becomes a record, and its keys arrive at depth_ 3, which is listDepth_ +
    // 1. Keys of maps nested in a record arrive deeper and are ignored.
    if (depth_ == 1 && !listKey_.empty() && k == listKey_) {
      // Drops the list of an earlier equal key. If the last one's value is not an array, the
      // result has no list at all.
      out_.records.reset();
      next_ = Next::List;
    } else if (listDepth_ > 0 && depth_ == listDepth_ + 1) {
      // A key at this depth can only belong to the record that was added last, so back() exists
      // and is the right one.
      next_ = slotOf(out_.records->back(), k) ? Next::Field : Next::None;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // Returning false stops the parser, so this message is the one that result() hands out.
    out_.error = plainMessage(e.what());
    return false;
  }

  RecordList<R> result() && {
    // Records read before an error are dropped, so a caller gets an error or a complete answer,
    // never part of a list. The call moves the contents out, so the reader is used up.
    if (out_.error) out_.records.reset();
    return std::move(out_);
  }

 private:
  // Says what the value after the current key is for. Each value or opened container sets it back
  // to None, so a key affects only its own value.
  enum class Next { None, List, Field };

  bool number(double n) {
    return value([n](const Slot& s) {
      if (s.number) *s.number = n;
    });
  }
  template <class Put>
  bool value(const Put& put) {
    if (depth_ > JsonCodec::kMaxDepth) return tooDeep();
    // Put stores the value only if the slot has a pointer of its kind. A number under a text
    // field's key is passed over and the field stays absent.
    if (next_ == Next::Field) put(slot_);
    next_ = Next::None;
    return true;
  }
  bool open(bool array) {
    // The check looks at the containers already open, before this one is counted. An empty
    // container can thus take depth_ to kMaxDepth + 1 without an error, but whatever comes inside
    // it fails.
    if (depth_ > JsonCodec::kMaxDepth) return tooDeep();
    // Only an array can start the list, either after listKey or as the root when the key is empty.
    // An object after listKey starts nothing, and the list stays absent.
    if (array && (next_ == Next::List || (depth_ == 0 && listKey_.empty()))) {
      out_.records.emplace();
      listDepth_ = depth_ + 1;
    } else if (!array && listDepth_ > 0 && depth_ == listDepth_) {
      out_.records->emplace_back();
    }
    next_ = Next::None;
    ++depth_;
    return true;
  }
  bool close() {
    // Closing a record brings depth_ back to listDepth_ and the list goes on. Closing the list
    // itself takes it one lower, so objects opened later are not taken for records.
    if (--depth_ < listDepth_) listDepth_ = 0;
    return true;
  }
  // Points the slot at the key's field of r, cleared; false for a key r does not know.
  bool slotOf(R& r, std::string_view k) {
    for (const Field<R>& f : Known<R>::fields) {
      if (f.key != k) continue;
      slot_ = {f.text ? &(r.*f.text) : nullptr, f.number ? &(r.*f.number) : nullptr,
               f.boolean ? &(r.*f.boolean) : nullptr};
      // Clearing first lets the last of repeated keys win even when it holds nothing usable:
      // "likes": 3 followed by "likes": null leaves likes absent.
      if (slot_.text) slot_.text->reset();
      if (slot_.number) slot_.number->reset();
      if (slot_.boolean) slot_.boolean->reset();
      return true;
    }
    return false;
  }
  bool tooDeep() {
    out_.error = "nesting deeper than " + std::to_string(JsonCodec::kMaxDepth) + " levels";
    return false;
  }

  std::string_view listKey_;
  RecordList<R> out_;
  int depth_ = 0;      // containers open
  int listDepth_ = 0;  // depth_ just inside the list; 0 outside it
  Next next_ = Next::None;
  Slot slot_;
};

}  // namespace

UserRecord UserRecord::fromValue(const Value& v) { return fromDecoded<UserRecord>(v); }
ItemRecord ItemRecord::fromValue(const Value& v) { return fromDecoded<ItemRecord>(v); }
WorldRecord WorldRecord::fromValue(const Value& v) { return fromDecoded<WorldRecord>(v); }
ServerRecord ServerRecord::fromValue(const Value& v) { return fromDecoded<ServerRecord>(v); }

template <class R>
RecordList<R> recordListFromJson(std::string_view text, std::string_view listKey) {
  // As JsonCodec: the parser would stop at a NUL byte and drop what follows unseen.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    return {"NUL byte at position " + std::to_string(nul), std::nullopt};
  }
  RecordReader<R> reader(listKey);
  // The return value is not needed, because a failure is already stored in the reader. The parser
  // also requires the text to end after the root value, so trailing text is an error.
  Json::sax_parse(text.begin(), text.end(), &reader);
  return std::move(reader).result();
}

// The template's body is in this file, so other files can link only to the types listed here. A
// new record type needs a line here and a Known table.
template RecordList<UserRecord> recordListFromJson(std::string_view, std::string_view);
template RecordList<ItemRecord> recordListFromJson(std::string_view, std::string_view);
template RecordList<WorldRecord> recordListFromJson(std::string_view, std::string_view);
template RecordList<ServerRecord> recordListFromJson(std::string_view, std::string_view);

std::optional<ColorRecord> ColorRecord::fromValue(const Value& v) {
  // A colour needs all three numbers; with one of them absent the whole colour is absent. The
  // values are not limited to a range.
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
  // A colour that is absent or incomplete affects only its own member, and the rest of the avatar
  // is still read.
  a.skinColor = ColorRecord::fromValue(v.get("skinColor"));
  a.skinColor2 = ColorRecord::fromValue(v.get("skinColor2"));
  a.eyesColor = ColorRecord::fromValue(v.get("eyesColor"));
  a.noseColor = ColorRecord::fromValue(v.get("noseColor"));
  a.mouthColor = ColorRecord::fromValue(v.get("mouthColor"));
  return a;
}

Value AvatarRecord::toValue() const {
  Value out = presentTexts({{"hair", hair}, {"jacket", jacket}, {"pants", pants}, {"boots", boots}});
  // m refers to the map held by out, so the colours set below end up in the returned value.
  auto& m = *out.asMap();
  const std::pair<const char*, const std::optional<ColorRecord>*> colors[] = {
      {"skinColor", &skinColor}, {"skinColor2", &skinColor2}, {"eyesColor", &eyesColor},
      {"noseColor", &noseColor}, {"mouthColor", &mouthColor}};
  for (const auto& [key, c] : colors) {
    // Absent colours are left out, as absent texts are, so the map holds just what this record
    // has.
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
  // Both texts must be present and not empty, so a caller never holds an ID without its token.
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

// Only fills in absent likes; a number that came with the item is not rounded, and views stay as
// they were.
void normaliseListedItem(ItemRecord& item) {
  convertDates(item);
  if (!item.likes) item.likes = 0;
}

void normaliseItemDetail(ItemRecord& item) {
  if (!item.likes) item.likes = 0;
  if (!item.liked) item.liked = false;
}

// Rounds likes and views down and turns absent ones into 0, so both are present afterwards.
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
  // Does all that a listed world gets, then makes liked false when the answer left it out.
  normaliseWorld(world);
  if (!world.liked) world.liked = false;
}

}  // namespace oblar
