#include "platform/item_store.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/accounts.hpp"
#include "platform/asset_loader.hpp"
#include "platform/device_bridge.hpp"
#include "platform/files.hpp"
#include "platform/voxel_shape.hpp"
#include "tests/support/fake_device_host.hpp"
#include "tests/support/fake_item_source.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

VoxelItemData item(std::string name, std::uint8_t blocks = 1) {
  VoxelItemData it;
  VoxelShapeData s;
  s.name = std::move(name);
  s.palette = {RgbaColor(200, 10, 10)};
  s.resize({0, 0, 0}, {blocks, 1, 1});
  for (int x = 0; x < blocks; ++x) s.setBlock(x, 0, 0, 1);
  it.shapes = {s};
  return it;
}

struct ItemStoreTest : ::testing::Test {
  testing::WorldFixture f;
  testing::FakeItemSource& source = testing::installFakeItemSource(f.platform);
  ItemStore& store = f.world.require<ItemStore>();
  // Saves go under the signed-in user's repository.
  bool signedIn = f.platform.accounts().storeCredentials(f.platform.systemAccess(), {"u-maker", "t", "maker"});

  void put(const std::string& ref, const VoxelItemData& data) {
    source.stored.store(ItemReference::require(ref), writeVoxelFile(data));
  }
};

TEST_F(ItemStoreTest, LoadsAnsweredOutOfOrderArriveInAnswerOrderFromTheFrame) {
  put("maker.sword", item("sword", 3));
  put("maker.shield", item("shield", 2));
  std::vector<std::string> got;
  auto record = [&](const char* tag) {
    return [&got, tag](std::optional<VoxelItemData> it) {
      got.push_back(std::string(tag) + ":" + (it ? it->shapes[0].name : "none"));
    };
  };
  store.load("maker.sword", record("1"));
  store.load("maker.shield", record("2"));
  store.load("maker.missing", record("3"));
  ASSERT_EQ(source.pending.size(), 3u);

  source.release("maker.missing");
  source.release("maker.shield");
  EXPECT_TRUE(got.empty());  // answers wait for the frame
  f.world.step(0.016);
  EXPECT_EQ(got, (std::vector<std::string>{"3:none", "2:shield"}));
  source.release("maker.sword");
  f.world.step(0.016);
  EXPECT_EQ(got.back(), "1:sword");
  EXPECT_TRUE(f.lines().empty());  // a missing item is no error
}

TEST_F(ItemStoreTest, ShapeLoadsAnsweredOutOfOrderGiveNewShapes) {
  put("maker.sword", item("sword", 3));
  put("maker.shield", item("shield", 2));
  std::vector<std::shared_ptr<VoxelShape>> got;
  auto record = [&](std::shared_ptr<VoxelShape> s) { got.push_back(std::move(s)); };
  store.loadShape("maker.sword", true, record);
  store.loadShape("maker.shield", false, record);
  store.loadShape("maker.missing", false, record);
  store.loadShape("maker.sword", false, record);
  source.release("maker.shield");
  source.release("maker.missing");
  source.release("maker.sword");
  source.release("maker.sword");
  f.world.step(0.016);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0]->name(), "shield");
  EXPECT_EQ(got[0]->typeName(), "VoxelShape");
  EXPECT_FALSE(got[1]);
  EXPECT_EQ(got[2]->typeName(), "EditableVoxelShape");
  EXPECT_EQ(got[2]->blockCount(), 3u);
  EXPECT_EQ(got[2]->block({2, 0, 0})->color, RgbaColor(200, 10, 10));
  EXPECT_NE(got[2], got[3]);  // every load builds its own
  EXPECT_EQ(got[3]->typeName(), "VoxelShape");
}

