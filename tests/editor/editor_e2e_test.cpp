// The item editor end to end, against the local web service in-process through the real
// clients and the app's launcher: a new user's new item opened in the editor, edited through
// `controls`, pictured and saved, then the hub again; the service holds the edit and its
// thumbnail, and the editor opened again shows the edit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/launcher.hpp"
#include "bundle/bundle.hpp"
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
    bundle::addBuiltInItems(f_.platform.appBundle());
    f_.platform.setItemSource(std::make_shared<HttpItemSource>(f_.platform, nullptr));
    account_ = join("eve");
    f_.platform.accounts().storeCredentials(f_.access(), {account_.id, account_.token, account_.username});
    f_.platform.accounts().setAuthenticated(f_.access(), true);
    launcher_ = std::make_unique<app::Launcher>(f_.platform, true);
  }
  void TearDown() override {
    launcher_.reset();
    f_.platform.setItemSource(nullptr);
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

  // Opens the editor on the item through the launcher, as "✏️ Edit" asks for it.
  void edit(const std::string& fullName) {
    f_.platform.launchService().request(EditItemRequest{fullName, ""});
    ASSERT_TRUE(run([&] { return editor() && editor()->itemLoaded; })) << "the editor did not load " << fullName;
  }

  // Goes home through the menu's "🏠 Home", which opens the menu first.
  void goHome() {
    auto* menu = world().loaded<MenuModule>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(run([&] { return menu->topBar().bar && menu->topBar().bar->isVisible(); })) << "no top bar";
    frames(30);
    tap(*menu->topBar().oblarBtn);
    ASSERT_TRUE(menu->activeModal());
    auto content = std::static_pointer_cast<OblarMenuContent>(menu->activeModal()->contentStack().back());
    ASSERT_TRUE(content);
    frames(30);
    tap(*content->home);
    ASSERT_TRUE(run([&] { return launcher_->kind() == app::WorldKind::Hub; }));
  }

  Account account_;
  std::unique_ptr<app::Launcher> launcher_;
};

TEST_F(EditorEndToEnd, AnEditIsSavedWithItsThumbnailAndComesBack) {
  launcher_->start(app::WorldKind::Hub);
  auto [err, record] = ask<ErrCallback<ItemRecord>>(
      [&](auto cb) { sys_->createItem(ItemDraftFields{.name = "chair"}, cb); });
  ASSERT_FALSE(err) << err->message;
  ASSERT_TRUE(stored("chair"));
  const std::size_t before = blockCount(*stored("chair"));

  edit("eve.chair");
  // Blocks added by taps on the item through the real controls.
  const std::size_t opened = blocks();
  for (int i = 0; i < 3; ++i) tapAt({world().screen().width() / 2, world().screen().height() / 2});
  EXPECT_EQ(blocks(), opened + 3);
  EXPECT_TRUE(editor()->changesSinceLastSave);

  tap(*editor()->screenshotBtn);
  ASSERT_TRUE(run([&] { return get("/item-files/eve/chair/thumbnail").status == 200; })) << "no thumbnail";
  tap(*editor()->saveBtn);
  ASSERT_TRUE(run([&] {
    auto item = stored("chair");
    return item && blockCount(*item) == before + 3;
  }));
  EXPECT_EQ(editor()->saveLabel->Text(), "✅");

  goHome();
  edit("eve.chair");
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
