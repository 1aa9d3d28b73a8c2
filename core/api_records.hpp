// Records and the error of the web API, decoded tolerantly: a field that is missing or of the
// wrong type reads as absent, and decoding never throws on server data.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/value.hpp"

namespace oblar {

// A failed web call. statusCode is present when the failure is tied to an HTTP status; the
// text form is the message.
struct ApiError {
  std::optional<int> statusCode;
  std::string message;

  const std::string& text() const { return message; }
  bool operator==(const ApiError&) const = default;
};

// A failure that carries only a text.
inline ApiError apiError(std::string message) { return {std::nullopt, std::move(message)}; }

// Dates arrive as ISO 8601 texts (created, updated); the operations that convert them put the
// seconds since the Unix epoch into createdTime and updatedTime.
struct UserRecord {
  std::optional<std::string> id, username, created, bio, discord, x, tiktok, github;
  std::optional<double> nbFriends;
  std::optional<bool> hasBeenSentARequest;
  static UserRecord fromValue(const Value& v);
  bool operator==(const UserRecord&) const = default;
};

struct ItemRecord {
  std::optional<std::string> id, repo, name, category, description, created, updated;
  std::optional<std::int64_t> createdTime, updatedTime;
  std::optional<double> likes, views;
  std::optional<bool> liked;
  std::optional<double> currentSupply, maxSupply, listingPrice;
  static ItemRecord fromValue(const Value& v);
  bool operator==(const ItemRecord&) const = default;
};

struct WorldRecord {
  std::optional<std::string> id, title, description, created, updated;
  std::optional<std::int64_t> createdTime, updatedTime;
  std::optional<double> likes, views;
  std::optional<bool> liked;
  std::optional<std::string> authorName;  // "author-name"
  std::optional<std::string> authorId;    // "author-id"
  static WorldRecord fromValue(const Value& v);
  bool operator==(const WorldRecord&) const = default;
};

struct ServerRecord {
  std::optional<std::string> address;
  std::optional<double> players;
  std::optional<double> maxPlayers;  // "max-players"
  std::optional<bool> devMode;       // "dev-mode"
  static ServerRecord fromValue(const Value& v);
  bool operator==(const ServerRecord&) const = default;
};

// A colour in JSON: r, g, b from 0 to 255; read only when all three are numbers.
struct ColorRecord {
  double r = 0, g = 0, b = 0;
  static std::optional<ColorRecord> fromValue(const Value& v);
  Value toValue() const;
  bool operator==(const ColorRecord&) const = default;
};

// Wearables as item references; any subset is an avatar change.
struct AvatarRecord {
  std::optional<std::string> hair{}, jacket{}, pants{}, boots{};
  std::optional<ColorRecord> skinColor{}, skinColor2{}, eyesColor{}, noseColor{}, mouthColor{};
  static AvatarRecord fromValue(const Value& v);
  // The present fields only.
  Value toValue() const;
};

struct BalanceRecord {
  std::optional<double> total;
  static BalanceRecord fromValue(const Value& v);
};

struct UsernameCheckRecord {
  std::optional<bool> format, appropriate, available;
  std::optional<std::string> key;
  static UsernameCheckRecord fromValue(const Value& v);
};

// What sign-up gives: both texts are present (an answer without them is a failure).
struct CredentialsRecord {
  std::string userId;  // "user-id"
  std::string token;
  static std::optional<CredentialsRecord> fromValue(const Value& v);
};

struct AiMessage {
  std::string role;
  std::string content;
  Value toValue() const;
  bool operator==(const AiMessage&) const = default;
};

struct AiImageOptions {
  double size = 256;
  std::string output = "Quad";  // "Quad" or "Shape"
  bool pixelart = false;
  bool asURL = false;
};

// The filter of getItems and getWorlds, written into the query.
struct DraftFilter {
  std::optional<std::string> search{};  // left out when empty
  // One "category" pair per entry; "null" asks for plain items; empty entries are left out.
  std::vector<std::string> category{};
  std::optional<double> page{}, perpage{};
  std::optional<std::string> repo{};
  std::optional<double> minBlock{};  // items only
};

struct PublishedWorldsConfig {
  std::optional<std::string> list{};  // "featured" or "recent" (the default)
  std::optional<std::string> search{};
};

// Bodies of the draft operations; absent keys are left out.
struct ItemDraftFields {
  std::optional<std::string> name{}, category{}, original{}, description{};
  Value toValue() const;
};
struct WorldDraftFields {
  std::optional<std::string> title{}, category{}, original{}, description{};
  Value toValue() const;
};

// A profile change: sent whole, whatever keys it holds.
using UserInfoPatch = std::map<std::string, std::string>;

// The outcome of a local name check: the accepted name, or the message.
struct NameCheck {
  std::optional<std::string> name;
  std::optional<std::string> error;
};

// Copy-market sample data.
struct CopyParty {
  std::string id, name;
};
struct CopyItemRef {
  std::string id, slug;
};
struct CopyTransaction {
  std::string id;
  CopyParty from, to;
  double amount = 0;
  std::string action;  // "buy" or "mint"
  std::variant<CopyItemRef, std::string> item;  // the item reference text in listItem's answer
  double copy = 0;
  std::string date;
};
struct CopyListing {
  std::string id;
  CopyItemRef item;
  double copyId = 0;
  std::optional<double> listingPrice;
  CopyParty owner;
  std::string createdAt;
  std::optional<std::string> endListing;
  std::vector<CopyTransaction> latestTransactions;
};
struct ListedItem {
  std::string id, itemId, itemSlug;
  CopyParty owner;
  std::vector<CopyTransaction> latestTransactions;
  double copyId = 0;
  std::string createdAt;
};

// Tolerant reads of one field of a decoded record.
namespace apifield {
std::optional<std::string> text(const Value& record, std::string_view key);
std::optional<double> number(const Value& record, std::string_view key);
std::optional<bool> boolean(const Value& record, std::string_view key);
}  // namespace apifield


// An answer's list of records read straight from the JSON parser's events, with no document
// or dynamic value in between: `listKey` names the list in the answer's object ("" for an
// answer that is the list). `error` is the parser's message when the text is not JSON (the
// same as JsonCodec's); `records` is absent when there is no list there; entries that are not
// objects are skipped.
template <class R>
struct RecordList {
  std::optional<std::string> error;
  std::optional<std::vector<R>> records;
};
// For UserRecord, ItemRecord, WorldRecord and ServerRecord.
template <class R>
RecordList<R> recordListFromJson(std::string_view text, std::string_view listKey);

// The normalisation of each operation's records.
void normaliseListedItem(ItemRecord& item);   // getItems
void normaliseItemDetail(ItemRecord& item);   // getItem
void normaliseItemDraft(ItemRecord& item);    // createItem, patchItem
void normaliseWorld(WorldRecord& world);      // getWorlds, getPublishedWorlds, world drafts
void normaliseWorldDetail(WorldRecord& world);  // getWorld

}  // namespace oblar