TEST_F(ItemStoreTest, AssetsOfAnItemAreItsShapesThenItsPalette) {
  auto data = item("left");
  data.shapes.push_back(item("left child").shapes[0]);
  data.shapes.back().parent = 0;
  data.shapes.push_back(item("right").shapes[0]);
  data.palette = {RgbaColor(1, 2, 3), RgbaColor(4, 5, 6)};
  put("maker.pair", data);
  put("maker.plain", item("plain"));
  auto& loader = f.world.require<AssetLoader>();
  std::vector<std::vector<Asset>> got;
  auto record = [&](std::vector<Asset> a) { got.push_back(std::move(a)); };
  loader.load("maker.pair", AssetKind::Any, true, record);
  loader.load("maker.pair", AssetKind::Palette, false, record);
  loader.load("maker.plain", AssetKind::Any, false, record);
  loader.load("maker.none", AssetKind::Any, false, record);
  for (const char* ref : {"maker.none", "maker.plain", "maker.pair", "maker.pair"}) source.release(ref);
  f.world.step(0.016);

  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(got[0].empty());  // the missing item
  ASSERT_EQ(got[1].size(), 1u);  // no item palette: shapes only
  EXPECT_EQ(got[1][0].shape->typeName(), "VoxelShape");
  ASSERT_EQ(got[2].size(), 4u);
  EXPECT_EQ(got[2][0].shape->name(), "left");
  EXPECT_EQ(got[2][1].shape->parent(), got[2][0].shape);
  EXPECT_FALSE(got[2][2].shape->parent());
  EXPECT_EQ(got[2][2].shape->typeName(), "EditableVoxelShape");
  EXPECT_EQ(got[2][3].kind, AssetKind::Palette);
  EXPECT_EQ(got[2][3].palette->color(2), RgbaColor(4, 5, 6));
  ASSERT_EQ(got[3].size(), 1u);
  EXPECT_EQ(got[3][0].kind, AssetKind::Palette);
}

TEST_F(ItemStoreTest, InvalidReferencesAndDamagedFilesGiveNothing) {
  std::vector<bool> got;
  auto record = [&](std::optional<VoxelItemData> it) { got.push_back(it.has_value()); };
  for (const char* bad : {"../x", "/etc/passwd", "official.", ""}) store.load(bad, record);
  EXPECT_TRUE(source.pending.empty());  // never looked up
  store.load("maker.bad", record);
  source.releaseWith("maker.bad", ByteData{'O', 'B', 'V', 'X', 1});
  f.world.step(0.016);
  EXPECT_EQ(got, std::vector<bool>(5, false));
  ASSERT_EQ(f.lines().size(), 5u);
  EXPECT_EQ(f.lines()[0], "❌ item store: invalid item reference: ../x");
  EXPECT_EQ(f.lines()[4], "❌ item store: maker.bad: voxel file: truncated at byte 5");
}

TEST(ItemStoreLifetimeTest, AnswersAfterTheWorldEndedAreDropped) {
  Platform platform;
  auto& source = testing::installFakeItemSource(platform);
  bool called = false;
  {
    World world(platform);
    world.require<ItemStore>().load("maker.sword", [&](auto) { called = true; });
  }
  source.release("maker.sword");
  EXPECT_FALSE(called);
}

TEST_F(ItemStoreTest, SavesTheItemAndItsThumbnail) {
  EXPECT_EQ(store.save("maker.sword", item("sword", 2)), "");
  auto saved = source.stored.files().at("maker.sword");
  EXPECT_EQ(readVoxelFile(saved).item, item("sword", 2));
  EXPECT_EQ(store.save("../sword", item("sword")), "invalid item reference: ../sword");
  auto broken = item("sword");
  broken.shapes[0].blocks[0] = 7;
  EXPECT_EQ(store.save("maker.sword", broken), "voxel file: shape 0: block (0, 0, 0) uses palette entry 7 of 1");
  source.storeError = "disk full";
  EXPECT_EQ(store.save("maker.sword", item("sword")), "disk full");
  EXPECT_EQ(source.stores, 2);

  EXPECT_EQ(store.saveThumbnail("maker.sword"), "no screen capture");
  testing::FakeCapture capture;
  f.platform.deviceBridge().setCaptureFunction(capture.function());
  EXPECT_EQ(store.saveThumbnail("maker.sword"), "");
  EXPECT_EQ(source.stored.thumbnails().at("maker.sword"), *capture.answer);
}

