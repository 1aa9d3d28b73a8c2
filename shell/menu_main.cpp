// The main-menu content: a grid of buttons (Home, Friends, Worlds, Gallery, Inventory, My
// Items, My Worlds, Code, Server Link), Settings in the bottom-right bar, Help! and, on
// computers that quit, Exit in the bottom-left bar.
#include <algorithm>

#include "platform/device_bridge.hpp"
#include "platform/world.hpp"
#include "platform/world_services.hpp"
#include "shell/menu.hpp"
#include "shell/settings.hpp"
#include "shell/shell_links.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace menu {

// The gap is added before every button but the first: widths 50 and 70 with p = 6 give 126. No
// rows, or only empty ones, give 0.
double maxRowWidth(const GridSizes& rows, double p) {
  double widest = 0;
  for (const auto& row : rows) {
    double w = 0;
    for (std::size_t i = 0; i < row.size(); ++i) w += row[i].x + (i ? p : 0);
    widest = std::max(widest, w);
  }
  return widest;
}

// Works in two passes: the first finds each row's height and button width and the total height,
// the second places the rows from the last one up. With width 126 and p = 6, a row of two buttons
// 30 high above a single one 40 high gives button widths 60 and 126 and a height of 76; the lower
// row lies at y = 0, the upper at y = 46, its second button at x = 66.
GridLayout layoutGrid(const GridSizes& rows, double width, double p) {
  GridLayout out;
  std::vector<double> heights;
  for (const auto& row : rows) {
    double h = 0;
    for (const auto& b : row) h = std::max(h, b.y);
    heights.push_back(h);
    out.size.y += h + (heights.size() > 1 ? p : 0);
    const auto n = static_cast<double>(row.size());
    // An empty row would divide by zero, so its button width is set to 0.
    out.buttonWidth.push_back(row.empty() ? 0 : (width - p * (n - 1)) / n);
  }
  out.size.x = width;
  out.positions.resize(rows.size());
  double y = 0;
  for (std::size_t r = rows.size(); r-- > 0;) {
    double x = 0;
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      out.positions[r].push_back(Vec2(x, y));
      x += out.buttonWidth[r] + p;
    }
    y += heights[r] + p;
  }
  return out;
}

}  // namespace menu

// The order here is the order on screen, and apply looks up the layout by the same row and column
// numbers. The nine buttons must exist before the callers run, as they use them without a null
// check.
std::vector<std::vector<std::shared_ptr<ButtonNode>>> OblarMenuContent::rows() const {
  return {{home, friends}, {worlds}, {gallery, inventory}, {myItems, myWorlds}, {code, serverLink}};
}

// Clears each fixed width before measuring, or the width set by the last apply would be read back
// as the natural one. The buttons are left without a width, so apply has to follow.
menu::GridSizes OblarMenuContent::naturalSizes() const {
  menu::GridSizes sizes;
  for (const auto& row : rows()) {
    sizes.emplace_back();
    for (const auto& b : row) {
      b->setWidth(std::nullopt);
      sizes.back().push_back(b->size());
    }
  }
  return sizes;
}

void OblarMenuContent::apply(const menu::GridLayout& layout) {
  const auto buttons = rows();
  for (std::size_t r = 0; r < buttons.size(); ++r) {
    for (std::size_t i = 0; i < buttons[r].size(); ++i) {
      buttons[r][i]->setWidth(layout.buttonWidth[r]);
      buttons[r][i]->setPos(layout.positions[r][i]);
    }
  }
}

// Measuring also moves the buttons. The grid takes no more than its widest row needs but may be
// squeezed below it: with a widest row of 126, an offer of 500 gives 126 and an offer of 100 gives
// 100.
Vec2 OblarMenuContent::idealSize(double offeredWidth) {
  if (!grid || grid->isRemoved()) return {};
  const auto sizes = naturalSizes();
  const auto layout = menu::layoutGrid(sizes, std::min(offeredWidth, menu::maxRowWidth(sizes, p)), p);
  apply(layout);
  return layout.size;
}

// Unlike idealSize, this fills the width the grid really has: 300 stays 300, while 80 is raised to
// a widest row of 126.
void OblarMenuContent::layoutGrid() {
  if (!grid || grid->isRemoved()) return;
  const auto sizes = naturalSizes();
  apply(menu::layoutGrid(sizes, std::max(grid->Width(), menu::maxRowWidth(sizes, p)), p));
}

// The content must be owned by a shared_ptr before the build methods run, since they call
// shared_from_this. The grid has to exist by then too, as the buttons are parented to it.
std::shared_ptr<OblarMenuContent> MenuModule::getOblarMenuModalContent() {
  auto c = std::make_shared<OblarMenuContent>();
  c->closeButton = true;
  c->title = "Oblar";
  c->icon = "⎔";
  c->p = world_.require<UITheme>().current->padding;
  c->grid = ui_.createFrame();
  c->node = c->grid;
  buildMenuButtons(*c);
  buildMenuBars(*c);
  // The content owns these handlers, so a shared pointer in them would form a cycle and keep it
  // from being freed.
  std::weak_ptr<OblarMenuContent> weak = c;
  c->idealReducedContentSize = [weak](UINode&, double width, double) -> std::optional<Vec2> {
    auto content = weak.lock();
    return content ? std::optional<Vec2>(content->idealSize(width)) : std::nullopt;
  };
  c->didBecomeActive = [weak](ModalContent&) {
    if (auto content = weak.lock()) content->layoutGrid();
  };
  // The grid is this button's parent, so the handler serves to lay out all rows again when the
  // grid changes size.
  c->myWorlds->parentDidResize = [weak](UINode&) {
    if (auto content = weak.lock()) content->layoutGrid();
  };
  return c;
}

