/*
 * Moves chat text between the input, the network and a local store. Outgoing text is parsed for a
 * channel prefix or a command, offered to OnChat listeners, cut, sent and then stored; incoming
 * world events are decoded and stored. Notices such as joins, warnings and errors arrive over the
 * local event bus and end in the same store. Each stored message is announced on that bus, which
 * is how an open window learns of it. The timer and the listeners call back into the module, so
 * they are detached when it is destroyed.
 */
#include "shell/chat.hpp"

#include "core/localevent.hpp"
#include "platform/network.hpp"
#include "platform/platform.hpp"
#include "platform/world.hpp"
#include "platform/world_services.hpp"
#include "play/ui_avatar.hpp"

namespace oblar {

namespace {

using Chan = ChatModule::Channels;
using Name = LocalEvent::Name;

// Null when there is no argument or it is not text. The pointer refers to the argument, so it must
// not be kept after the call.
const std::string* textArg(const Args& args) { return args.empty() ? nullptr : args[0].asText(); }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

ChatModule::ChatModule(World& world, const SystemAccess& access)
    : world_(world), access_(access), bus_(world.require<LocalEvent>()) {
  // Checked before the module starts its timer or listens to anything. The access object is kept
  // by reference for later history and command calls, so it must outlive the module.
  world.platform().checkSystemAccess(access, "chat");
  std::vector<UIAvatar::HeadSource> usernames;
  for (const auto& p : world.require<Players>().playerList()) usernames.emplace_back(p->username());
  world.require<UIAvatar>().preloadHeads(usernames);
  trimTimer_ = world.timers().every(kTrimInterval, [this] { trim(); });
  listen();
}

ChatModule::~ChatModule() {
  // The timer and every listener capture this, so both kinds must be gone before the members are.
  trimTimer_.cancel();
  for (const auto& l : listeners_) l->Remove();
}

void ChatModule::listen() {
  listeners_.push_back(bus_.Listen(Name::DidReceiveEvent, [this](const Args& a) { return onWorldEvent(a); }));
  listeners_.push_back(bus_.Listen(Name::OnPlayerJoin, [this](const Args& a) {
    auto p = a.empty() ? nullptr : a[0].asObjectOf<PlayerObject>();
    if (!p) return;
    world_.require<UIAvatar>().preloadHeads(UIAvatar::HeadSource(p->username()));
    // Goes over the bus instead of straight to storeLocal, so other InfoMessage listeners hear it
    // too; the listener below stores it.
    bus_.Send(Name::InfoMessage, {Value(p->username() + " joined the game.")});
  }));
  listeners_.push_back(bus_.Listen(Name::OnPlayerLeave, [this](const Args& a) {
    auto p = a.empty() ? nullptr : a[0].asObjectOf<PlayerObject>();
    if (p) bus_.Send(Name::InfoMessage, {Value(p->username() + " left the game.")});
  }));
  listeners_.push_back(bus_.Listen(Name::InfoMessage, [this](const Args& a) {
    if (auto t = textArg(a)) storeLocal(Chan::Info, *t);
  }));
  listeners_.push_back(bus_.Listen(Name::WarningMessage, [this](const Args& a) {
    if (auto t = textArg(a)) storeLocal(Chan::Warning, "⚠️ " + *t);
  }));
  listeners_.push_back(bus_.Listen(Name::ErrorMessage, [this](const Args& a) {
    if (auto t = textArg(a)) storeLocal(Chan::Error, "❌ " + *t);
  }));
}

bool ChatModule::onWorldEvent(const Args& args) {
  auto event = args.empty() ? nullptr : args[0].asObjectOf<WorldEvent>();
  if (!event) return false;
  // Kept in locals because the text pointers taken from them are used further down.
  const Value actionValue = event->get("action"), contentValue = event->get("content");
  const std::string* action = actionValue.asText();
  if (!action || *action != chat::kNetworkAction) return false;
  const std::string* content = contentValue.asText();
  const auto& from = event->sender();
  // Still a chat event, so it is reported as handled though nothing is stored. The same holds when
  // decoding fails.
  if (!content || !from) return true;
  auto info = chat::decodeReceived(*content, ChatUser{from->userID(), from->username()}, localUser().id);
  if (info) store(std::make_shared<MsgInfo>(std::move(*info)));
  return true;
}

ChatUser ChatModule::localUser() const {
  const auto& local = world_.require<Players>().localPlayer();
  // Without a local player both fields are empty; code comparing IDs must not take two empty ones
  // for a match.
  if (!local) return {};
  return {local->userID(), local->username()};
}

std::string ChatModule::now() const { return chat::formatDate(world_.platform().localTime()); }

void ChatModule::storeLocal(int type, const std::string& text) {
  auto info = std::make_shared<MsgInfo>();
  info->type = type;
  info->message = text;
  info->date = now();
  store(std::move(info));
}

void ChatModule::store(MsgInfoPtr info) {
  messages_.push_back(info);
  // Sent after the append, so a listener that reads messages() finds it there. The cast drops
  // const only to wrap the pointer; listeners get the stored message and must not change it.
  bus_.Send(std::string(chat::kReceivedEvent), {Value(std::const_pointer_cast<MsgInfo>(info))});
}

void ChatModule::trim() {
  if (messages_.size() < kTrimAt) return;
  // The check above keeps this subtraction in range. With 63 messages the first 23 go and 40 stay;
  // between two ticks the store may grow past 60.
  messages_.erase(messages_.begin(), messages_.end() - static_cast<std::ptrdiff_t>(kTrimKeep));
}

bool ChatModule::addressPrivate(MsgInfo& info, std::string& message, std::vector<PlayerObjectPtr>& recipients) {
  const std::size_t start = message.find_first_not_of(' ');
  if (start == std::string::npos) return false;  // no name: nothing to send
  // The search gives npos when no space follows the name, hence the min. For " bob hi" start is 1
  // and end is 4, so the name is "bob" and the message becomes "hi".
  const std::size_t end = std::min(message.find(' ', start), message.size());
  const std::string name = message.substr(start, end - start);
  for (const auto& p : world_.require<Players>().playerList()) {
    if (p->username() == name) recipients.push_back(p);
  }
  if (recipients.empty()) {
    bus_.Send(Name::InfoMessage, {Value(name + " is not currently in your game.")});
    return false;
  }
  if (recipients.front()->isLocal()) {
    bus_.Send(Name::WarningMessage, {Value("You are trying to send a message to yourself.")});
    return false;
  }
  info.receiver = ChatUser{recipients.front()->userID(), name};
  message = end < message.size() ? message.substr(end + 1) : std::string();
  return true;
}

void ChatModule::sendText(const std::string& text) {
  if (text.empty()) return;
  MsgInfo info;
  info.type = Chan::Local;
  info.sender = localUser();
  info.date = now();
  // Any line sent ends the walk through the history, so the next Up starts again at entry 1.
  lastCommandIndex_.reset();
  std::string message = text;
  std::vector<PlayerObjectPtr> recipients;
  // The space is part of each prefix, so "/a" alone or "/allow" is taken as a command below.
  if (startsWith(text, "/a ") || startsWith(text, "/l ") || startsWith(text, "/w ")) {
    message = text.substr(3);
    info.type = text[1] == 'a' ? Chan::Global : text[1] == 'l' ? Chan::Local : Chan::Private;
    if (info.type == Chan::Private && !addressPrivate(info, message, recipients)) return;
  } else if (text.front() == '/') {
    auto& services = world_.require<WorldServices>();
    // Recorded with its slash and before the permission check, so a refused command can still be
    // recalled. The slash is dropped only for running it.
    services.commandHistory(access_).add(text);
    if (services.commandsAllowed()) {
      services.runCommand(access_, text.substr(1));
    } else {
      world_.console().print("⚠️ not authorized to run commands");
    }
    return;
  }
  auto payload = std::make_shared<ChatPayload>(message);
  // A listener that handles the event stops the message here: it is neither sent nor stored.
  if (bus_.Send(Name::OnChat, {Value(payload)})) return;
  // Cut after OnChat, so text a listener made longer is bounded as well.
  info.message = chat::cutUtf8(payload->message(), chat::kMaxMessageBytes);
  EventFields fields{{"action", Value(chat::kNetworkAction)}, {"content", Value(chat::encode(info))}};
  auto& network = world_.require<Network>();
  if (info.type == Chan::Private) {
    network.send(fields, Recipients(recipients));
  } else {
    network.send(fields, Recipients::others());
  }
  // The sender is not among the recipients, so its own copy is stored here.
  store(std::make_shared<MsgInfo>(std::move(info)));
}

std::optional<std::string> ChatModule::historyUp() {
  const auto& history = world_.require<WorldServices>().commandHistory(access_);
  if (history.count() == 0) return std::nullopt;
  // Starts at 1 and stops at the oldest position: with three entries, repeated Up gives 1, 2, 3,
  // 3.
  lastCommandIndex_ = lastCommandIndex_ ? std::min(*lastCommandIndex_ + 1, history.count()) : 1;
  return history.entry(*lastCommandIndex_);
}

std::optional<std::string> ChatModule::historyDown() {
  if (!lastCommandIndex_) return std::nullopt;
  if (*lastCommandIndex_ <= 1) {
    lastCommandIndex_.reset();
    // Stepping below entry 1 empties the input, unlike the absent result above, which leaves it as
    // it is.
    return std::string();
  }
  --*lastCommandIndex_;
  return world_.require<WorldServices>().commandHistory(access_).entry(*lastCommandIndex_);
}

void ChatModule::inputChanged(const std::string& text) {
  if (!lastCommandIndex_) return;
  // A change that merely shows the current entry keeps the position; an edit drops it.
  if (world_.require<WorldServices>().commandHistory(access_).entry(*lastCommandIndex_) != text) {
    lastCommandIndex_.reset();
  }
}

}  // namespace oblar
