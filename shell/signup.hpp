// The sign-up screen: date of birth, username and password, checked while the user fills
// them in, the username verified with the web service, and the terms block under the window.
// The screen sends no sign-up itself: it hands the four values to its owner's `onSubmit`.
//
// Everything lives on the shared UI instance. The rules are pure functions below, so they
// are tested without nodes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api_records.hpp"
#include "ui/modal.hpp"

namespace oblar {

class SystemAccess;
class World;

namespace signup {

enum class Tone { Neutral, Warning, Error };

// A field's message after a validation; an empty text clears it.
struct Verdict {
  bool ok = true;
  std::string message;
  Tone tone = Tone::Neutral;
};

struct Date {
  int year = 1970, month = 1, day = 1;
};

bool isLeapYear(int year);
int daysInMonth(int month, int year);
// The strict form (Sign Up) requires every part; the quiet one passes an incomplete date.
Verdict checkDate(std::optional<int> month, std::optional<int> day, std::optional<int> year, const Date& today,
                  bool strict);
// The quiet form only clears the message.
Verdict checkPassword(const std::string& password, bool strict);
// The local username rules, first failure wins; `strict` is Sign Up on a never-edited name.
Verdict checkUsername(const std::string& username, bool strict);

// The web service's verdict on a name: `standing` marks a refusal that stays until an edit.
struct Answer {
  Verdict verdict;
  bool standing = false;
  std::optional<std::string> key;
};
Answer readAnswer(bool success, const std::optional<UsernameCheckRecord>& record);

// "checking   " to "checking..." for frames 0 to 3.
std::string checkingText(int frame);
// "%02d-%02d-%04d" from month, day and year.
std::string dobText(int month, int day, int year);
std::vector<std::string> monthChoices();
std::vector<std::string> dayChoices();
// The current year and the 100 before it, newest first.
std::vector<std::string> yearChoices(int currentYear);

struct Form;

}  // namespace signup

// The sign-up window: a modal with one content, the terms block under it and the owner's
// callbacks.
class SignupModal : public Modal {
 public:
  using Submit = std::function<void(const std::string& username, const std::string& key, const std::string& dob,
                                    const std::string& password)>;

  SignupModal(Key key, World& world, UIKitInstance& ui);
  ~SignupModal() override;

  // Not a child of the window: the owner hides and shows it with the window.
  std::shared_ptr<FrameNode> terms;
  Submit onSubmit;

  // Replays the entrance.
  void bounce();
  void hide();
  void show();

  // The form's parts, for owners and tests.
  struct Parts {
    std::shared_ptr<TextNode> birthdayLabel, birthdayMessage, usernameLabel, usernameMessage, passwordLabel,
        passwordMessage, termsText;
    std::shared_ptr<ComboBoxNode> month, day, year;
    std::shared_ptr<TextInputNode> username, password;
    std::shared_ptr<ButtonNode> toggle, signUp, termsLink, privacyLink;
    std::shared_ptr<TextNode> separator;
  };
  const Parts& parts() const;
  // True while a username verification waits for its delay or its answer.
  bool verificationPending() const;

 private:
  friend class SignupModule;
  std::shared_ptr<signup::Form> form_;
};

class SignupModule {
 public:
  static constexpr std::string_view kName = "signup";
  static constexpr double kMaxFormWidth = 400;
  static constexpr double kCheckingDelay = 0.2;
  static constexpr double kRequestDelay = 0.8;
  static constexpr double kIndicatorStep = 0.1;
  static constexpr int kMaxUsernameBytes = 15;
  static constexpr std::size_t kMinPasswordBytes = 8;

  SignupModule(World& world, const SystemAccess& access);

  std::shared_ptr<SignupModal> createModal();

 private:
  World& world_;
  const SystemAccess& access_;
};

}  // namespace oblar
