// An item editor world opened as the launcher opens it: the app bundle's editor items, the
// edited item (and a guide) in an item source, a local player with named body parts, and rays
// aimed at blocks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bundle/bundle.hpp"
#include "core/localevent.hpp"
#include "editor/item_editor.hpp"
#include "editor/palette.hpp"
#include "platform/accounts.hpp"
#include "platform/input.hpp"
#include "platform/players.hpp"
#include "platform/ray.hpp"
#include "platform/screen.hpp"
#include "platform/shape_item.hpp"
#include "play/player.hpp"
#include "tests/support/editor_items.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::testing {

// A flat patch of `w` x `d` blocks at y = 0.
inline std::shared_ptr<EditableVoxelShape> patch(int w, int d, const RgbaColor& color = {200, 200, 200},
                                                 std::string name = {}) {
  auto s = EditableVoxelShape::create(std::move(name));
  for (int x = 0; x < w; ++x)
    for (int z = 0; z < d; ++z) s->addBlock(color, {x, 0, z});
  return s;
}

// A wearable piece: a small box with its "origin" point.
inline std::shared_ptr<EditableVoxelShape> piece(const std::string& name, const Vec3& origin) {
  auto s = solidCube(2, RgbaColor(40, 90, 200));
  s->setName(name);
  s->addPoint("origin", origin);
  return s;
}

// A body of the ten named parts, each a 2-block cube with an "origin" point, spread out along X.
inline void giveBody(SceneObject& player) {
  double x = 0;
  for (auto name : item_editor::kBodyParts) {
    auto part = solidCube(2, RgbaColor(230, 180, 140));
    part->setName(std::string(name));
    part->addPoint("origin", {1, 1, 1});
    player.addChild(part);
    part->setLocalPosition({x, 10, 0});
    x += 4;
  }
}

// An item source that counts its stores and can be made to fail them.
struct CountingItemSource : MemoryItemSource {
  int stores = 0;
  std::string storeError;
  std::string store(const ItemReference& ref, const ByteData& file) override {
    ++stores;
    if (!storeError.empty()) return storeError;
    return MemoryItemSource::store(ref, file);
  }
};

struct EditorFixture : WorldFixture {
  std::shared_ptr<CountingItemSource> items = std::make_shared<CountingItemSource>();
  LocalEvent& bus;
  ItemEditor* editor = nullptr;
  std::string events;
  LocalEventListenerPtr modeListener, toolListener;

  EditorFixture() : bus(world.require<LocalEvent>()) {
    bundle::addEditorItems(platform.appBundle());
    platform.setItemSource(items);
    // Items are saved under the signed-in user's repository, "me".
    platform.accounts().storeCredentials(access(), {"u1", "t", "me"});
    world.screen().setSize(1000, 800);
  }

  void store(const std::string& name, const SceneObject& item) {
    auto ref = ItemReference::parse(name);
    ASSERT_TRUE(ref);
    auto data = shapeItemData(item);
    ASSERT_TRUE(data.item) << data.error;
    ASSERT_EQ(items->store(*ref, writeVoxelFile(*data.item)), "");
  }

  // Opens the editor on the item and runs frames until it has loaded.
  ItemEditor& open(const std::string& name, const std::string& category = "", bool withBody = false) {
    // The real player module builds the player; the test gives its body.
    world.require<PlayerModule>();
    world.require<Players>().setAvatarLoader([this, withBody](const PlayerObjectPtr& p) {
      if (!withBody) return;
      giveBody(*p);
      bus.Send(LocalEvent::Name::AvatarLoaded, {Value(p)});
    });
    editor = &launchItemEditor(world, {name, category}, PlayerInfo{1, "me", "u1", true});
    modeListener = bus.Listen(item_editor::kModeDidChange, [this](const Args&) { events += "mode "; });
    toolListener = bus.Listen(item_editor::kModeOrSubmodeDidChange, [this](const Args&) { events += "modeOrTool "; });
    frames(3);
    return *editor;
  }

  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) world.step(dt);
  }

  EditableVoxelShape& root() { return dynamic_cast<EditableVoxelShape&>(*editor->item); }

  // An event whose ray comes straight down onto block (x, top, z) of the shape (from above its
  // top face), or along -X onto its right face when `side`.
  PointerInput rayAt(const VoxelShape& shape, const BlockCoords& b, BlockFace face = BlockFace::Top) {
    PointerInput e(world, {0.5, 0.5}, {}, false, pointer_index::MouseLeft);
    const Vec3 centre = b.toVec3() + Vec3(0.5, 0.5, 0.5);
    const Vec3 n = faceNormal(face);
    e.ray = SceneRay(shape.blockToWorld(centre + n * 20), shape.localToWorldDirection(n * -1));
    return e;
  }

  std::string take() { return std::exchange(events, {}); }
};

}  // namespace oblar::testing
