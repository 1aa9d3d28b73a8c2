// A world whose app bundle holds the body and head templates, a fake web client and an item
// source that holds every fetch until the test answers it. The official wearables are stored in
// that source rather than the bundle (which the item store would answer from first), so tests
// decide when each arrives and whether it fails; the seeded wearables are stored there too.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "bundle/bundle.hpp"
#include "core/localevent.hpp"
#include "platform/item_store.hpp"
#include "platform/players.hpp"
#include "play/avatar.hpp"
#include "play/equipments.hpp"
#include "tests/support/fake_http.hpp"
#include "tests/support/fake_item_source.hpp"

namespace oblar::testing {

inline constexpr std::string_view kNovaId = "00000000-0000-4000-8000-000000000002";
inline constexpr std::string_view kPixelId = "00000000-0000-4000-8000-000000000005";

struct AvatarFixture : FakeHttpFixture {
  FakeItemSource& items;
  // The bundle's wearables, kept out of the platform's bundle.
  AppBundle wearables;

  AvatarFixture() : items(installFakeItemSource(platform)) {
    bundle::addAvatarItems(platform.appBundle());
    bundle::addWearableItems(wearables);
    for (const char* name : {"official.hair", "official.jacket", "official.pants", "official.boots"}) {
      store(name, *wearables.load(name));
    }
    for (const char* name : {"nova.star_hair", "nova.cloud_jacket", "pixel.neon_boots"}) {
      store(name, *bundle::seededWearable(name));
    }
  }

  void store(const std::string& name, const VoxelItemData& item) {
    items.stored.store(ItemReference::require(name), writeVoxelFile(item));
  }

  static std::string avatarUrl(std::string_view id) {
    return std::string(kOrigin) + "/users/" + std::string(id) + "/avatar";
  }

  // Answers the pending avatar request of a user.
  void answerAvatar(std::string_view id, int status, std::string_view body) {
    for (std::size_t i = 0; i < http->pendingCount(); ++i) {
      if (http->pending(i).url == avatarUrl(id)) return http->respond(i, status, body);
    }
    ADD_FAILURE() << "no avatar request for " << id;
  }

  // Answers the oldest fetch of an item and delivers it.
  void release(const std::string& name) {
    EXPECT_TRUE(items.release(name)) << "no fetch of " << name;
    world.step(0.0);
  }
  bool fetching(const std::string& name) const {
    for (const auto& p : items.pending) {
      if (p.ref.fullName() == name) return true;
    }
    return false;
  }
  int fetches(const std::string& name) const {
    int n = 0;
    for (const auto& p : items.pending) n += p.ref.fullName() == name;
    return n;
  }

  // A local player wearing a fresh body of the template, its colours and wearables as built.
  PlayerObjectPtr arriveLocal(const std::string& username = "me") {
    auto& players = world.require<Players>();
    players.setAvatarLoader([this](const PlayerObjectPtr& p) {
      auto body = world.require<AvatarModule>().get(std::string(kNovaId));
      p->addChild(body);
      setAvatarBody(*p, body);
    });
    return players.arrive({1, username, std::string(kNovaId), true});
  }
};

inline VoxelShape* shapeOf(const SceneObjectPtr& o) { return dynamic_cast<VoxelShape*>(o.get()); }

}  // namespace oblar::testing
