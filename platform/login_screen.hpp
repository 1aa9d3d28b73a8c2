// The platform's own login screen: a small form (username, password) drawn above everything by
// a camera of its own, which takes the keyboard and the pointer while it is open. Return moves
// to the password, then signs in with POST /login; Tab switches fields; Escape or "Cancel"
// gives up. A success stores the credentials; the answer comes once and the screen closes.
// A refused login keeps the form, with its message and an empty password.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/accounts.hpp"
#include "platform/input.hpp"

namespace oblar {

class ImageQuad;
class SceneCamera;
class SceneObject;
class TextLabel;
class World;

class LoginScreen final : public InputCapture {
 public:
  static constexpr std::string_view kName = "login_screen";
  static constexpr int kLayer = 30;
  static constexpr std::size_t kMaxUsername = 64;
  static constexpr std::size_t kMaxPassword = 256;
  enum class Field { Username, Password };

  explicit LoginScreen(World& world);
  ~LoginScreen() override;
  LoginScreen(const LoginScreen&) = delete;
  LoginScreen& operator=(const LoginScreen&) = delete;

  // Shows the form; while it is open a second call answers false at once.
  void open(Accounts::LoginCallback callback);
  bool isOpen() const { return open_; }
  bool pending() const { return request_.isActive(); }
  Field field() const { return field_; }
  const std::string& username() const { return username_; }
  std::size_t passwordLength() const { return password_.size(); }
  const std::string& message() const { return message_; }

  void submit();
  void cancel();

  // Where the buttons lie on screen, in points from the bottom left (for a press).
  Vec2 signInPoint() const;
  Vec2 cancelPoint() const;

  void key(const std::string& chars, int keyCode, int modifiers, bool down) override;
  void release(const Vec2& point) override;

 private:
  struct Parts;
  void build();
  void draw();
  void close(bool success);
  void answered(const HttpResponse& response);

  World& world_;
  bool open_ = false;
  Accounts::LoginCallback callback_;
  Field field_ = Field::Username;
  std::string username_, password_, message_;
  RequestHandle request_;
  std::unique_ptr<Parts> parts_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oblar
