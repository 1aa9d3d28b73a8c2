// The account services of the platform: whether a user is signed in, the stored credentials
// (kept in a secure store, one set per API origin), the magic-key flag, the account
// information of the web service, the platform's own login screen, logging out, usage
// events, and whether one of the platform's own screens (its multiline text editor, its code
// editor, its login screen) is open.
//
// Each change of the platform-screen flag is announced to every world of the platform as
// `CppMenuStateChanged`; the system menu reads the flag back when it hears it. Stored
// credentials set the web client's identity; they never reach a log or the console.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http.hpp"

namespace oblar {

class Platform;
class SystemAccess;
class World;

// What the web service issued at sign-up or login, and the name it was issued for.
struct Credentials {
  std::string userId;
  std::string token;
  std::string username;
};

// Who is signed in, without the secret.
struct StoredUser {
  std::string userId;
  std::string username;
};

// Where credentials are kept. Reads never throw: a store that cannot be read holds none.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::optional<Credentials> read() const = 0;
  // Gives false when the credentials could not be kept.
  virtual bool write(const Credentials& credentials) = 0;
  virtual void clear() = 0;
};

class MemoryCredentialStore final : public CredentialStore {
 public:
  std::optional<Credentials> read() const override { return stored_; }
  bool write(const Credentials& credentials) override {
    stored_ = credentials;
    return true;
  }
  void clear() override { stored_.reset(); }

 private:
  std::optional<Credentials> stored_;
};

// One file a web service origin in a folder, readable and writable by its owner only, replaced
// atomically. A damaged, oversized or unreadable file reads as none (with one notice line).
class FileCredentialStore final : public CredentialStore {
 public:
  static constexpr std::size_t kMaxFileBytes = 4096;
  FileCredentialStore(std::filesystem::path folder, const std::string& apiOrigin,
                      std::function<void(const std::string&)> notice = {});
  std::optional<Credentials> read() const override;
  bool write(const Credentials& credentials) override;
  void clear() override;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::function<void(const std::string&)> notice_;
};

// The file name the store uses for an origin: "credentials-" and the origin with every
// character other than a letter or digit written as "_".
std::string credentialFileName(const std::string& apiOrigin);

// The account information of the web service. Absent fields pass the start-up checks.
struct AccountInfo {
  std::optional<bool> hasDOB;
  std::optional<bool> hasUsername;
};

class Accounts {
 public:
  using InfoCallback = std::function<void(std::optional<std::string> error, std::optional<AccountInfo> info)>;
  using LoginCallback = std::function<void(bool success, std::optional<AccountInfo> info)>;
  // The usage event names: "SIGNUP_SUBMIT", "ACCOUNT_CREATED", "SKIP_SPLASHSCREEN_WITH_NO_ACCOUNT".
  using UsageSink = std::function<void(const std::string& name)>;

  explicit Accounts(Platform& platform);
  ~Accounts();
  Accounts(const Accounts&) = delete;
  Accounts& operator=(const Accounts&) = delete;

  bool isAuthenticated() const { return authenticated_; }
  void setAuthenticated(const SystemAccess& access, bool on);

  bool platformScreenOpen() const { return screenOpen_; }
  // Observers run after every change of the flag; setting the value it has changes nothing.
  void setPlatformScreenOpen(const SystemAccess& access, bool open);
  std::size_t addPlatformScreenObserver(std::function<void()> observer);
  void removePlatformScreenObserver(std::size_t id);

  // Forgets the signed-in identity, then asks the launcher to leave the app.
  void logoutAndExit(const SystemAccess& access);

  // The store (memory until the launcher sets one); its credentials become the identity.
  void setCredentialStore(const SystemAccess& access, std::unique_ptr<CredentialStore> store);
  bool hasStoredCredentials() const;
  std::optional<StoredUser> storedUser() const;
  // Keeps the credentials and makes them the web client's identity; false when the store
  // refused them (the identity is set all the same, for this run).
  bool storeCredentials(const SystemAccess& access, const Credentials& credentials);
  // Forgets the credentials and the identity, and the authenticated flag.
  void logout(const SystemAccess& access);

  // Whether the platform asked the user for a magic key (never, in this build).
  bool askedForMagicKey() const { return askedForMagicKey_; }
  void setAskedForMagicKey(const SystemAccess& access, bool asked);

  // GET /users/self/account with the stored identity. A 401 means the service no longer
  // knows the credentials: they are forgotten.
  RequestHandle accountInfo(const SystemAccess& access, InfoCallback callback);

  // The platform's own login screen in `world` (platform/login_screen.hpp): a username and
  // password form that signs in with POST /login, stores the credentials and answers once
  // (success, account information); a cancel answers false. The platform-screen flag is on
  // while it shows.
  void openLoginScreen(const SystemAccess& access, World& world, LoginCallback callback);

  void sendUsageEvent(const SystemAccess& access, const std::string& name);
  const std::vector<std::string>& usageEvents() const { return usage_; }
  void setUsageSink(UsageSink sink) { usageSink_ = std::move(sink); }

 private:
  Platform& platform_;
  bool authenticated_ = false;
  bool screenOpen_ = false;
  bool askedForMagicKey_ = false;
  std::vector<std::pair<std::size_t, std::function<void()>>> observers_;
  std::size_t nextObserver_ = 1;
  std::unique_ptr<CredentialStore> store_;
  std::vector<std::string> usage_;
  UsageSink usageSink_;
};

}  // namespace oblar
