// The profile against the local web service in-process, through the real clients: what its
// editors save is what the service gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "bundle/bundle.hpp"
#include "content/profile.hpp"
#include "content/profile_edit.hpp"
#include "core/localevent.hpp"
#include "platform/http_item_source.hpp"
#include "platform/item_store.hpp"
#include "platform/players.hpp"
#include "play/avatar.hpp"
#include "play/ui_avatar.hpp"
#include "shell/menu.hpp"
#include "tests/support/clients_fixture.hpp"
#include "ui/modal.hpp"
#include "ui/uikit.hpp"

namespace oblar::devserver::testing {
namespace {

// Saves a handle, a skin preset, hair and a friend request through the profile's own controls and
// reads them back through the API. Answers arrive in their own time here, so a test pumps until a
// condition holds instead of answering by hand. SetUp joins as sam and lets the local player
// arrive with sam's id, which is why the screens and the direct API reads concern the same
// account.
constexpr const char* kNovaId = "00000000-0000-4000-8000-000000000002";

class ProfileServiceTest : public ClientsFixture {
 protected:
  void SetUp() override {
    ClientsFixture::SetUp();
    serveItems();
    f_.world.require<UIKit>();
    sam = join("sam");
    // Set before arrive() below, so that the loader is in place when the player comes in and needs
    // a body.
    f_.world.require<Players>().setAvatarLoader([this](const PlayerObjectPtr& p) {
      auto body = f_.world.require<AvatarModule>().get(p->userID());
      p->addChild(body);
      setAvatarBody(*p, body);
    });
    f_.world.require<Players>().arrive({1, "sam", sam.id, true});
    listener = f_.world.require<LocalEvent>().Listen(LocalEvent::Name::LocalAvatarUpdate, [this](const Args& a) {
      if (!a.empty()) updates.push_back(AvatarUpdate::fromValue(a[0]));
    });
  }
  // The modal was created from the fixture's world, so it is released ahead of the base class's
  // own teardown.
  void TearDown() override {
    modal.reset();
    ClientsFixture::TearDown();
  }

  // The modal is kept in a member, since one held in a local variable would let go of it on
  // return, while the test still works with the profile.
  ProfileContentPtr open(const ProfileConfig& config = {}) {
    auto p = f_.world.require<ProfileModule>(f_.access()).create(config);
    modal = f_.world.require<ModalModule>().create(
        p, [] { return 800.0; }, [] { return 400.0; }, [](Modal& m, bool) { m.node()->setPos(0, 0); });
    return p;
  }
  // Reads the stored avatar from the service, not from the screen. A failed read fails the test
  // but still gives a blank record, so a condition that calls this can go on.
  AvatarRecord avatar() {
    auto [err, record] = ask<ErrCallback<AvatarRecord>>([&](auto cb) { api_->getAvatar(sam.id, cb); });
    EXPECT_FALSE(err);
    return record.value_or(AvatarRecord{});
  }

  Account sam;
  std::shared_ptr<Modal> modal;
  std::vector<AvatarUpdate> updates;
  LocalEventListenerPtr listener;
};

TEST_F(ProfileServiceTest, AHandleASkinPresetAndHairAreReadBack) {
  auto p = open();
  ASSERT_TRUE(pump([&] { return !p->editButton->disabled(); })) << "the user info arrived";
  p->editButton->release();
  auto info = std::dynamic_pointer_cast<ProfileInfoEditor>(p->activePanel());
  ASSERT_TRUE(info);
  info->rows.inputs[2]->setText("sam_builds");
  info->rows.inputs[2]->focus();
  // The Discord input takes the focus, so the X input loses it and saves.
  info->rows.inputs[0]->focus();
  // Asks for the x field only. A missing user or handle gives empty text, so the pump below keeps
  // asking until the save has landed.
  auto handle = [&] {
    auto [ok, user, text] =
        ask<OkCallback<UserRecord>>([&](auto cb) { api_->getUserInfo(sam.id, cb, {"x"}); });
    return user ? user->x.value_or("") : "";
  };
  ASSERT_TRUE(pump([&] { return handle() == "sam_builds"; })) << "the X handle is stored without its @";

  p->faceModeButton->release();
  auto face = std::dynamic_pointer_cast<ProfileFaceEditor>(p->activePanel());
  ASSERT_TRUE(face);
  const auto preset = f_.world.require<AvatarModule>().skinColors[4];
  face->rows.skinButtons[4]->release();
  // No pump is needed: a preset is announced at once, before the service answers.
  ASSERT_EQ(updates.size(), 1u) << "announced with the privileged interface";
  EXPECT_EQ(updates[0].skinColors, preset);
  const ColorRecord skin = profile::colorRecord(preset.skin1);
  // The preset's colours go out in one PATCH, so once the skin colour is there the mouth colour
  // can be read without another wait.
  ASSERT_TRUE(pump([&] { return avatar().skinColor == skin; }));
  EXPECT_EQ(avatar().mouthColor, profile::colorRecord(preset.mouth));

  p->outfitModeButton->release();
  auto outfit = std::dynamic_pointer_cast<ProfileOutfitEditor>(p->activePanel());
  ASSERT_TRUE(outfit);
  GridCell cell;
  cell.repo = "nova";
  cell.name = "star_hair";
  outfit->grid->onOpen(*outfit->grid, std::make_shared<GridCell>(cell));
  ASSERT_TRUE(pump([&] { return updates.size() == 2; })) << "hair is announced after its save";
  EXPECT_TRUE(updates[1].outfit);
  // The announcement follows a successful save, so the service already has the hair by now.
  EXPECT_EQ(avatar().hair, "nova.star_hair");
}

TEST_F(ProfileServiceTest, AFriendRequestIsSentAndListed) {
  auto p = open({.isLocal = false, .userID = kNovaId, .username = "nova"});
  // This text needs the answers of both friend lists, so waiting for it also waits for them.
  ASSERT_TRUE(pump([&] { return p->friendButton->Text() == "Add as Friend ➕"; }));
  p->friendButton->release();
  // The text changes after the service has accepted the request, so the list asked for next
  // already holds it.
  ASSERT_TRUE(pump([&] { return p->friendButton->Text() == "Request sent!"; }));
  auto [ok, ids, text] =
      ask<OkCallback<std::vector<std::string>>>([&](auto cb) { api_->getSentFriendRequests(cb); });
  ASSERT_TRUE(ok) << text.value_or("");
  ASSERT_TRUE(ids);
  EXPECT_NE(std::find(ids->begin(), ids->end(), kNovaId), ids->end());
}

}  // namespace
}  // namespace oblar::devserver::testing