TEST_F(ItemStoreTest, SavesAShapeTreeWithItsPaletteAndThumbnail) {
  auto root = EditableVoxelShape::create("cap");
  root->addBlock(RgbaColor(9, 9, 9), {-2, 0, 1});
  root->addPoint("ModelPoint_Hat", {0.5, 1, 0.5});
  root->setCollisionBox(AxisBox({-2, 0, 1}, {0, 1, 2}));
  auto visor = EditableVoxelShape::create("visor");
  visor->addBlock(RgbaColor(1, 1, 1), {0, 0, 0});
  visor->setLocalPosition({0, 0, 3});
  root->addChild(visor);
  ShapePalette palette{RgbaColor(9, 9, 9), RgbaColor(1, 1, 1)};
  EXPECT_EQ(store.saveShape("maker.cap", *root, palette), "");
  EXPECT_EQ(store.saveShape("maker/cap", *root, palette), "invalid item reference: maker/cap");
  EXPECT_EQ(store.saveShape("maker.cap", *SceneObject::create(), palette), "voxel file: no shapes");
  EXPECT_EQ(source.stores, 1);

  auto saved = readVoxelFile(source.stored.files().at("maker.cap"));
  ASSERT_TRUE(saved.item);
  EXPECT_EQ(saved.item->palette, (std::vector<RgbaColor>{RgbaColor(9, 9, 9), RgbaColor(1, 1, 1)}));
  ASSERT_EQ(saved.item->shapes.size(), 2u);
  EXPECT_EQ(saved.item->shapes[0].collisionBox, root->assignedCollisionBox());
  EXPECT_EQ(saved.item->shapes[1].position, Vec3(0, 0, 3));

  // The thumbnail: the renderer's item capture when it set one, else the screen.
  testing::FakeCapture screen;
  f.platform.deviceBridge().setCaptureFunction(screen.function());
  EXPECT_EQ(store.saveThumbnail("maker.cap", *root), "");
  EXPECT_EQ(source.stored.thumbnails().at("maker.cap"), *screen.answer);
  const SceneObject* captured = nullptr;
  store.setThumbnailCapture([&](const SceneObject& o) -> std::optional<ByteData> {
    captured = &o;
    return ByteData{7};
  });
  EXPECT_EQ(store.saveThumbnail("maker.cap", *root), "");
  EXPECT_EQ(captured, root.get());
  EXPECT_EQ(source.stored.thumbnails().at("maker.cap"), ByteData{7});
  EXPECT_EQ(store.saveThumbnail("../cap", *root), "invalid item reference: ../cap");
  EXPECT_EQ(screen.calls, 1);
}

TEST_F(ItemStoreTest, SavesOnlyUnderTheSignedInUsersRepository) {
  ASSERT_TRUE(signedIn);
  f.platform.appBundle().add(ItemReference::require("maker.bundled"), item("bundled"));
  testing::FakeCapture capture;
  f.platform.deviceBridge().setCaptureFunction(capture.function());
  struct Case {
    const char* reference;
    std::string refusal;
  };
  const Case cases[] = {
      {"maker.sword", ""},
      {"other.sword", "other.sword is not in your repository (maker)"},
      {"official.hair", "official.hair is the platform's own item and can't be saved over"},
      {"maker.bundled", "maker.bundled is the platform's own item and can't be saved over"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store.save(c.reference, item("x")), c.refusal) << c.reference;
    EXPECT_EQ(store.saveThumbnail(c.reference), c.refusal) << c.reference;
    EXPECT_EQ(source.stored.files().count(c.reference), c.refusal.empty() ? 1u : 0u) << c.reference;
    EXPECT_EQ(source.stored.thumbnails().count(c.reference), c.refusal.empty() ? 1u : 0u) << c.reference;
  }
  f.platform.accounts().logout(f.access());
  EXPECT_EQ(store.save("maker.sword", item("x")), "not signed in: items are saved under your own repository");
  EXPECT_EQ(source.stores, 1);
}

