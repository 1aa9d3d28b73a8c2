// The details of an own creation, with its actions: edit, duplicate and export an item; edit
// a world or its code.
#include <exception>

#include "content/creations.hpp"
#include "content/item_details.hpp"
#include "content/menu_alert.hpp"
#include "content/world_details.hpp"
#include "platform/item_store.hpp"
#include "platform/platform.hpp"
#include "platform/world.hpp"
#include "platform/world_services.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

using creations::What;

namespace {

// The content takes whatever size its modal offers.
std::optional<Vec2> offered(UINode&, double width, double height) { return Vec2(width, height); }

}  // namespace

// Pushes details for an "item" or "world" cell. A null cell, or one of another type, pushes
// nothing.
void CreationsScreen::openCell(const GridCellPtr& cell) {
  if (!cell) return;
  ModalContentPtr content;
  if (cell->type == "item") {
    content = itemContent(cell, cell->category, true);
  } else if (cell->type == "world") {
    content = worldContent(cell, true);
  }
  if (content) push(content);
}

// Wraps an item details view in a plain content that carries the buttons. The category serves only
// the editor launch; exportButton is true for a cell opened from the grid and false for an item
// just created.
ModalContentPtr CreationsScreen::itemContent(const GridCellPtr& cell, std::optional<std::string> category,
                                             bool exportButton) {
  auto details = world_.require<ItemDetailsModule>().create(
      {.mode = DetailsMode::Create, .uikit = &ui(), .alert = menuAlert(world_, access_)});
  auto content = world_.require<ModalModule>().createContent();
  content->title = creations::kItemTitle;
  content->icon = creations::kItemIcon;
  content->node = details->node();
  content->idealReducedContentSize = offered;
  details->loadCell(cell);

  std::weak_ptr<CreationsScreen> weak = self();
  // The buttons belong to this content, so a strong capture in their handlers would make the
  // content keep itself alive.
  std::weak_ptr<ModalContent> weakContent = content;
  const std::string fullName = cell->itemFullName.value_or("");
  auto duplicate = ui().createButton(creations::kDuplicate);
  duplicate->setOnRelease([weak, weakContent, fullName] {
    auto s = weak.lock();
    auto c = weakContent.lock();
    if (!s || !c) return;
    try {
      // Pushed from the details content, not from the screen, so the form opens on top of the
      // details it duplicates.
      c->push(s->createNewContent(What::Item, fullName));
    } catch (const std::exception& e) {
      s->world_.console().print(std::string("❌ ") + e.what());
    }
  });
  ModalContent::Elements left{duplicate};
  if (exportButton) {
    auto exportBtn = ui().createButton(creations::kExport);
    // Copies repo and name instead of holding the cell, then fills a small cell from them, since
    // exportItem reads just those two fields.
    exportBtn->setOnRelease([weak, repo = cell->repo, name = cell->name] {
      auto s = weak.lock();
      if (!s) return;
      GridCell c;
      c.repo = repo;
      c.name = name;
      s->exportItem(c);
    });
    left.push_back(exportBtn);
  }
  content->setBottomLeft(left);

  auto edit = ui().createButton(creations::kEdit, ButtonConfig{.textSize = "big"});
  edit->setColor(theme_->colorCreate);
  edit->setOnRelease([weak, fullName, category] {
    if (auto s = weak.lock()) s->launchEditor(fullName, category);
  });
  content->setBottomRight({edit});
  return content;
}

// Here the details object is itself the content, unlike an item's. The cell must not be null; its
// item field may be filled for a moment and is then cleared again.
ModalContentPtr CreationsScreen::worldContent(const GridCellPtr& cell, bool followTitle) {
  WorldDetailsConfig config;
  config.title = cell->title.value_or("");
  config.mode = DetailsMode::Create;
  config.uikit = &ui();
  config.alert = menuAlert(world_, access_);
  auto details = world_.require<WorldDetailsModule>().create(config);
  std::weak_ptr<CreationsScreen> weak = self();
  std::weak_ptr<WorldDetails> weakDetails = details;
  if (followTitle) {
    details->onContentUpdate = [weak, weakDetails](const WorldRecord& world) {
      // The list is marked even if the details are gone, because the grid's copy of the world is
      // out of date either way; only the title update needs the live view.
      if (auto s = weak.lock()) s->gridNeedRefresh = true;
      auto d = weakDetails.lock();
      if (!d) return;
      d->title = world.title;
      d->refreshModal();
    };
  }
  details->idealReducedContentSize = offered;
  // A cell made after a creation shows the world icon.
  std::shared_ptr<ShapeNode> icon;
  // A world cell made by the form has neither item nor thumbnail, so it borrows a hidden icon
  // shape while it loads. If the bundle yields no shape, icon stays null and the cell loads
  // without one.
  if (!cell->item && !cell->thumbnail) {
    if (auto shape = world_.platform().appBundle().loadShape(creations::kWorldIcon)) {
      icon = ui().createShape(shape, ShapeNodeConfig{.spherized = true});
      icon->hide();
      cell->item = icon;
    }
  }
  details->loadCell(cell);
  // Undoes the loan right after loadCell: the cell drops the shape and the node is removed. A cell
  // that brought its own item is left alone, because icon is then null.
  if (icon) {
    cell->item.reset();
    icon->remove();
  }

  const std::string id = cell->id.value_or("");
  auto edit = ui().createButton(creations::kEdit, ButtonConfig{.textSize = "big"});
  edit->setColor(theme_->colorCreate);
  edit->setOnRelease([weak, id] {
    auto s = weak.lock();
    if (!s) return;
    try {
      s->world_.require<WorldServices>().editWorld(s->access_, id);
    } catch (const std::exception& e) {
      s->world_.console().print(std::string("❌ ") + e.what());
    }
  });
  auto code = ui().createButton(creations::kCode);
  code->setOnRelease([weak, id] {
    auto s = weak.lock();
    if (!s) return;
    try {
      s->world_.require<WorldServices>().editWorldCode(s->access_, id);
    } catch (const std::exception& e) {
      s->world_.console().print(std::string("❌ ") + e.what());
    }
  });
  details->setBottomRight({code, edit});
  return details;
}

}  // namespace oblar
