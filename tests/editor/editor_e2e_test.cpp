// The item editor end to end, against the local web service in-process through the real
// clients and the app's launcher: a new user's new item made on the Creations screen, opened
// with "✏️ Edit", edited through `controls`, pictured and saved, then "🏠 Home"; the grid shows
// the saved shape, the service holds the edit and its thumbnail, and the editor opened again
// shows the edit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/launcher.hpp"
#include "bundle/bundle.hpp"
#include "content/creations.hpp"
#include "core/system_api.hpp"
#include "editor/item_editor.hpp"
#include "platform/accounts.hpp"
#include "platform/http_item_source.hpp"
#include "platform/input.hpp"
#include "platform/screen.hpp"
#include "platform/voxel_file.hpp"
#include "platform/world.hpp"
#include "shell/menu.hpp"
#include "tests/support/clients_fixture.hpp"
#include "ui/modal.hpp"
#include "ui/uikit.hpp"

namespace oblar::devserver::testing {
namespace {

class EditorEndToEnd : public ClientsFixture {
 protected:
  void SetUp() override {
    ClientsFixture::SetUp();
    serveItems();
    account_ = join("eve");
    f_.platform.accounts().storeCredentials(f_.access(), {account_.id, account_.token, account_.username});
    f_.platform.accounts().setAuthenticated(f_.access(), true);
    launcher_ = std::make_unique<app::Launcher>(f_.platform, true);
  }
  void TearDown() override {
    launcher_.reset();
    ClientsFixture::TearDown();
  }

  World& world() { return *launcher_->world(); }
  // Frames of the launcher's world, its launch requests served after each.
  bool run(const std::function<bool()>& done) {
    return oblar::testing::pumpUntil(*http_, [&] {
      world().step(1.0 / 60);
      launcher_->serveRequests();
    }, done);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world().step(1.0 / 60);
  }

  // A tap through the world's input (and so through `controls`) at a point on the screen.
  void tapAt(const Vec2& point) {
    const auto& s = world().screen();
    const Vec2 at(point.x / s.width(), point.y / s.height());
    world().input().pointerDown(pointer_index::MouseLeft, at);
    world().step(1.0 / 60);
    world().input().pointerUp(pointer_index::MouseLeft, at);
    world().step(1.0 / 60);
  }
  void tap(const UINode& node) {
    Vec2 at(node.Width() / 2, node.Height() / 2);
    for (const UINode* n = &node; n; n = n->parent().get()) at = at + Vec2(n->pos().x, n->pos().y);
    tapAt(at);
  }

  ItemEditor* editor() { return launcher_->kind() == app::WorldKind::ItemEditor ? world().loaded<ItemEditor>() : nullptr; }
  std::size_t blocks() {
    std::size_t n = 0;
    for (const auto& s : editor()->editableShapes) n += s->blockCount();
    return n;
  }
  // The stored file of the item, read back through the service.
  std::optional<VoxelItemData> stored(const std::string& name) {
    auto a = get("/item-files/" + account_.username + "/" + name);
    if (a.status != 200) return std::nullopt;
    return readVoxelFile(reinterpret_cast<const std::uint8_t*>(a.body.data()), a.body.size()).item;
  }
  static std::size_t blockCount(const VoxelItemData& item) {
    std::size_t n = 0;
    for (const auto& s : item.shapes) n += s.blockCount();
    return n;
  }

