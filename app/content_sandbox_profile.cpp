// The profile, avatar editor and copy-market screens of the content sandbox.
#include <fmt/format.h>

#include "app/content_sandbox.hpp"
#include "content/avatar_editor.hpp"
#include "content/item_copy_market.hpp"
#include "content/profile.hpp"
#include "content/profile_edit.hpp"
#include "core/localevent.hpp"
#include "core/system_api.hpp"
#include "platform/players.hpp"
#include "play/player.hpp"
#include "play/ui_avatar.hpp"

namespace oblar::content_sandbox {

namespace {

// Used with the username "nova" in showProfile; the two must name the same user.
constexpr const char* kNovaId = "00000000-0000-4000-8000-000000000002";
constexpr const char* kLanternId = "20000000-0000-4000-8000-000000000005";

// The signed-in user as the local player, with a bio and three links, its avatar loaded.
bool arriveLocal(Session& s) {
  // Starts the bio update and the avatar load together, then waits for both. Needs a signed-in
  // session, since `userId` becomes the local player's id.
  auto& sys = s.world->require<SystemApi>(s.platform.systemAccess());
  bool patched = false;
  sys.patchUserInfo({{"bio", "Sandbox builder. Blocks, lights and tea."}, {"discord", "sandbox"}, {"x", "sandbox"},
                     {"github", "sandbox-dev"}},
                    [&](std::optional<ApiError>) { patched = true; });
  bool loaded = false;
  // Listens before the player arrives, so the event can't be missed.
  auto listener = s.world->require<LocalEvent>().Listen(LocalEvent::Name::AvatarLoaded,
                                                        [&loaded](const Args&) { loaded = true; });
  s.world->require<PlayerModule>();
  s.world->require<Players>().arrive({1, "sandbox", s.userId, true});
  const bool ok = s.pump([&] { return patched && loaded; });
  // Removed after a timeout as well, because the callback writes to a local variable of this
  // function.
  listener->Remove();
  return ok;
}

// The node can be there before its body, so both are tested.
bool avatarShown(const ProfileContent& p) { return p.avatarNode() && p.avatarNode()->body(); }

// Hidden cells are ignored, so only those in view hold up the wait. An empty grid counts as not
// settled yet and uses up the full default time of pump; the result is dropped and the caller
// shows what there is.
void settleGrid(Session& s, const ItemGridPtr& grid) {
  s.pump([&] {
    if (grid->entries().empty()) return false;
    for (const auto& c : grid->cells()) {
      if (c->frame->isVisible() && !c->loaded) return false;
    }
    return true;
  });
}

}  // namespace

std::shared_ptr<Modal> showProfile(Session& s, const std::string& mode) {
  // A player that does not settle is only reported; the screen is still shown.
  if (!arriveLocal(s)) fmt::print("the local player did not settle\n");
  auto& profiles = s.world->require<ProfileModule>(s.platform.systemAccess());
  ProfileConfig config{.uikit = &s.systemUI()};
  // Replaces the whole configuration, so the UI instance has to be given again.
  if (mode == "profile-other") config = {.isLocal = false, .userID = kNovaId, .username = "nova", .uikit = &s.systemUI()};
  auto profile = profiles.create(config);
  auto modal = s.showModal(profile);
  // Waits for the avatar, the username and a last sign that depends on whose profile it is: the
  // edit button being enabled on the local one, the friend button no longer reading "..." on
  // another's.
  s.pump([&] { return avatarShown(*profile) && !profile->infoNode()->username->Text().empty() &&
                      (profile->isLocal() ? !profile->editButton->disabled()
                                          : profile->friendButton->Text() != "..."); });
  if (mode == "profile-edit face" || mode == "profile-edit outfit") {
    profile->toggleEditOptions();
    if (mode == "profile-edit face") {
      profile->openFaceEditor();
    } else {
      profile->openOutfitEditor();
      // The grid belongs to the outfit panel, so the active panel is cast to reach it; with
      // another panel there is nothing to wait for.
      auto editor = std::dynamic_pointer_cast<ProfileOutfitEditor>(profile->activePanel());
      if (editor) settleGrid(s, editor->grid);
    }
  }
  s.run(0.5);
  return modal;
}

std::shared_ptr<Modal> showAvatarEditor(Session& s, const std::string& screen) {
  if (!arriveLocal(s)) fmt::print("the local player did not settle\n");
  auto& editors = s.world->require<AvatarEditorModule>(s.platform.systemAccess());
  auto menu = editors.create({.bio = "Sandbox builder.", .discord = "sandbox", .uikit = &s.systemUI()});
  auto modal = s.showModal(menu);
  // Lets the menu's modal run for a moment before a second screen is pushed on it.
  s.run(0.2);
  if (screen == "face") {
    auto face = menu->editor()->createFaceMenu();
    menu->push(face);
    // The face screen is ready once its avatar has a head.
    s.pump([&] { return face->head && face->head->head(); });
  } else if (screen == "outfit") {
    auto outfit = menu->editor()->createOutfitMenu();
    menu->push(outfit);
    settleGrid(s, outfit->grid);
  } else if (screen == "bio") {
    // The info form is pushed without a wait of its own; the steps below are enough for it. An
    // empty or unknown name leaves the menu as it is.
    menu->push(menu->editor()->createEditInfoMenu());
  }
  s.run(0.5);
  return modal;
}

std::shared_ptr<Modal> showCopyMarket(Session& s) {
  auto market = s.world->require<ItemCopyMarketModule>(s.platform.systemAccess()).create(&s.systemUI());
  market->onPaginationChange = [](int page, int nbPages) { fmt::print("market page {} of {}\n", page, nbPages); };
  auto content = s.world->require<ModalModule>().createContent();
  content->title = "Market";
  content->icon = "💰";
  content->node = market->node();
  std::weak_ptr<ItemCopyMarket> weak = market;
  // Caps the size: an offer of 900 x 576 gives 460 x 330, one of 400 x 300 is taken whole. The
  // weak pointer keeps this function from owning the market; once that is gone there is no ideal
  // size.
  content->idealReducedContentSize = [weak](UINode& node, double w, double h) -> std::optional<Vec2> {
    if (!weak.lock()) return std::nullopt;
    const Vec2 size(std::min(w, 460.0), std::min(h, 330.0));
    node.setSize(size);
    return size;
  };
  auto modal = s.showModal(content);
  market->setItem("nova", "lantern", kLanternId);
  // Ready when there are listings, each block in use has its shape, and the main block has one
  // too. Empty blocks are skipped, as they have no shape to wait for.
  s.pump([&] {
    if (market->listings().empty()) return false;
    for (const auto& b : market->blocks()) {
      if (!b->empty && !b->cachedShape) return false;
    }
    return market->primaryBlock->cachedShape != nullptr;
  });
  s.run(0.3);
  return modal;
}

}  // namespace oblar::content_sandbox
