/*
 * Keeps track of who is in a world and steers the local player. Arrivals and departures follow the
 * same path: the lists change first, then the event is announced, then the world's hook runs, so
 * handlers already see the new state. The lists share the same player objects.
 */
#include "platform/players.hpp"

#include <algorithm>
#include <cmath>

#include "platform/script.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

constexpr int kOnPlayerJoin = 33;
constexpr int kOnPlayerLeave = 34;

}  // namespace

std::shared_ptr<PlayerObject> PlayerObject::create(const PlayerInfo& info) {
  return std::shared_ptr<PlayerObject>(new PlayerObject(info));
}

PlayerObjectPtr PlayerList::find(int id) const {
  auto it = std::find_if(players_.begin(), players_.end(), [id](const auto& p) { return p->id() == id; });
  return it == players_.end() ? nullptr : *it;
}

PlayerObjectPtr PlayerList::findByUsername(std::string_view username) const {
  auto it = std::find_if(players_.begin(), players_.end(), [&](const auto& p) { return p->info().username == username; });
  return it == players_.end() ? nullptr : *it;
}

Players::Players(World& world) : world_(world) {}

void Players::loadAvatar(const PlayerObjectPtr& player) {
  auto loader = avatarLoader_;
  if (loader && player) loader(player);
}

PlayerObjectPtr Players::arrive(const PlayerInfo& info) {
  if (all_.find(info.id)) return nullptr;
  // Called through a copy, so the running function stays alive even if the member is replaced
  // during the call.
  auto factory = factory_;
  PlayerObjectPtr player = factory ? factory(info) : PlayerObject::create(info);
  if (!player) player = PlayerObject::create(info);
  // Checked before the player is listed, so a wrong one from the factory leaves the lists
  // unchanged.
  if (player->id() != info.id || player->isLocal() != info.isLocal) {
    throw ScriptError("Players: the player factory built another player than " + info.username);
  }
  loadAvatar(player);
  all_.players_.push_back(player);
  if (info.isLocal) {
    local_ = player;
  } else {
    others_.players_.push_back(player);
  }
  world_.announce(kOnPlayerJoin, {Value(player)});
  callHook(world_.hooks().onPlayerJoin, player);
  return player;
}

void Players::callHook(const WorldHooks::PlayerHook& hook, const PlayerObjectPtr& player) {
  auto fn = hook;
  if (fn) world_.runGuarded([&] { fn(player); });
}

void Players::unlist(PlayerList& list, const PlayerObjectPtr& p) { std::erase(list.players_, p); }

void Players::depart(int id) {
  auto player = all_.find(id);
  if (!player) return;
  // From here the local `player` pointer keeps the object alive for the event and the hook.
  unlist(all_, player);
  unlist(others_, player);
  if (local_ == player) local_.reset();
  world_.announce(kOnPlayerLeave, {Value(player)});
  callHook(world_.hooks().onPlayerLeave, player);
}

void Players::walk(double x, double y) {
  if (!local_) return;
  if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0;
  // Only longer input is shortened: (3, 4) becomes (0.6, 0.8), while (0.3, 0.4) stays and walks at
  // half speed.
  if (double length = std::hypot(x, y); length > 1) {
    x /= length;
    y /= length;
  }
  // A positive yaw turns forward (+Z) towards +X.
  double yaw = local_->rotation().y;
  Vec3 forward(std::sin(yaw), 0, std::cos(yaw));
  Vec3 right(std::cos(yaw), 0, -std::sin(yaw));
  Vec3 motion = (right * x + forward * y) * kWalkSpeed;
  // Keeps the vertical motion, which walking would otherwise reset to zero.
  motion.y = local_->motion().y;
  local_->setMotion(motion);
}

}  // namespace oblar