  // The content on top of the menu's open modal, null when none is open.
  ModalContentPtr top() {
    auto* menu = world().loaded<MenuModule>();
    if (!menu || !menu->activeModal() || menu->activeModal()->contentStack().empty()) return nullptr;
    return menu->activeModal()->contentStack().back();
  }
  static std::shared_ptr<ButtonNode> findButton(const UINodePtr& node, const std::string& label) {
    if (!node) return nullptr;
    if (auto b = std::dynamic_pointer_cast<ButtonNode>(node); b && b->Text() == label) return b;
    for (const auto& c : node->children()) {
      if (auto b = findButton(c, label)) return b;
    }
    return nullptr;
  }
  // The menu opened with its top-bar button.
  void openMenu() {
    auto* menu = world().loaded<MenuModule>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(run([&] { return menu->topBar().bar && menu->topBar().bar->isVisible(); })) << "no top bar";
    frames(30);
    tap(*menu->topBar().oblarBtn);
    ASSERT_TRUE(top());
    frames(30);
  }
  // The Creations screen through the menu's "⚔️ My Items".
  std::shared_ptr<CreationsScreen> openCreations() {
    openMenu();
    auto main = std::static_pointer_cast<OblarMenuContent>(top());
    if (!main) return nullptr;
    tap(*main->myItems);
    frames(30);
    auto content = top();
    EXPECT_TRUE(content && content->title == creations::kTitle);
    return content && content->title == creations::kTitle ? std::static_pointer_cast<CreationsScreen>(content) : nullptr;
  }
  // Goes home through the menu's "🏠 Home" (opening the menu stores pending changes first).
  void goHome() {
    openMenu();
    auto content = std::static_pointer_cast<OblarMenuContent>(top());
    ASSERT_TRUE(content);
    tap(*content->home);
    ASSERT_TRUE(run([&] { return launcher_->kind() == app::WorldKind::Hub; }));
  }
  // Taps "✏️ Edit" of the details on top and waits for the editor to load the item.
  void editFromDetails() {
    std::shared_ptr<ButtonNode> button;
    // The details' buttons stand in the modal's bars, outside the content's node.
    ASSERT_TRUE(run([&] {
      auto* menu = world().loaded<MenuModule>();
      button = menu && menu->activeModal() ? findButton(menu->activeModal()->node(), creations::kEdit) : nullptr;
      return button != nullptr;
    })) << "no " << creations::kEdit;
    frames(30);
    tap(*button);
    ASSERT_TRUE(run([&] { return editor() && editor()->itemLoaded; })) << "the editor did not load";
  }

  Account account_;
  std::unique_ptr<app::Launcher> launcher_;
};

TEST_F(EditorEndToEnd, AnEditIsSavedWithItsThumbnailAndComesBack) {
  launcher_->start(app::WorldKind::Hub);
  // Creations: a new item, then its details' "✏️ Edit".
  auto screen = openCreations();
  ASSERT_TRUE(screen);
  tap(*screen->newButton());
  frames(30);
  ASSERT_TRUE(top() && top()->icon == creations::kFormIcon);
  auto form = std::static_pointer_cast<CreationForm>(top());
  tap(*form->input());
  for (char c : std::string("chair")) {
    world().input().key(std::string(1, c), 0, 0, true);
    world().input().key(std::string(1, c), 0, 0, false);
  }
  frames(2);
  EXPECT_EQ(form->input()->Text(), "chair");
  tap(*form->createButton());
  editFromDetails();
  ASSERT_TRUE(stored("chair"));
  const std::size_t before = blockCount(*stored("chair"));
  EXPECT_EQ(world().require<WorldServices>().launchEnvironment().itemFullName, "eve.chair");

  // Blocks added by taps on the item through the real controls.
  const std::size_t opened = blocks();
  EXPECT_EQ(opened, before);
  for (int i = 0; i < 3; ++i) tapAt({world().screen().width() / 2, world().screen().height() / 2});
  EXPECT_EQ(blocks(), opened + 3);
  EXPECT_TRUE(editor()->changesSinceLastSave);

  tap(*editor()->screenshotBtn);
  ASSERT_TRUE(run([&] { return get("/item-files/eve/chair/thumbnail").status == 200; })) << "no thumbnail";
  const std::string thumbnail = get("/item-files/eve/chair/thumbnail").body;
  EXPECT_EQ(thumbnail.substr(1, 3), "PNG");
  tap(*editor()->saveBtn);
  ASSERT_TRUE(run([&] {
    auto item = stored("chair");
    return item && blockCount(*item) == before + 3;
  }));
  EXPECT_EQ(editor()->saveLabel->Text(), "✅");

  // Home, then the grid shows the saved shape.
  goHome();
  screen = openCreations();
  ASSERT_TRUE(screen);
  GridCellPtr shown;
  ASSERT_TRUE(run([&] {
    for (const auto& cell : screen->grid()->cells()) {
      if (cell->loaded && cell->item && cell->name == "chair") shown = cell;
    }
    return shown && shown->item->shape() && shown->item->shape()->blockCount() == before + 3;
  })) << "the grid does not show the edit";

  // Reopened from the grid, the editor shows the edit.
  screen->openCell(shown);
  editFromDetails();
  EXPECT_EQ(blocks(), opened + 3);
  // An edit left unsaved is stored when the menu opens on the way home.
  tapAt({world().screen().width() / 2, world().screen().height() / 2});
  ASSERT_EQ(blocks(), opened + 4);
  goHome();
  ASSERT_TRUE(run([&] {
    auto item = stored("chair");
    return item && blockCount(*item) == before + 4;
  }));
}

}  // namespace
}  // namespace oblar::devserver::testing
