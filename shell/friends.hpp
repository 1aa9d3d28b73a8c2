// The friends window: the user's friends, the requests sent and received, and a user search
// to send new requests. Each row shows a head, the username and the buttons of its list.
//
// Nothing is shown while a list loads or when it fails; a close cancels every pending request
// and the search delay, so no answer reaches a closed window.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api_records.hpp"
#include "platform/http.hpp"
#include "platform/timers.hpp"
#include "ui/modal.hpp"
#include "ui/pages.hpp"

namespace oblar {

class SystemApi;
class SystemAccess;
class World;

namespace friends {

enum class List { Friends = 0, Sent = 1, Received = 2, Search = 3 };

// The rows that fit a height h with rows of height c and gaps of p.
int rowsFitting(double h, double c, double p);

struct State;

}  // namespace friends

// The window `create` gives: a modal with one content, and the parts a caller may look at.
class FriendsModal : public Modal {
 public:
  FriendsModal(Key key, World& world, UIKitInstance& ui);
  ~FriendsModal() override;

  friends::List displayedList() const;
  const std::vector<UserRecord>& responses() const;
  // The rows a page held at the last draw.
  int rowsPerPage() const;
  // The rows on display, top first.
  std::vector<UINodePtr> rows() const;
  std::shared_ptr<ButtonNode> friendsButton() const;
  std::shared_ptr<ButtonNode> sentButton() const;
  std::shared_ptr<ButtonNode> receivedButton() const;
  // Null unless the Friends tab is on display.
  std::shared_ptr<ButtonNode> addFriendButton() const;
  std::shared_ptr<TextInputNode> searchInput() const;
  std::shared_ptr<PagesNode> pager() const;

 private:
  friend class FriendsModule;
  std::shared_ptr<friends::State> state_;
};

class FriendsModule {
 public:
  static constexpr std::string_view kName = "friends";
  static constexpr double kSearchDelay = 0.3;
  static constexpr double kMaxSide = 500;

  FriendsModule(World& world, const SystemAccess& access);

  std::shared_ptr<FriendsModal> create(Modal::SizeCallback maxWidth, Modal::SizeCallback maxHeight,
                                       Modal::PositionCallback position, UIKitInstance* uikit = nullptr);

 private:
  World& world_;
  SystemApi& api_;
};

}  // namespace oblar