void MenuModule::buildMenuButtons(OblarMenuContent& c) {
  const auto theme = world_.require<UITheme>().current;
  auto& services = world_.require<WorldServices>();
  const auto& facts = services.serverFacts();
  auto& links = world_.require<ShellLinks>();
  std::weak_ptr<OblarMenuContent> weak =
      std::static_pointer_cast<OblarMenuContent>(c.shared_from_this());
  const bool edit = facts.localUserIsAuthor && facts.developmentMode;

  c.home = ui_.createButton("🏠 Home");
  c.home->setOnRelease([this] { world_.require<WorldServices>().goHome(access_); });
  c.friends = ui_.createButton("💛 Friends");
  c.friends->setOnRelease([this] { showModal(ModalKeys::FRIENDS); });
  c.worlds = ui_.createButton("🌎 Worlds", ButtonConfig{.textSize = "big"});
  c.worlds->setColor(theme->colorExplore);
  // The link is read at the press, not at build time; when it is unset, null goes to pushLinked,
  // which shows the coming-soon alert.
  c.worlds->setOnRelease([this, weak, &links] {
    auto content = weak.lock();
    if (content) pushLinked(*content, links.worlds ? links.worlds(ui_) : nullptr);
  });
  c.gallery = ui_.createButton("🏗️ Gallery");
  c.gallery->setOnRelease([this, weak, &links] {
    auto content = weak.lock();
    if (content) pushLinked(*content, links.gallery ? links.gallery(ui_) : nullptr);
  });
  c.inventory = ui_.createButton("🎒 Inventory");
  c.inventory->setOnRelease([this] { comingSoon(); });
  c.myItems = ui_.createButton("⚔️ My Items");
  c.myItems->setOnRelease([this, weak] {
    if (auto content = weak.lock()) pushCreations(*content, 0);
  });
  c.myWorlds = ui_.createButton("🌎 My Worlds");
  c.myWorlds->setOnRelease([this, weak] {
    if (auto content = weak.lock()) pushCreations(*content, 2);
  });
  c.code = ui_.createButton(edit ? "🤓 Edit Code" : "🤓 Read Code");
  c.code->setOnRelease([this, edit] {
    auto& s = world_.require<WorldServices>();
    edit ? s.editCode(access_) : s.readCode(access_);
    closeModal();
  });
  c.serverLink = ui_.createButton("📑 Server Link");
  c.serverLink->setOnRelease([this, weak] {
    if (auto content = weak.lock()) copyServerLink(content);
  });
  if (facts.serverLink == links.hubWebLink()) c.serverLink->disable();
  for (const auto& row : c.rows()) {
    for (const auto& b : row) b->setParent(c.grid);
  }
}

void MenuModule::buildMenuBars(OblarMenuContent& c) {
  const auto theme = world_.require<UITheme>().current;
  std::weak_ptr<OblarMenuContent> weak =
      std::static_pointer_cast<OblarMenuContent>(c.shared_from_this());
  c.settings = ui_.createButton("⚙️ Settings");
  c.settings->setOnRelease([this, weak] {
    auto content = weak.lock();
    if (!content) return;
    content->push(world_.require<SettingsModule>(access_).createModalContent(
        SettingsConfig{.clearCache = true, .logout = true, .uikit = &ui_}));
  });
  c.setBottomRight({c.settings});
  c.help = ui_.createButton("👾 Help!", ButtonConfig{.textSize = "small"});
  c.help->setOnRelease([this] {
    world_.platform().deviceBridge().openLink(world_.require<ShellLinks>().communityChatLink);
  });
  const std::string os = world_.platform().deviceBridge().facts().operatingSystem;
  if (os == "Windows" || os == "macOS") {
    c.exit = ui_.createButton("Exit Oblar", ButtonConfig{.textSize = "small"});
    c.exit->setColor(theme->colorNegative);
    c.exit->setOnRelease([this] { world_.require<WorldServices>().quit(access_); });
    c.setBottomLeft({c.exit, c.help});
  } else {
    c.setBottomLeft({c.help});
  }
}

// A press that arrives when this content is no longer the active one is ignored, so nothing is
// pushed or announced.
void MenuModule::pushLinked(OblarMenuContent& c, const ModalContentPtr& next) {
  if (!c.getModalIfContentIsActive()) return;
  if (!next) return comingSoon();
  c.push(next);
}

// The tab is counted from 0; a number past the end leaves the content's own choice of tab in
// place.
void MenuModule::pushCreations(OblarMenuContent& c, std::size_t tab) {
  if (!c.getModalIfContentIsActive()) return;
  auto& links = world_.require<ShellLinks>();
  auto creations = links.creations ? links.creations(ui_) : nullptr;
  if (!creations) return comingSoon();
  if (tab < creations->tabs.size()) {
    auto& t = creations->tabs[tab];
    t.selected = true;
    // The tab's action is called directly, before the push. It is copied first, so it stays valid
    // even if it changes the tab list.
    if (auto action = t.action; action && creations->node) action(*creations->node);
  }
  c.push(creations);
}

void MenuModule::copyServerLink(const std::shared_ptr<OblarMenuContent>& c) {
  world_.platform().deviceBridge().copyToClipboard(world_.require<WorldServices>().serverFacts().serverLink);
  c->serverLink->setText("📋 Copied!");
  // A second press restarts the wait: pressed at 0 and again at 1 second, the text changes at 2.5
  // rather than 1.5 seconds.
  c->serverLinkTimer.cancel();
  std::weak_ptr<ButtonNode> button = c->serverLink;
  c->serverLinkTimer = world_.timers().after(kServerLinkDelay, [button] {
    auto b = button.lock();
    if (b && !b->isRemoved()) b->setText("📋 Server Link");
  });
}

}  // namespace oblar
