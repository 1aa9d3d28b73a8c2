// A hub world as the launcher starts it: the menu loader on the menu link, the hub script
// loaded (with the player module), its items preloaded (a small colosseum chunk with a floor
// under the spawn point and the avatar's templates, unless told otherwise), the start hook run
// and the local player arrived.
#pragma once

#include <memory>
#include <string>

#include "bundle/bundle.hpp"
#include "platform/item_reference.hpp"
#include "platform/item_store.hpp"
#include "platform/map_shape.hpp"
#include "platform/players.hpp"
#include "platform/shape_item.hpp"
#include "platform/world_services.hpp"
#include "play/menu_link.hpp"
#include "play/player.hpp"
#include "shell/chat.hpp"
#include "shell/oblar.hpp"
#include "tests/support/menu_fixture.hpp"

namespace oblar::testing {

// A plate of blocks one block below the spawn point, in chunk blocks.
inline VoxelItemData floorChunk() {
  auto shape = EditableVoxelShape::create("floor");
  for (int x = 130; x <= 148; ++x) {
    for (int z = 60; z <= 76; ++z) shape->addBlock(RgbaColor(120, 120, 120), {x, 74, z});
  }
  return *shapeItemData(*shape).item;
}

struct HubFixture : MenuFixture {
  // The items the app bundle holds: a floor chunk and the avatar's, the avatar's alone, or the
  // app's own.
  enum class Items { Floor, Avatar, Bundle };
  Oblar* hub = nullptr;
  PlayerPtr player;

  explicit HubFixture(bool signedIn = false, Items items = Items::Floor) : MenuFixture(signedIn, false) {
    if (items == Items::Floor) platform.appBundle().add(*ItemReference::parse("official.hub_collosseum_chunk"), floorChunk());
    if (items == Items::Bundle) {
      bundle::addBuiltInItems(platform.appBundle());
    } else {
      bundle::addAvatarItems(platform.appBundle());
    }
    world.require<MenuLink>().setLoader([this](World& w) {
      w.require<MenuModule>(access());
      w.require<ChatModule>(access());
    });
    hub = &world.require<Oblar>();
    bool loaded = false;
    world.require<WorldServices>().preloadItems([&] { loaded = true; });
    for (int i = 0; i < 10 && !loaded; ++i) world.step(1.0 / 60);
    world.hooks().onStart();
    player = std::dynamic_pointer_cast<Player>(world.require<Players>().arrive({1, "alice", "u-alice", true}));
  }
};

}  // namespace oblar::testing
