/*
 * Checks what a world script asks of the launcher and queues it as a request, keeps the command
 * history, and loads the items a world configuration names. Launching methods that take arguments
 * validate them first, then go through `launch`, which checks system access before it queues. For
 * preloading, the configuration and the launch environment must be set before `preloadItems` runs,
 * since it resolves the names once. The loaded items land in `preloaded_`, where `preloadedItem`
 * and `preloadedShape` look them up.
 */
#include "platform/world_services.hpp"

#include <algorithm>

#include "platform/item_reference.hpp"
#include "platform/item_store.hpp"
#include "platform/script.hpp"
#include "platform/shape_item.hpp"
#include "platform/world.hpp"

namespace oblar {

// The explicit ranges keep the test independent of the locale: "my_world-2" passes, "my.world"
// fails on the dot.
bool isValidWorldID(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Takes bytes 0x21 to 0x7e, so spaces, control characters and multi-byte UTF-8 are refused. The
// form of the address, such as a host with a port, is not checked.
bool isValidServerAddress(std::string_view address) {
  if (address.empty() || address.size() > 255) return false;
  return std::all_of(address.begin(), address.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f;
  });
}

// Repeated commands are kept as separate entries. The 101st one pushes out the oldest.
void CommandHistory::add(std::string command) {
  entries_.push_front(std::move(command));
  if (entries_.size() > kMaxEntries) entries_.pop_back();
}

std::optional<std::string> CommandHistory::entry(std::size_t position) const {
  // Position 0 has to be refused here, or `position - 1` would wrap to a huge index.
  if (position < 1 || position > entries_.size()) return std::nullopt;
  return entries_[position - 1];
}

WorldServices::WorldServices(World& world) : world_(world) {}

void WorldServices::launch(const SystemAccess& access, std::string_view op, LaunchRequest request) {
  world_.platform().checkSystemAccess(access, op);
  world_.platform().launchService().request(std::move(request));
}

namespace {

void requireWorldID(std::string_view op, const std::string& id) {
  if (!isValidWorldID(id)) throw ScriptError(std::string(op) + " - invalid world ID: " + id);
}

}  // namespace

void WorldServices::joinWorld(const SystemAccess& access, const std::string& worldID,
                              const std::optional<std::string>& serverAddress) {
  constexpr std::string_view op = "WorldServices:joinWorld";
  requireWorldID(op, worldID);
  // An absent address goes on to the request as absent; one that is present but empty is refused.
  if (serverAddress && !isValidServerAddress(*serverAddress)) {
    throw ScriptError(std::string(op) + " - invalid server address: " + *serverAddress);
  }
  launch(access, op, JoinWorldRequest{worldID, serverAddress});
}

void WorldServices::goHome(const SystemAccess& access) { launch(access, "WorldServices:goHome", GoHomeRequest{}); }

void WorldServices::launchItemEditor(const SystemAccess& access, const std::string& itemFullName,
                                     const std::optional<std::string>& category) {
  constexpr std::string_view op = "WorldServices:launchItemEditor";
  ItemReference::require(itemFullName);
  // An absent category and an empty one both mean a plain item and skip the name check.
  std::string cat = category.value_or("");
  if (!cat.empty() && !isValidItemNamePart(cat)) throw ScriptError(std::string(op) + " - invalid category: " + cat);
  launch(access, op, EditItemRequest{itemFullName, cat});
}

void WorldServices::editWorld(const SystemAccess& access, const std::string& worldID) {
  requireWorldID("WorldServices:editWorld", worldID);
  launch(access, "WorldServices:editWorld", EditWorldRequest{worldID});
}

void WorldServices::editWorldCode(const SystemAccess& access, const std::string& worldID) {
  requireWorldID("WorldServices:editWorldCode", worldID);
  launch(access, "WorldServices:editWorldCode", EditWorldCodeRequest{worldID});
}

void WorldServices::editCode(const SystemAccess& access) {
  launch(access, "WorldServices:editCode", OpenCurrentCodeRequest{true});
}

void WorldServices::readCode(const SystemAccess& access) {
  launch(access, "WorldServices:readCode", OpenCurrentCodeRequest{false});
}

void WorldServices::quit(const SystemAccess& access) { launch(access, "WorldServices:quit", QuitRequest{}); }

// The reference points into this object, so it must not be kept longer than the service lives.
CommandHistory& WorldServices::commandHistory(const SystemAccess& access) {
  world_.platform().checkSystemAccess(access, "WorldServices:commandHistory");
  return history_;
}

void WorldServices::runCommand(const SystemAccess& access, const std::string& command) {
  world_.platform().checkSystemAccess(access, "WorldServices:runCommand");
  // Runs a copy, since a command may replace the handler while it runs. Without a handler the
  // command is dropped. The history is not written here.
  auto handler = commandHandler_;
  if (handler) handler(command);
}

// Every name is checked before the assignment, so a bad one leaves the previous configuration in
// force.
void WorldServices::setWorldConfig(WorldConfig config) {
  for (const auto& name : config.preloadedItems.names) {
    if (name == PreloadedItems::kEditedItem || isValidItemNamePart(name) || ItemReference::parse(name)) continue;
    throw ScriptError("WorldConfig: invalid preloaded item: " + name);
  }
  config_ = std::move(config);
}

// Keeps the order and any duplicates. With "a.b" as the edited item, {kEditedItem, "tree"} gives
// {"a.b", "tree"}; with no edited item it gives {"tree"}.
std::vector<std::string> WorldServices::preloadedItemNames() const {
  std::vector<std::string> out;
  for (const auto& name : config_.preloadedItems.names) {
    if (name != PreloadedItems::kEditedItem) {
      out.push_back(name);
    } else if (!launch_.itemFullName.empty()) {
      out.push_back(launch_.itemFullName);
    }
  }
  return out;
}

void WorldServices::preloadItems(std::function<void()> done) {
  auto names = preloadedItemNames();
  if (names.empty()) {
    if (done) done();
    return;
  }
  // Holds the full count before the first load starts, so an early answer cannot bring it to zero
  // too soon. It is shared because the callbacks outlive this call.
  auto left = std::make_shared<std::size_t>(names.size());
  auto& store = world_.require<ItemStore>();
  for (const auto& name : names) {
    // A bare "tree" is loaded as "official.tree" but stored under "tree", the name callers look
    // up.
    std::string reference = ItemReference::parse(name) ? name : std::string(PreloadedItems::kDefaultRepository) + "." + name;
    store.load(reference, [this, name, left, done](std::optional<VoxelItemData> item) {
      if (item) preloaded_.insert_or_assign(name, std::move(*item));
      // Failed loads count down too, so one missing item does not keep `done` from running.
      if (--*left == 0 && done) done();
    });
  }
}

// Map nodes stay in place, so the pointer survives the loading of other items; loading the same
// name again overwrites what it points to.
const VoxelItemData* WorldServices::preloadedItem(std::string_view name) const {
  auto it = preloaded_.find(name);
  return it == preloaded_.end() ? nullptr : &it->second;
}

std::shared_ptr<VoxelShape> WorldServices::preloadedShape(std::string_view name, bool editable) const {
  const auto* item = preloadedItem(name);
  return item ? buildRootShape(*item, editable) : nullptr;
}

}  // namespace oblar
