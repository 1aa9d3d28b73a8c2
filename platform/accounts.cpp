#include "platform/accounts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "platform/json.hpp"
#include "platform/login_screen.hpp"
#include "platform/platform.hpp"
#include "platform/world.hpp"
#include "platform/world_services.hpp"

namespace oblar {

namespace {

constexpr std::size_t kMaxField = 512;

bool plainField(const std::string* text) {
  return text && !text->empty() && text->size() <= kMaxField &&
         std::none_of(text->begin(), text->end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The credentials of a JSON record; absent unless all three fields are plain texts.
std::optional<Credentials> credentialsOf(const Value& v) {
  const Value idValue = v.get("user-id"), tokenValue = v.get("token"), usernameValue = v.get("username");
  const std::string *id = idValue.asText(), *token = tokenValue.asText(), *username = usernameValue.asText();
  if (!plainField(id) || !plainField(token) || !plainField(username)) return std::nullopt;
  return Credentials{*id, *token, *username};
}

// Writes all of `text` to fd; false on any failure.
bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// FileCredentialStore

std::string credentialFileName(const std::string& apiOrigin) {
  std::string name = "credentials-";
  for (unsigned char c : apiOrigin) name += std::isalnum(c) ? static_cast<char>(c) : '_';
  return name;
}

FileCredentialStore::FileCredentialStore(std::filesystem::path folder, const std::string& apiOrigin,
                                         std::function<void(const std::string&)> notice)
    : folder_(std::move(folder)), path_(folder_ / credentialFileName(apiOrigin)), notice_(std::move(notice)) {}

std::optional<Credentials> FileCredentialStore::read() const {
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return std::nullopt;
  auto damaged = [this]() -> std::optional<Credentials> {
    if (notice_) notice_("stored credentials can't be read; signing in again");
    return std::nullopt;
  };
  const auto size = std::filesystem::file_size(path_, ec);
  if (ec || size > kMaxFileBytes) return damaged();
  std::ifstream in(path_, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return damaged();
  const JsonDecoded d = JsonCodec::decode(text);
  auto credentials = d.error ? std::nullopt : credentialsOf(d.value);
  return credentials ? credentials : damaged();
}

bool FileCredentialStore::write(const Credentials& credentials) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  ::chmod(folder_.c_str(), S_IRWXU);
  Value record = Value::map({{"user-id", Value(credentials.userId)},
                             {"token", Value(credentials.token)},
                             {"username", Value(credentials.username)}});
  const std::string text = JsonCodec::encode(record);
  std::filesystem::path temp = path_;
  temp += ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

void FileCredentialStore::clear() {
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

// Accounts

Accounts::Accounts(Platform& platform) : platform_(platform), store_(std::make_unique<MemoryCredentialStore>()) {}

Accounts::~Accounts() = default;

void Accounts::setAuthenticated(const SystemAccess& access, bool on) {
  platform_.checkSystemAccess(access, "Accounts:setAuthenticated");
  authenticated_ = on;
}

void Accounts::setPlatformScreenOpen(const SystemAccess& access, bool open) {
  platform_.checkSystemAccess(access, "Accounts:setPlatformScreenOpen");
  if (screenOpen_ == open) return;
  screenOpen_ = open;
  // An observer may remove itself (its world ends), so walk a copy.
  auto observers = observers_;
  for (const auto& [id, observer] : observers) observer();
}

std::size_t Accounts::addPlatformScreenObserver(std::function<void()> observer) {
  observers_.emplace_back(nextObserver_, std::move(observer));
  return nextObserver_++;
}

void Accounts::removePlatformScreenObserver(std::size_t id) {
  std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

void Accounts::logoutAndExit(const SystemAccess& access) {
  platform_.checkSystemAccess(access, "Accounts:logoutAndExit");
  logout(access);
  platform_.launchService().request(QuitRequest{});
}

void Accounts::setCredentialStore(const SystemAccess& access, std::unique_ptr<CredentialStore> store) {
  platform_.checkSystemAccess(access, "Accounts:setCredentialStore");
  store_ = store ? std::move(store) : std::make_unique<MemoryCredentialStore>();
  auto stored = store_->read();
  platform_.http().setIdentity(stored ? std::optional(HttpIdentity{stored->userId, stored->token}) : std::nullopt);
}

bool Accounts::hasStoredCredentials() const { return store_->read().has_value(); }

std::optional<StoredUser> Accounts::storedUser() const {
  auto stored = store_->read();
  if (!stored) return std::nullopt;
  return StoredUser{stored->userId, stored->username};
}

bool Accounts::storeCredentials(const SystemAccess& access, const Credentials& credentials) {
  platform_.checkSystemAccess(access, "Accounts:storeCredentials");
  platform_.http().setIdentity(HttpIdentity{credentials.userId, credentials.token});
  return store_->write(credentials);
}

void Accounts::logout(const SystemAccess& access) {
  platform_.checkSystemAccess(access, "Accounts:logout");
  store_->clear();
  platform_.http().setIdentity(std::nullopt);
  authenticated_ = false;
}

void Accounts::setAskedForMagicKey(const SystemAccess& access, bool asked) {
  platform_.checkSystemAccess(access, "Accounts:setAskedForMagicKey");
  askedForMagicKey_ = asked;
}

RequestHandle Accounts::accountInfo(const SystemAccess& access, InfoCallback callback) {
  platform_.checkSystemAccess(access, "Accounts:accountInfo");
  auto& http = platform_.http();
  const SystemAccess* a = &access;
  return http.get(http.apiOrigin() + "/users/self/account", [this, a, callback](const HttpResponse& r) {
    if (r.status == 401) logout(*a);
    if (r.status != 200) return callback(r.status == 0 ? r.error : "http status " + std::to_string(r.status), std::nullopt);
    const JsonDecoded d = JsonCodec::decode(r.text());
    if (d.error || !d.value.isMap()) return callback("account information is not a record", std::nullopt);
    callback(std::nullopt, AccountInfo{d.value.get("hasDOB").asBool(), d.value.get("hasUsername").asBool()});
  });
}

void Accounts::openLoginScreen(const SystemAccess& access, World& world, LoginCallback callback) {
  platform_.checkSystemAccess(access, "Accounts:openLoginScreen");
  world.require<LoginScreen>().open(std::move(callback));
}

void Accounts::sendUsageEvent(const SystemAccess& access, const std::string& name) {
  platform_.checkSystemAccess(access, "Accounts:sendUsageEvent");
  usage_.push_back(name);
  if (usageSink_) usageSink_(name);
}

}  // namespace oblar
