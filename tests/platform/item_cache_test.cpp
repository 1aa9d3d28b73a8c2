#include "platform/item_cache.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace oblar {
namespace {

namespace fs = std::filesystem;

struct ItemCacheTest : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("oblar-cache-" + std::to_string(::getpid()));
  void SetUp() override { fs::remove_all(root); }
  void TearDown() override { fs::remove_all(root); }
  static ItemReference ref(const char* text) { return ItemReference::require(text); }
  static ByteData bytes(std::size_t n, std::uint8_t fill) { return ByteData(n, fill); }
};

TEST_F(ItemCacheTest, KeepsFilesWithTheirTagsUnderTheReference) {
  ItemCache cache(root, 100);
  EXPECT_FALSE(cache.get(ref("maker.sword")));
  EXPECT_EQ(cache.put(ref("maker.sword"), bytes(10, 1), "\"v1\""), "");
  EXPECT_TRUE(fs::exists(root / "maker" / "sword.obvx"));
  auto got = cache.get(ref("maker.sword"));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->file, bytes(10, 1));
  EXPECT_EQ(got->tag, "\"v1\"");
  EXPECT_EQ(cache.put(ref("maker.sword"), bytes(20, 2), ""), "");  // replaced, tag dropped
  EXPECT_EQ(cache.get(ref("maker.sword"))->tag, "");
  EXPECT_EQ(cache.totalBytes(), 20u);
  cache.erase(ref("maker.sword"));
  EXPECT_FALSE(cache.get(ref("maker.sword")));
  EXPECT_EQ(cache.totalBytes(), 0u);
}

TEST_F(ItemCacheTest, DropsTheLeastRecentlyUsedOverTheCapAcrossRestarts) {
  {
    ItemCache cache(root, 100);
    cache.put(ref("a.one"), bytes(40, 1), "");
    cache.put(ref("a.two"), bytes(40, 2), "");
    ASSERT_TRUE(cache.get(ref("a.one")));  // now the most recent
    cache.put(ref("a.three"), bytes(40, 3), "");
    EXPECT_TRUE(cache.contains(ref("a.one")));
    EXPECT_FALSE(cache.contains(ref("a.two")));
    EXPECT_FALSE(fs::exists(root / "a" / "two.obvx"));
    EXPECT_EQ(cache.put(ref("a.huge"), bytes(101, 4), ""), "");  // larger than the cap: not kept
    EXPECT_FALSE(cache.contains(ref("a.huge")));
    EXPECT_EQ(cache.totalBytes(), 80u);
  }
  // Reopened smaller, the folder's order holds: "one" was used before "three" was stored.
  fs::create_directories(root / "not a repo");
  fs::create_directories(root / "a");
  { std::ofstream(root / "a" / "x.y.obvx") << "junk"; }
  ItemCache cache(root, 50);
  EXPECT_EQ(cache.totalBytes(), 40u);
  EXPECT_FALSE(cache.contains(ref("a.one")));
  EXPECT_TRUE(cache.contains(ref("a.three")));
  EXPECT_TRUE(fs::exists(root / "a" / "x.y.obvx"));  // not a cached item: left alone
}

// A file stored now counts as used after every file already there, even one whose time the
// system wrote ahead of the clock (a write's own time can lag the clock by a tick).
TEST_F(ItemCacheTest, AStoredFileIsTheMostRecentAfterARestart) {
  { ItemCache(root, 100).put(ref("a.one"), bytes(40, 1), ""); }
  fs::last_write_time(root / "a" / "one.obvx", fs::file_time_type::clock::now() + std::chrono::hours(1));
  { ItemCache(root, 100).put(ref("a.two"), bytes(40, 2), ""); }
  ItemCache cache(root, 40);
  EXPECT_TRUE(cache.contains(ref("a.two")));
  EXPECT_FALSE(cache.contains(ref("a.one")));
}

}  // namespace
}  // namespace oblar
