// The account services of the platform: whether a user is signed in, whether one of the
// platform's own screens (its multiline text editor, its code editor) is open, and logging out.
//
// Each change of the platform-screen flag is announced to every world of the platform as
// `CppMenuStateChanged`; the system menu reads the flag back when it hears it.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace oblar {

class Platform;
class SystemAccess;

class Accounts {
 public:
  explicit Accounts(Platform& platform) : platform_(platform) {}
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

 private:
  Platform& platform_;
  bool authenticated_ = false;
  bool screenOpen_ = false;
  std::vector<std::pair<std::size_t, std::function<void()>>> observers_;
  std::size_t nextObserver_ = 1;
};

}  // namespace oblar
