// Player wiring: the local player's body and head are synced on their channels, every other
// player's linked; a leaving player takes its boxes with it, and a reloaded avatar's head
// takes over the head channel.
#include "play/avatar.hpp"
#include "play/multi.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

SyncConfigPtr bodyConfig() {
  auto c = std::make_shared<SyncConfig>();
  c->keys = {"Motion", "Velocity", "Position", "Rotation.Y"};
  c->triggers = {"LocalRotation", "Rotation", "Motion", "Position", "Velocity"};
  return c;
}

SyncConfigPtr headConfig() {
  auto c = std::make_shared<SyncConfig>();
  c->keys = {"LocalRotation.X"};
  c->triggers = {"LocalRotation", "Rotation"};
  return c;
}

}  // namespace

SceneObjectPtr playerHead(const PlayerObject& player) {
  auto body = avatarBodyOf(player);
  return body ? body->head() : nullptr;
}

void Multi::onJoin(const Value& arg) {
  auto player = arg.asObjectOf<PlayerObject>();
  if (!player) return;
  world_.root()->addChild(player);
  const int id = player->id();
  if (player->isLocal()) {
    sync(player, bodyChannel(id), bodyConfig());
  } else {
    link(player, bodyChannel(id), player);
  }
  wired_[id] = {};
  if (auto head = playerHead(*player)) wireHead(player, head);
}

void Multi::wireHead(const PlayerObjectPtr& player, const SceneObjectPtr& head) {
  const int id = player->id();
  if (player->isLocal()) {
    sync(head, headChannel(id), headConfig());
  } else {
    link(head, headChannel(id), player);
  }
  wired_[id].head = head;
}

void Multi::onAvatarLoaded(const Value& arg) {
  auto player = arg.asObjectOf<PlayerObject>();
  if (!player) return;
  auto it = wired_.find(player->id());
  if (it == wired_.end()) return;  // not arrived yet: the arrival wires it
  auto head = playerHead(*player);
  if (!head || head == it->second.head.lock()) return;
  wireHead(player, head);
}

void Multi::onLeave(const Value& arg) {
  auto player = arg.asObjectOf<PlayerObject>();
  if (!player) return;
  const int id = player->id();
  if (auto head = playerHead(*player)) unwrap(*head);
  unlink(headChannel(id));
  unlink(bodyChannel(id));
  unwrap(*player);
  player->removeFromParent();
  wired_.erase(id);
  std::erase_if(warned_, [id](const auto& w) { return w.first == id; });
}

void Multi::unwrap(SceneObject& object) {
  auto* state = linkedStateOf(object);
  if (!state) return;
  auto box = state->parentBox.lock();
  object.removeExtension<LinkedState>();
  if (!box) return;
  // The object takes the box's place, then the box leaves the scene.
  if (auto parent = box->parent(); parent && object.parent() == box) {
    auto self = object.shared_from_this();
    parent->addChild(self);
    self->setLocalPosition(box->localPosition());
    self->setLocalRotation(box->localQuaternion());
  }
  box->removeFromParent();
}

}  // namespace oblar
