// An unfinished sign-in form that no module loads: "Username or e-mail" and a "Sign In"
// button that does nothing yet. It sends nothing.
#pragma once

#include <memory>
#include <string_view>

#include "ui/modal.hpp"

namespace oblar {

class World;

class SigninModal : public Modal {
 public:
  using Modal::Modal;
  // Replays the entrance.
  void bounce() { callPosition(true); }
  std::shared_ptr<TextNode> label, message;
  std::shared_ptr<TextInputNode> input;
  std::shared_ptr<ButtonNode> signIn;
};

class SigninModule {
 public:
  static constexpr std::string_view kName = "signin";
  explicit SigninModule(World& world);
  std::shared_ptr<SigninModal> createModal();

 private:
  World& world_;
};

}  // namespace oblar
