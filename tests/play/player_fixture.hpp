// A world of the avatar fixture with the player module loaded: players arrive through it and
// wear bodies whose record and wearables the test answers. AvatarLoaded events are recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/camera.hpp"
#include "platform/map_shape.hpp"
#include "play/camera_modes.hpp"
#include "play/player.hpp"
#include "tests/play/avatar_fixture.hpp"

namespace oblar::testing {

inline constexpr std::string_view kRemoteId = "00000000-0000-4000-8000-000000000009";

struct PlayerFixture : AvatarFixture {
  PlayerModule& module = world.require<PlayerModule>();
  Players& players = world.require<Players>();
  LocalEvent& bus = world.require<LocalEvent>();
  // The players AvatarLoaded came with, in order.
  std::vector<SceneObjectPtr> loadedEvents;
  LocalEventListenerPtr recorder = bus.Listen(LocalEvent::Name::AvatarLoaded, [this](const Args& args) {
    loadedEvents.push_back(args.at(0).asObjectOf<SceneObject>());
  });

  PlayerPtr arrive(bool local = true, int id = 1, std::string_view userID = kNovaId) {
    return std::dynamic_pointer_cast<Player>(
        players.arrive({id, local ? "nova" : "remote", std::string(userID), local}));
  }

  // Answers a user's record with the official wearables and delivers them.
  void dressOfficially(std::string_view userID = kNovaId) {
    answerAvatar(userID, 200, "{}");
    for (const char* name : {"official.hair", "official.jacket", "official.pants", "official.boots"}) release(name);
  }

  // A map block at map coordinates (the map has 5 units a block).
  void mapBlock(int x, int y, int z) { world.map()->addBlock(RgbaColor(90, 160, 90), {x, y, z}); }

  static std::shared_ptr<EditableVoxelShape> item(const Vec3& size = {4, 2, 4}) {
    auto shape = EditableVoxelShape::create("item");
    for (int x = 0; x < size.x; ++x) {
      for (int y = 0; y < size.y; ++y) {
        for (int z = 0; z < size.z; ++z) shape->addBlock(RgbaColor(200, 60, 60), {x, y, z});
      }
    }
    shape->setPhysicsKind(PhysicsKind::Dynamic);
    shape->setCollisionGroups(CollisionGroups{3});
    shape->setCollidesWithGroups(CollisionGroups{1});
    return shape;
  }
};

}  // namespace oblar::testing
