// TEMPORARY stand-in until the avatar views land; replaced on merge.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ui/uikit.hpp"

namespace oblar {
class World;
class UIAvatar {
 public:
  static constexpr std::string_view kName = "ui_avatar";
  explicit UIAvatar(World&) {}
  UINodePtr getHead(const std::string& usernameOrId, std::optional<double> size, UIKitInstance* ui) {
    auto n = ui->createFrame();
    n->setSize(size.value_or(30));
    requested.push_back(usernameOrId);
    return n;
  }
  void preloadHeads(const std::vector<std::string>& usernames) {
    preloaded.insert(preloaded.end(), usernames.begin(), usernames.end());
  }
  std::vector<std::string> requested, preloaded;
};
}  // namespace oblar
