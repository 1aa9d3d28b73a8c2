// Chat: text messages between the players of a world, the local history of what was said,
// and the chat window's content.
//
// The store keeps every message of the running world, oldest first, trimmed every 10 s to the
// 40 newest once it holds 60. Each stored message is announced as "did_receive_chat_message".
// Messages travel as "chatMsg" world events whose content is the message as JSON; a received
// one names its sender through the network, never through its JSON.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/field_access.hpp"
#include "platform/platform.hpp"
#include "platform/players.hpp"
#include "platform/timers.hpp"
#include "platform/value.hpp"
#include "ui/modal.hpp"

namespace oblar {

class LocalEvent;
class LocalEventListener;
class SystemAccess;
class World;
class WorldEvent;

// Who wrote or receives a message.
struct ChatUser {
  std::string id;
  std::string username;
};

// One chat message.
struct MsgInfo : Object {
  std::string_view typeName() const override { return "msgInfo"; }
  std::optional<ChatUser> sender;
  std::optional<ChatUser> receiver;
  // The author's local clock as "%m-%d-%YT%H:%M:%SZ".
  std::string date;
  int type = 2;
  std::string message;
};
using MsgInfoPtr = std::shared_ptr<const MsgInfo>;

// The argument of OnChat: the text about to leave, which a listener may rewrite.
class ChatPayload : public Object, public FieldAccess {
 public:
  explicit ChatPayload(std::string message) : message_(std::move(message)) {}
  std::string_view typeName() const override { return "payload"; }
  // `message` reads the text; any other key reads absent.
  Value get(std::string_view key) const;
  // Raises "payload.message can only be a string" for a non-text message and
  // "payload.<key> can't be set." for any other key.
  void set(std::string_view key, const Value& value);
  const std::string& message() const { return message_; }

  std::optional<Value> getField(std::string_view name) const override { return get(name); }
  bool setField(std::string_view name, const Value& value) override {
    set(name, value);
    return true;
  }

 private:
  std::string message_;
};

namespace chat {

inline constexpr std::string_view kReceivedEvent = "did_receive_chat_message";
inline constexpr std::string_view kNetworkAction = "chatMsg";
// What a peer's message may carry, in bytes; an outgoing one is cut to fit.
inline constexpr std::size_t kMaxMessageBytes = 1000;
inline constexpr std::size_t kMaxUserFieldBytes = 64;

// The message as the JSON text that travels in "chatMsg".
std::string encode(const MsgInfo& info);
// A peer's message, checked field by field; absent when anything is off. The sender is the
// player the network names; `localUserID` is who a private message must be for.
std::optional<MsgInfo> decodeReceived(std::string_view json, const ChatUser& sender, std::string_view localUserID);
// "%m-%d-%YT%H:%M:%SZ" of a calendar time.
std::string formatDate(const LocalDateTime& t);
// "[HH:MM]" of a message date.
std::string timeLabel(std::string_view date);
// The text cut to at most `bytes` bytes, at a UTF-8 character boundary.
std::string cutUtf8(std::string_view text, std::size_t bytes);
// The colour of a channel's rows.
RgbaColor channelColor(int type);

}  // namespace chat

namespace chat {
struct Window;
}

// The chat window's content; `messages` are its rows, oldest first.
class ChatContent : public ModalContent {
 public:
  explicit ChatContent(std::shared_ptr<chat::Window> window) : window_(std::move(window)) {}
  std::vector<UINodePtr> messages() const;
  std::shared_ptr<TextInputNode> input() const;
  std::shared_ptr<ButtonNode> sendButton() const;

 private:
  std::shared_ptr<chat::Window> window_;
};

class ChatModule {
 public:
  static constexpr std::string_view kName = "chat";
  struct Channels {
    static constexpr int Info = 1, Local = 2, Global = 3, Private = 4, Warning = 5, Error = 6;
  };
  static constexpr double kTrimInterval = 10;
  static constexpr std::size_t kTrimAt = 60, kTrimKeep = 40;

  ChatModule(World& world, const SystemAccess& access);
  ~ChatModule();
  ChatModule(const ChatModule&) = delete;
  ChatModule& operator=(const ChatModule&) = delete;

  // The chat window's content on `uikit`, the shared instance when null.
  std::shared_ptr<ChatContent> createModalContent(UIKitInstance* uikit = nullptr);

  const std::vector<MsgInfoPtr>& messages() const { return messages_; }
  std::optional<std::size_t> lastCommandIndex() const { return lastCommandIndex_; }

  // What the user typed: commands, channel prefixes, OnChat, the network, the store.
  void sendText(const std::string& text);
  // Appends to the store and announces it.
  void store(MsgInfoPtr info);
  // Keeps the 40 newest once the store holds 60 or more.
  void trim();

  // The command history as the input walks it: Up and Down give the text to show (absent:
  // leave the input as it is); a typed change drops the position unless it shows that entry.
  std::optional<std::string> historyUp();
  std::optional<std::string> historyDown();
  void inputChanged(const std::string& text);

  // The local player's identity now.
  ChatUser localUser() const;
  World& world() { return world_; }

 private:
  void listen();
  bool onWorldEvent(const Args& args);
  void storeLocal(int type, const std::string& text);
  std::string now() const;
  // Sends on a private "/w " line; false when the message stops here.
  bool addressPrivate(MsgInfo& info, std::string& message, std::vector<PlayerObjectPtr>& recipients);

  World& world_;
  const SystemAccess& access_;
  LocalEvent& bus_;
  std::vector<MsgInfoPtr> messages_;
  std::optional<std::size_t> lastCommandIndex_;
  TimerHandle trimTimer_;
  std::vector<std::shared_ptr<LocalEventListener>> listeners_;
};

}  // namespace oblar
