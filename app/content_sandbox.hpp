// The content sandbox's session: the local web service in-process on a temporary database, the
// real clients signed in as a new user, and a world to show the screens in.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "content/item_details.hpp"
#include "platform/platform.hpp"
#include "platform/world.hpp"
#include "ui/modal.hpp"

namespace oblar {
class CurlHttpClient;
class ItemGrid;
namespace devserver {
class DevServer;
}
}  // namespace oblar

namespace oblar::content_sandbox {

class Session {
 public:
  explicit Session(const std::filesystem::path& dir);
  ~Session();

  // Steps the world (waiting a little between frames, for the service) until done(); false
  // when `seconds` went by first.
  bool pump(const std::function<bool()>& done, double seconds = 10);
  // Steps `seconds` of world time at once.
  void run(double seconds);
  // The username check and sign-up through the privileged client; signs the user in.
  bool signUp(const std::string& username);
  // A modal on the system UI instance, centred, 90 % of the screen at most.
  std::shared_ptr<Modal> showModal(const ModalContentPtr& content);
  UIKitInstance& systemUI();

  Platform platform;
  std::unique_ptr<World> world;
  std::string userId;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<devserver::DevServer> server_;
  CurlHttpClient* http_ = nullptr;
};

void print(const UINode& node, int depth);
// The gallery grid of items, or the recent published worlds, settled. A released cell opens
// its details in `mode`; `grid` receives the grid when given.
std::shared_ptr<Modal> showGrid(Session& session, bool items, DetailsMode mode = DetailsMode::Explore,
                                std::shared_ptr<ItemGrid>* grid = nullptr);
// Makes a released cell of the grid push its item or world details on the grid's content.
void openDetailsOnPress(Session& session, const ModalContentPtr& gridContent, ItemGrid& grid, DetailsMode mode);
// The grid, then the details of one of its cells, released as a user would, settled.
std::shared_ptr<Modal> showDetails(Session& session, bool items, DetailsMode mode);
// "profile", "profile-other", "profile-edit face" or "profile-edit outfit", settled.
std::shared_ptr<Modal> showProfile(Session& session, const std::string& mode);
// The avatar editor's menu, or with "face", "outfit" or "bio" that screen pushed on it.
std::shared_ptr<Modal> showAvatarEditor(Session& session, const std::string& screen);
// The copy market of the seeded lantern.
std::shared_ptr<Modal> showCopyMarket(Session& session);
// The screens, settled: Worlds (featured), Gallery, a seeded world's servers, the user's
// Creations (a few made first) and the New Wearable form.
std::shared_ptr<Modal> showWorlds(Session& session);
std::shared_ptr<Modal> showGallery(Session& session);
std::shared_ptr<Modal> showServers(Session& session);
std::shared_ptr<Modal> showCreations(Session& session, const std::string& username);
std::shared_ptr<Modal> showNewWearable(Session& session, const std::string& username);

}  // namespace oblar::content_sandbox
