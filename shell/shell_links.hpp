// What the shell reaches above itself: the content screens of the profile, the gallery, the
// worlds browser and the creations, which the launcher fills in (tests put doubles), and the
// web addresses the shell opens or compares with.
//
// An empty factory means the screen is not there yet: its entries answer "Coming soon!".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/modal.hpp"

namespace oblar {

class World;

class ShellLinks {
 public:
  static constexpr std::string_view kName = "shell_links";
  // Builds a content on the UI instance given.
  using ContentFactory = std::function<ModalContentPtr(UIKitInstance& ui)>;

  explicit ShellLinks(World&) {}
  ShellLinks(const ShellLinks&) = delete;
  ShellLinks& operator=(const ShellLinks&) = delete;

  // The local user's profile ("Profile").
  ContentFactory profile;
  // The item gallery ("Gallery").
  ContentFactory gallery;
  // The published worlds ("Worlds").
  ContentFactory worlds;
  // The user's creations, whose tabs are items, wearables and worlds in this order.
  ContentFactory creations;

  // The community chat invitation, opened outside the app.
  std::string communityChatLink = "https://oblar.app/community";
  // The web app; a world's web link is this with the query key worldID.
  std::string webAppAddress = "https://app.oblar.app";
  // The maker's site, named in the bottom bar's notice.
  std::string makerSite = "oblar.app";

  // The public profile pages of the social links: TikTok adds "/@" and the handle, X and
  // GitHub "/" and the handle.
  std::string tiktokAddress = "https://www.tiktok.com";
  std::string xAddress = "https://x.com";
  std::string githubAddress = "https://github.com";

  // The hub world's own web link.
  std::string hubWebLink() const { return webAppAddress + "/?worldID=oblar"; }
};

}  // namespace oblar
