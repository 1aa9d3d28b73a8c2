// Chat messages on the wire and on screen: JSON, dates, channel colours.
#include <fmt/format.h>

#include <cctype>

#include "platform/json.hpp"
#include "platform/script.hpp"
#include "shell/chat.hpp"

namespace oblar {

// A key other than "message" gives an empty Value instead of an error, while set throws for the
// same key.
Value ChatPayload::get(std::string_view key) const {
  if (key == "message") return Value(message_);
  return {};
}

// Both checks come before the assignment, so a call that throws leaves message_ as it was.
void ChatPayload::set(std::string_view key, const Value& value) {
  if (key != "message") throw ScriptError("payload." + std::string(key) + " can't be set.");
  const std::string* text = value.asText();
  if (!text) throw ScriptError("payload.message can only be a string");
  message_ = *text;
}

namespace chat {

namespace {

using Chan = ChatModule::Channels;

// Writes the same two keys that receiverOf reads back.
Value userValue(const ChatUser& u) {
  return Value::map({{"id", Value(u.id)}, {"username", Value(u.username)}});
}

// A text field of at most `cap` bytes; absent when missing, mistyped or too long.
std::optional<std::string> textField(const ValueMap& m, std::string_view key, std::size_t cap) {
  const Value v = m.get(key);
  const std::string* t = v.asText();
  if (!t || t->size() > cap) return std::nullopt;
  return *t;
}

bool isDate(std::string_view d) {
  // mm-dd-yyyyThh:mm:ssZ
  static constexpr std::string_view shape = "00-00-0000T00:00:00Z";
  // Equal lengths are needed before the loop, which indexes both strings with the same i.
  if (d.size() != shape.size()) return false;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(d[i])) != 0;
    // A '0' in the shape stands for one digit; other characters must match exactly, so a '/' at
    // index 2 fails against '-'.
    if (shape[i] == '0' ? !digit : d[i] != shape[i]) return false;
  }
  return true;
}

// The receiver record of a private message; absent when malformed.
std::optional<ChatUser> receiverOf(const Value& v) {
  const MapPtr m = v.asMap();
  if (!m) return std::nullopt;
  auto id = textField(*m, "id", kMaxUserFieldBytes);
  auto name = textField(*m, "username", kMaxUserFieldBytes);
  if (!id || !name) return std::nullopt;
  return ChatUser{*id, *name};
}

}  // namespace

// Sender and receiver are written only when present. That matters for the receiver, because
// decodeReceived refuses a Local or Global message that carries one.
std::string encode(const MsgInfo& info) {
  auto m = Value::map({{"date", Value(info.date)}, {"type", Value(info.type)}, {"message", Value(info.message)}});
  if (info.sender) m.asMap()->set("sender", userValue(*info.sender));
  if (info.receiver) m.asMap()->set("receiver", userValue(*info.receiver));
  return JsonCodec::encode(m);
}

std::optional<MsgInfo> decodeReceived(std::string_view json, const ChatUser& sender, std::string_view localUserID) {
  const JsonDecoded decoded = JsonCodec::decode(json);
  const MapPtr m = decoded.error ? nullptr : decoded.value.asMap();
  if (!m) return std::nullopt;
  const std::optional<std::int64_t> type = m->get("type").asInteger();
  // The cap of 20 bytes is the length of the shape in isDate.
  auto date = textField(*m, "date", 20);
  auto message = textField(*m, "message", kMaxMessageBytes);
  if (!type || !date || !isDate(*date) || !message) return std::nullopt;
  const Value sent = m->get("sender");
  // A sender in the JSON may be absent or a map, and its content is then ignored: the result takes
  // its sender from the argument.
  if (!sent.isNil() && !sent.isMap()) return std::nullopt;
  MsgInfo info;
  info.sender = sender;
  info.date = *date;
  info.type = static_cast<int>(*type);
  info.message = *message;
  const Value receiver = m->get("receiver");
  if (info.type == Chan::Private) {
    info.receiver = receiverOf(receiver);
    // A private message must name the local user as receiver. An empty localUserID is refused as
    // well, since it would otherwise match a receiver whose id is empty.
    if (!info.receiver || info.receiver->id != localUserID || localUserID.empty()) return std::nullopt;
  } else if (info.type != Chan::Local && info.type != Chan::Global) {
    // Types outside Private, Local and Global end here, Info among them.
    return std::nullopt;
  } else if (!receiver.isNil()) {
    return std::nullopt;
  }
  return info;
}

// Zero padding gives the 20 characters isDate expects: month 3 becomes "03".
std::string formatDate(const LocalDateTime& t) {
  return fmt::format("{:02}-{:02}-{:04}T{:02}:{:02}:{:02}Z", t.month, t.day, t.year, t.hour, t.minute, t.second);
}

// Takes the five characters from index 11, so a date ending in "T09:05:30Z" gives "[09:05]". A
// date of 11 characters or fewer gives "[]".
std::string timeLabel(std::string_view date) {
  return "[" + std::string(date.size() > 11 ? date.substr(11, 5) : std::string_view()) + "]";
}

std::string cutUtf8(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  // text[end] is the first byte left out. For "aé" (3 bytes) cut at 2, it is the second byte of
  // "é", so end moves to 1 and "a" remains.
  std::size_t end = bytes;
  // Step back over continuation bytes so a character is never split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

// Local has no case of its own and gets the default white.
RgbaColor channelColor(int type) {
  switch (type) {
    case Chan::Info: return {30, 215, 96};
    case Chan::Global: return RgbaColor::lightGrey();
    case Chan::Private: return {17, 169, 255};
    default: return RgbaColor::white();
  }
}

}  // namespace chat

}  // namespace oblar
