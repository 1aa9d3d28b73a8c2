#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/accounts.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::testing {
namespace {

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "oblar-credentials-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
};

TEST(CredentialStore, AFileAnOriginOwnerOnlyReplacedWhole) {
  TempFolder dir;
  std::vector<std::string> notices;
  FileCredentialStore a(dir.path / "state", "http://127.0.0.1:8000", [&](const std::string& l) { notices.push_back(l); });
  FileCredentialStore b(dir.path / "state", "https://api.oblar.app");
  EXPECT_NE(a.path(), b.path());
  EXPECT_FALSE(a.read());
  ASSERT_TRUE(a.write({"u1", "secret-1", "ada"}));
  ASSERT_TRUE(a.write({"u2", "secret-2", "bob"}));
  EXPECT_EQ(a.read()->token, "secret-2");
  EXPECT_FALSE(b.read());
  struct stat st {};
  ASSERT_EQ(::stat(a.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir.path / "state").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path / "state"), {}), 1);
  a.clear();
  EXPECT_FALSE(a.read());
  EXPECT_TRUE(notices.empty());
}

TEST(CredentialStore, ADamagedOrOversizedFileReadsAsNoneWithOneNoticeAndNoSecret) {
  TempFolder dir;
  std::vector<std::string> notices;
  FileCredentialStore store(dir.path, "http://h", [&](const std::string& l) { notices.push_back(l); });
  const std::string cases[] = {
      "not json secret-x",
      R"({"user-id":"u1","token":"secret-x"})",
      R"({"user-id":"u1","token":"secret-x\n","username":"ada"})",
      R"({"user-id":"u1","token":)" + std::string(5000, 'x') + "}",
  };
  for (const auto& text : cases) {
    std::ofstream(store.path(), std::ios::binary) << text;
    notices.clear();
    EXPECT_FALSE(store.read()) << text.substr(0, 40);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].find("secret"), std::string::npos);
  }
}

TEST(CredentialStore, StoredCredentialsAreTheIdentityAndALogoutForgetsThem) {
  WorldFixture f;
  auto& accounts = f.platform.accounts();
  f.platform.http().setApiOrigin("http://127.0.0.1:1");
  EXPECT_FALSE(accounts.hasStoredCredentials());
  accounts.storeCredentials(f.access(), {"u1", "secret", "ada"});
  EXPECT_EQ(f.platform.http().identity()->token, "secret");
  EXPECT_EQ(accounts.storedUser()->username, "ada");
  accounts.setAuthenticated(f.access(), true);
  accounts.logout(f.access());
  EXPECT_FALSE(accounts.hasStoredCredentials());
  EXPECT_FALSE(f.platform.http().identity());
  EXPECT_FALSE(accounts.isAuthenticated());
  Platform other;
  EXPECT_THROW(accounts.storeCredentials(other.systemAccess(), {"u", "t", "n"}), ScriptError);
  EXPECT_THROW(accounts.sendUsageEvent(other.systemAccess(), "ACCOUNT_CREATED"), ScriptError);
  EXPECT_TRUE(accounts.usageEvents().empty());
}

}  // namespace
}  // namespace oblar::testing