TEST(DirectoryItemSourceTest, KeepsItemsUnderTheirReference) {
  namespace fs = std::filesystem;
  auto root = fs::temp_directory_path() / ("oblar-items-" + std::to_string(::getpid()));
  fs::remove_all(root);
  DirectoryItemSource source(root);
  auto ref = ItemReference::require("maker.sword");
  auto bytes = writeVoxelFile(item("sword"));
  EXPECT_EQ(source.store(ref, bytes), "");
  EXPECT_EQ(source.pathOf(ref, ".obvx"), root / "maker" / "sword.obvx");
  EXPECT_TRUE(fs::exists(root / "maker" / "sword.obvx"));
  EXPECT_FALSE(fs::exists(root / "maker" / "sword.obvx.tmp"));

  std::optional<ByteData> got;
  source.fetch(ref, [&](std::optional<ByteData> b) { got = std::move(b); });
  EXPECT_EQ(got, bytes);
  source.fetch(ItemReference::require("maker.none"), [&](std::optional<ByteData> b) { got = std::move(b); });
  EXPECT_FALSE(got);
  EXPECT_EQ(source.storeThumbnail(ref, {1, 2}), "");
  EXPECT_EQ(readWholeFile(root / "maker" / "sword.png", 10), (ByteData{1, 2}));
  EXPECT_FALSE(readWholeFile(root / "maker" / "sword.png", 1));  // larger than allowed
  fs::remove_all(root);
}

TEST(AppBundleTest, LoadsCopiesByReference) {
  AppBundle bundle;
  bundle.add(ItemReference::require("official.world_icon"), item("icon"));
  auto a = bundle.load("official.world_icon");
  ASSERT_TRUE(a);
  a->shapes[0].name = "changed";
  EXPECT_EQ(bundle.load("official.world_icon")->shapes[0].name, "icon");
  EXPECT_FALSE(bundle.load("official.coin"));
  EXPECT_FALSE(bundle.load("../official.world_icon"));

  auto body = bundle.loadShape("official.world_icon", true);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->typeName(), "EditableVoxelShape");
  EXPECT_EQ(body->name(), "icon");
  EXPECT_NE(bundle.loadShape("official.world_icon", true), body);  // a new one each time
  EXPECT_EQ(bundle.loadShape("official.world_icon")->typeName(), "VoxelShape");
  EXPECT_FALSE(bundle.loadShape("official.coin"));
  EXPECT_FALSE(bundle.loadShape("official/world_icon"));
}

struct FileAccessTest : ItemStoreTest {
  testing::FakeDeviceHost& host = testing::installFakeDeviceHost(f.platform);
  FileAccess& files = f.world.require<FileAccess>();
};

TEST_F(FileAccessTest, PickedFilesArriveFromTheFrame) {
  std::vector<std::optional<ByteData>> got;
  for (int i = 0; i < 3; ++i) files.pickAndRead([&](std::optional<ByteData> b) { got.push_back(std::move(b)); });
  host.answerPick(ByteData{1, 2, 3});
  host.answerPick(std::nullopt);  // cancelled
  host.answerPick(ByteData(FileAccess::kMaxReadSize + 1));
  EXPECT_TRUE(got.empty());
  f.world.step(0.016);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (ByteData{1, 2, 3}));
  EXPECT_FALSE(got[1]);
  EXPECT_FALSE(got[2]);
}

TEST_F(FileAccessTest, ExportsTheStoredVoxelFile) {
  put("maker.sword", item("sword"));
  source.stored.store(ItemReference::require("maker.broken"), {1, 2, 3});
  std::vector<std::string> results;
  auto record = [&](std::optional<std::string> e) { results.push_back(e.value_or("ok")); };
  files.exportItem("maker", "sword", "vox", record);
  files.exportItem("maker", "none", "vox", record);
  files.exportItem("maker", "broken", "vox", record);
  files.exportItem("..", "sword", "vox", record);
  files.exportItem("maker", "sword", "png", record);
  for (const char* ref : {"maker.sword", "maker.none", "maker.broken"}) source.release(ref);
  f.world.step(0.016);
  f.world.step(0.016);
  EXPECT_EQ(results, (std::vector<std::string>{"invalid item reference: ...sword", "unsupported export format: png",
                                               "ok", "can't find item maker.none", "voxel file: not a voxel file"}));
  ASSERT_EQ(host.saves.size(), 1u);
  EXPECT_EQ(host.saves[0].name, "sword.obvx");
  EXPECT_EQ(host.saves[0].bytes, source.stored.files().at("maker.sword"));

  host.saveError = "cancelled";
  files.exportItem("maker", "sword", "vox", record);
  source.release("maker.sword");
  f.world.step(0.016);
  f.world.step(0.016);
  EXPECT_EQ(results.back(), "cancelled");
}

}  // namespace
}  // namespace oblar
