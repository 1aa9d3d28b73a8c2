// A world opened from the Worlds browser: its details with "Servers" and "Launch".
#include <exception>

#include "content/menu_alert.hpp"
#include "content/profile.hpp"
#include "content/server_list.hpp"
#include "content/world_details.hpp"
#include "content/worlds.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

void WorldsScreen::openWorld(const GridCellPtr& cell) {
  // Cells of another type are ignored, so a tap on them opens nothing.
  if (!cell || cell->type != "world") return;
  WorldDetailsConfig config;
  config.title = cell->title.value_or("");
  config.mode = DetailsMode::Explore;
  config.uikit = &ui();
  // The author button opens the author's profile.
  config.createProfile = authorProfile(world_, access_);
  config.alert = menuAlert(world_, access_);
  auto details = world_.require<WorldDetailsModule>().create(config);
  // The details are filled before they are pushed, so the cell's data is in place when they
  // appear.
  details->loadCell(cell);

  std::weak_ptr<WorldsScreen> weak = self();
  std::weak_ptr<WorldDetails> weakDetails = details;
  // The ID and title are copied for the button callbacks, which then do not depend on the cell. A
  // missing ID becomes an empty string.
  const std::string id = cell->id.value_or("");
  const std::string worldTitle = cell->title.value_or("");
  auto servers = ui().createButton(worlds::kServers, ButtonConfig{.textSize = "big"});
  // The details receive these buttons, so both screens are captured weakly. The list is pushed on
  // the details, not on the browser, and a failure to create or push it is printed.
  servers->setOnRelease([weak, weakDetails, id, worldTitle] {
    auto s = weak.lock();
    auto d = weakDetails.lock();
    if (!s || !d) return;
    try {
      auto list = s->world_.require<ServerListModule>(s->access_).create(
          {.title = worldTitle, .worldID = id, .uikit = &s->ui()});
      d->push(list);
    } catch (const std::exception& e) {
      s->world_.console().print(std::string("❌ ") + e.what());
    }
  });
  auto launchBtn = ui().createButton(worlds::kLaunch, ButtonConfig{.textSize = "big"});
  launchBtn->setColor(theme_->colorPositive);
  launchBtn->setOnRelease([weak, id] {
    if (auto s = weak.lock()) s->launch(id);
  });
  details->setBottomCenter({servers, launchBtn});
  // Accepts the whole space on offer, leaving the division of it to the details' own layout.
  details->idealReducedContentSize = [](UINode&, double width, double height) -> std::optional<Vec2> {
    return Vec2(width, height);
  };
  push(details);
}

}  // namespace oblar
