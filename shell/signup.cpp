/*
 * Builds the sign-up window and runs its checks until a date, a username key and a password can go
 * to the window's onSubmit. Form holds the state: a username edit drops the old result and calls
 * verify(), which checks locally, waits, then asks the system API, and answered() stores the key.
 * Sign Up checks date and password first, then uses the same verify(), and handOver() submits once
 * there is a key. The window owns the form and the form owns its content; handlers and the link
 * back to the window are weak, which avoids an ownership cycle.
 */
#include "shell/signup.hpp"

#include <algorithm>
#include <cmath>

#include "core/ease.hpp"
#include "core/localevent.hpp"
#include "core/system_api.hpp"
#include "platform/device_bridge.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "shell/shell_links.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace signup {

namespace {

const RgbaColor kLabelColor(200, 200, 200, 255);
const RgbaColor kMessageColor(251, 206, 0, 255);
const RgbaColor kTermsTextColor(100, 100, 100, 255);
const RgbaColor kLinkColor(4, 161, 255, 255);
const RgbaColor kLinkPressedColor(233, 89, 249, 255);
constexpr double kEntranceDrop = 100;
constexpr double kEntranceTime = 0.3;
constexpr double kIndicatorPeriod = 0.4;
constexpr const char* kTermsText =
    "By clicking Sign Up, you are agreeing to the Terms of Use including arbitration clause and you are "
    "aknowledging the Privacy Policy.";

}  // namespace

// One screen's state: the parts, the chosen date, the username verification and the
// checking indicator.
struct Form : std::enable_shared_from_this<Form> {
  World* world = nullptr;
  SystemApi* api = nullptr;
  UIKitInstance* ui = nullptr;
  std::shared_ptr<const Theme> theme;
  SignupModal::Parts parts;
  std::shared_ptr<FrameNode> node;
  std::shared_ptr<FrameNode> terms;
  ModalContentPtr content;
  std::weak_ptr<SignupModal> window;
  // Taken once when the window is created. The year list and the date checks both use it, so they
  // agree even if the date changes while the window is open.
  Date today;

  std::optional<int> month, day, year;
  bool usernameEdited = false;

  // Holds first the checking delay, then the request delay, so one cancel stops whichever is
  // running.
  TimerHandle delay;
  RequestHandle request;
  // Belongs to the text now in the username field; edited() drops it on a change.
  std::optional<std::string> acceptedKey;
  // A rejection that stays until the text is edited; verify() does nothing while it is set.
  bool standingError = false;
  // Sign Up waits for the verification to hand over a key.
  bool waitingSubmit = false;

  // Set only while the checking indicator runs. rememberedPhase keeps the point where it stopped,
  // so the next check continues the animation instead of restarting it.
  std::optional<double> phase;
  std::optional<double> rememberedPhase;
  int frame = 0;
  LocalEventListenerPtr tick;

  double formWidth = 0;

  void show(const std::shared_ptr<TextNode>& message, const Verdict& verdict) {
    message->setText(verdict.message);
    switch (verdict.tone) {
      case Tone::Error: message->setColor(theme->errorTextColor); break;
      case Tone::Warning: message->setColor(theme->warningTextColor); break;
      case Tone::Neutral: message->setColor(kLabelColor); break;
    }
    alignMessages();
  }

  void alignMessages() {
    for (auto [label, message] : {std::pair{parts.birthdayLabel, parts.birthdayMessage},
                                  std::pair{parts.usernameLabel, parts.usernameMessage},
                                  std::pair{parts.passwordLabel, parts.passwordMessage}}) {
      // Right-aligned on the label's line: a form 300 wide and a message 80 wide give x = 220. A
      // changed text therefore needs a new position.
      message->setPos(formWidth - message->Width(), label->pos().y);
    }
  }

  // The birthday boxes.
  void choose(std::optional<int>& slot, ComboBoxNode& box, int index, int value) {
    slot = value;
    // The index counts from 1 and must lie within the choices: index 3 reads element 2.
    box.setText(box.choices()[static_cast<std::size_t>(index - 1)]);
    show(parts.birthdayMessage, checkDate(month, day, year, today, false));
  }

  // The username verification.
  void stopIndicator() {
    // Saved only if the indicator is running, so a second stop does not replace the remembered
    // phase with nothing.
    if (phase) rememberedPhase = phase;
    phase.reset();
  }

  // Stops the timer and the request together; otherwise an answer about an older text could still
  // arrive and be taken for the new one.
  void cancelPending() {
    delay.cancel();
    request.cancel();
    request = {};
    stopIndicator();
  }

  void verify(bool submit, bool strict) {
    // The order matters: a standing error blocks even a submit, and a known key is handed over
    // without asking again. Otherwise a check in progress is replaced by one for the present text.
    if (standingError) return;
    if (acceptedKey) {
      if (submit) handOver(*acceptedKey);
      return;
    }
    cancelPending();
    // Overwritten by each new check, so editing the name after pressing Sign Up withdraws the
    // waiting submit.
    waitingSubmit = submit;
    const std::string text = parts.username->Text();
    Verdict local = checkUsername(text, strict);
    if (!local.ok) {
      show(parts.usernameMessage, local);
      standingError = true;
      waitingSubmit = false;
      return;
    }
    show(parts.usernameMessage, {});
    std::weak_ptr<Form> weak = weak_from_this();
    // The indicator appears after the first delay and the request goes out after the second. An
    // edit during either one cancels it and starts over, so typing without long pauses leads to a
    // single request.
    delay = world->timers().after(SignupModule::kCheckingDelay, [weak, text] {
      auto f = weak.lock();
      if (!f) return;
      f->show(f->parts.usernameMessage, {true, checkingText(0), Tone::Neutral});
      f->phase = f->rememberedPhase.value_or(0);
      f->frame = 0;
      f->delay = f->world->timers().after(SignupModule::kRequestDelay, [weak, text] {
        if (auto f = weak.lock()) f->ask(text);
      });
    });
  }

  void ask(const std::string& text) {
    std::weak_ptr<Form> weak = weak_from_this();
    request = api->checkUsername(text, [weak](bool ok, std::optional<UsernameCheckRecord> record,
                                              std::optional<std::string>) {
      if (auto f = weak.lock()) f->answered(ok, record);
    });
  }

  void answered(bool ok, const std::optional<UsernameCheckRecord>& record) {
    stopIndicator();
    request = {};
    Answer answer = readAnswer(ok, record);
    show(parts.usernameMessage, answer.verdict);
    // With neither a key nor a standing error, the next press of Sign Up starts a fresh check.
    standingError = answer.standing;
    acceptedKey = answer.key;
    // Taken and cleared in one step, so one press leads to at most one submission.
    const bool submit = std::exchange(waitingSubmit, false);
    if (acceptedKey && submit) handOver(*acceptedKey);
  }

  void edited() {
    usernameEdited = true;
    // The key and the standing error must be cleared before verify(), which would otherwise return
    // at once on the old result.
    acceptedKey.reset();
    standingError = false;
    verify(false, false);
  }

  void signUpPressed() {
    Verdict date = checkDate(month, day, year, today, true);
    Verdict password = checkPassword(parts.password->Text(), true);
    // Both messages are shown before the test, so a bad date and a bad password appear together.
    show(parts.birthdayMessage, date);
    show(parts.passwordMessage, password);
    if (!date.ok || !password.ok) return;
    // The strict check applies while the username has not been edited, which means the field is
    // still empty as created.
    verify(true, !usernameEdited);
  }

  void handOver(const std::string& key) {
    auto w = window.lock();
    // The answer may arrive after the window is gone or its content is no longer active, and then
    // nothing is submitted. The date tests also guard the dereferences below.
    if (!w || !content || !content->getModalIfContentIsActive() || !month || !day || !year) return;
    // Copied, so the running function survives a callback that replaces onSubmit.
    auto submit = w->onSubmit;
    if (submit) submit(parts.username->Text(), key, dobText(*month, *day, *year), parts.password->Text());
  }

  void onTick(double dt) {
    if (!phase) return;
    *phase = std::fmod(*phase + dt, kIndicatorPeriod);
    // The phase wraps at 0.4, so 0.35 plus a tick of 0.1 becomes 0.05. The clamp keeps the frame
    // within 0 to 3 whatever the division gives.
    const int next = std::clamp(static_cast<int>(std::floor(*phase / SignupModule::kIndicatorStep)), 0, 3);
    if (next == frame) return;
    frame = next;
    parts.usernameMessage->setText(checkingText(frame));
    alignMessages();
  }

  // Undoes what activation started, and clearing tick lets a later activation listen again. The
  // terms frame is not parented to the window here, so it is removed separately.
  void resign() {
    if (tick) tick->Remove();
    tick.reset();
    waitingSubmit = false;
    cancelPending();
    if (terms && !terms->isRemoved()) terms->remove();
  }

  // Layout of the form, at every layout pass of the window.
  Vec2 layout() {
    const auto& s = world->screen();
    const double pt = theme->paddingTiny, p = theme->padding;
    formWidth = std::min(SignupModule::kMaxFormWidth,
                         s.width() - s.safeArea().left - s.safeArea().right - 2 * theme->paddingBig);
    auto& P = parts;
    // The rows are placed from the top, with y growing upwards. With labels 14 high, fields 24
    // high, tiny padding 2 and padding 6, the height is 132: the labels sit at 118, 72 and 26, the
    // fields at 92, 46 and 0.
    const double height = P.birthdayLabel->Height() + pt + P.month->Height() + p + P.usernameLabel->Height() + pt +
                          P.username->Height() + p + P.passwordLabel->Height() + pt + P.password->Height();
    double y = height - P.birthdayLabel->Height();
    P.birthdayLabel->setPos(0, y);
    y -= pt + P.month->Height();
    const double third = formWidth / 3;
    int i = 0;
    for (const auto& box : {P.month, P.day, P.year}) {
      box->setWidth(third);
      box->setPos(third * i++, y);
    }
    y -= p + P.usernameLabel->Height();
    P.usernameLabel->setPos(0, y);
    y -= pt + P.username->Height();
    P.username->setWidth(formWidth);
    P.username->setPos(0, y);
    y -= p + P.passwordLabel->Height();
    P.passwordLabel->setPos(0, y);
    y -= pt + P.password->Height();
    // The password field takes what the toggle leaves: with a form 300 wide, a toggle 30 wide and
    // padding 6, it gets 264.
    P.toggle->setHeight(P.password->Height());
    P.toggle->setPos(formWidth - P.toggle->Width(), y);
    P.password->setWidth(formWidth - P.toggle->Width() - p);
    P.password->setPos(0, y);
    alignMessages();
    const Vec2 size(formWidth, height);
    node->setSize(size);
    return size;
  }

  // Placement of the window and of the terms block under it.
  void place(Modal& modal, bool bounce) {
    const auto& s = world->screen();
    const double pt = theme->paddingTiny, p = theme->padding;
    auto& P = parts;
    P.termsText->label()->setMaxWidth(std::max(0.0, modal.Width() - 2 * pt));
    // The same text is set again after the width limit has changed and before its height is read.
    P.termsText->setText(P.termsText->Text());
    const double termsHeight = P.termsText->Height() + P.termsLink->Height() + 3 * pt;
    // Window and terms are centred as one block. On a screen 800 high, a window of 300, terms of
    // 58 and padding 6 put the window at 282 and the terms at 218, so the block spans 218 to 582.
    const Vec2 target(s.width() * 0.5 - modal.Width() * 0.5,
                      s.height() * 0.5 - modal.Height() * 0.5 + (termsHeight + p) * 0.5);
    const auto& windowNode = modal.node();
    // The entrance plays on the first placement and on a bounce; updatedPosition records that it
    // has been played, and other placements go straight to the target.
    if (!modal.updatedPosition || bounce) {
      windowNode->setPos(target - Vec2(0, kEntranceDrop));
      modal.updatedPosition = target;
      if (auto object = windowNode->object()) {
        Ease& ease = world->require<Ease>();
        ease.cancel(*object);
        ease.outElastic(object, kEntranceTime)
            ->set("LocalPosition", Value(Vec3(target.x, target.y, windowNode->pos().z)));
      }
    } else {
      windowNode->setPos(target);
    }
    if (!terms || terms->isRemoved()) return;
    terms->setSize(Vec2(modal.Width(), termsHeight));
    terms->setPos(target.x, target.y - p - termsHeight);
    // The text hangs from the top and the links sit at the bottom: heights 40 and 12 with tiny
    // padding 2 make 58, with the text at 16 and the links at 2.
    P.termsText->setPos((modal.Width() - P.termsText->Width()) * 0.5, termsHeight - pt - P.termsText->Height());
    const double row = P.termsLink->Width() + p + P.separator->Width() + p + P.privacyLink->Width();
    double x = (modal.Width() - row) * 0.5;
    for (const UINodePtr& n : {UINodePtr(P.termsLink), UINodePtr(P.separator), UINodePtr(P.privacyLink)}) {
      n->setPos(x, pt);
      x += n->Width() + p;
    }
  }
};

}  // namespace signup

// SignupModal

SignupModal::SignupModal(Key key, World& world, UIKitInstance& ui) : Modal(key, world, ui) {}

SignupModal::~SignupModal() = default;

void SignupModal::bounce() { callPosition(true); }

void SignupModal::hide() {
  if (node()) node()->hide();
}

void SignupModal::show() {
  if (node()) node()->show();
}

// Needs form_, which createModal() sets after the window is built.
const SignupModal::Parts& SignupModal::parts() const { return form_->parts; }

// True through both waits before the request as well as during the request itself.
bool SignupModal::verificationPending() const { return form_->delay.isActive() || form_->request.isActive(); }

// SignupModule

SignupModule::SignupModule(World& world, const SystemAccess& access) : world_(world), access_(access) {
  world.require<UIKit>();
  world.require<ModalModule>();
  world.require<UITheme>();
  world.require<Ease>();
  world.require<ShellLinks>();
  world.require<SystemApi>(access);
}

namespace {

std::shared_ptr<ButtonNode> linkButton(UIKitInstance& ui, const std::string& label) {
  ButtonConfig config;
  config.textSize = "small";
  config.borders = false;
  config.shadow = false;
  config.underline = true;
  config.padding = false;
  auto b = ui.createButton(label, config);
  // The background is transparent in both states, so a press shows in the text colour alone.
  b->setColor(RgbaColor(0, 0, 0, 0), signup::kLinkColor);
  b->setColorPressed(RgbaColor(0, 0, 0, 0), signup::kLinkPressedColor);
  return b;
}

}  // namespace

std::shared_ptr<SignupModal> SignupModule::createModal() {
  using namespace signup;
  UIKitInstance& ui = world_.require<UIKit>().sharedUI();
  auto f = std::make_shared<Form>();
  f->world = &world_;
  f->api = &world_.require<SystemApi>(access_);
  f->ui = &ui;
  f->theme = world_.require<UITheme>().current;
  const LocalDateTime now = world_.platform().localTime();
  f->today = {now.year, now.month, now.day};
  std::weak_ptr<Form> weak = f;

  auto& P = f->parts;
  f->node = ui.createFrame();
  auto label = [&](const std::string& text, const RgbaColor& color) {
    auto t = ui.createText(text, color, "small");
    t->setParent(f->node);
    return t;
  };
  P.birthdayLabel = label("Birthday", kLabelColor);
  P.birthdayMessage = label("", kMessageColor);
  P.month = ui.createComboBox("Month", monthChoices());
  P.day = ui.createComboBox("Day", dayChoices());
  P.year = ui.createComboBox("Year", yearChoices(f->today.year));
  P.usernameLabel = label("Username", kLabelColor);
  P.usernameMessage = label("⚠️ can't be changed!", kMessageColor);
  P.username = ui.createTextInput("", "Don't use your real name");
  P.passwordLabel = label("Password", kLabelColor);
  P.passwordMessage = label("", kMessageColor);
  P.password = ui.createTextInput("", "At least 8 characters", TextInputConfig{.password = true});
  P.toggle = ui.createButton("👁️");
  for (const UINodePtr& n : {UINodePtr(P.month), UINodePtr(P.day), UINodePtr(P.year), UINodePtr(P.username),
                             UINodePtr(P.password), UINodePtr(P.toggle)}) {
    n->setParent(f->node);
  }

  P.month->onSelect = [weak](ComboBoxNode& box, int index) {
    if (auto f = weak.lock()) f->choose(f->month, box, index, index);
  };
  P.day->onSelect = [weak](ComboBoxNode& box, int index) {
    if (auto f = weak.lock()) f->choose(f->day, box, index, index);
  };
  P.year->onSelect = [weak](ComboBoxNode& box, int index) {
    // Index 1 is the current year and each further one a year earlier: if the current year is
    // 2024, index 5 gives 2020.
    if (auto f = weak.lock()) f->choose(f->year, box, index, f->today.year - (index - 1));
  };
  P.username->onTextChange = [weak](UINode&) {
    if (auto f = weak.lock()) f->edited();
  };
  P.password->onTextChange = [weak](UINode&) {
    if (auto f = weak.lock()) f->show(f->parts.passwordMessage, checkPassword(f->parts.password->Text(), false));
  };
  P.toggle->setOnRelease([weak] {
    auto f = weak.lock();
    if (!f) return;
    // While the password is readable the button shows "**", the sign for hiding it again.
    if (f->parts.password->isTextHidden()) {
      f->parts.password->showText();
      f->parts.toggle->setText("**");
    } else {
      f->parts.password->hideText();
      f->parts.toggle->setText("👁️");
    }
  });

  P.signUp = ui.createButton("Sign Up");
  P.signUp->setColor(f->theme->colorPositive);
  P.signUp->setWidth(P.signUp->Width() * 1.5);
  P.signUp->setOnRelease([weak] {
    if (auto f = weak.lock()) f->signUpPressed();
  });

  f->terms = ui.createFrame(RgbaColor(255, 255, 255, 200));
  P.termsText = ui.createText(kTermsText, kTermsTextColor, "small");
  P.termsLink = linkButton(ui, "Terms");
  P.separator = ui.createText("-", kTermsTextColor, "small");
  P.privacyLink = linkButton(ui, "Privacy");
  for (const UINodePtr& n : {UINodePtr(P.termsText), UINodePtr(P.termsLink), UINodePtr(P.separator),
                             UINodePtr(P.privacyLink)}) {
    n->setParent(f->terms);
  }
  const std::string site = "https://" + world_.require<ShellLinks>().makerSite;
  World* world = &world_;
  P.termsLink->setOnRelease([world, site] { world->platform().deviceBridge().showWebPage(site + "/terms-of-use"); });
  P.privacyLink->setOnRelease(
      [world, site] { world->platform().deviceBridge().showWebPage(site + "/privacy-policy"); });

  auto content = world_.require<ModalModule>().createContent();
  content->title = "Who are you?";
  content->icon = "🙂";
  content->closeButton = true;
  content->node = f->node;
  content->setBottomCenter({P.signUp});
  content->idealReducedContentSize = [weak](UINode&, double, double) -> std::optional<Vec2> {
    auto f = weak.lock();
    if (!f) return std::nullopt;
    return f->layout();
  };
  content->didBecomeActive = [weak](ModalContent&) {
    auto f = weak.lock();
    // A listener already in place is kept, as two of them would run the indicator at double speed.
    if (!f || f->tick) return;
    f->tick = f->world->require<LocalEvent>().Listen(LocalEvent::Name::Tick, [weak](const Args& args) {
      auto f = weak.lock();
      if (f && !args.empty()) f->onTick(args[0].asNumber().value_or(0));
    });
  };
  content->willResignActive = [weak](ModalContent&) {
    if (auto f = weak.lock()) f->resign();
  };
  f->content = content;

  const double margin = f->theme->modalMargin;
  // During this call the local pointer f keeps the form alive, and the placement function reaches
  // it through the weak one, so it does not depend on form_ being set.
  auto window = world_.require<ModalModule>().create<SignupModal>(
      content, [world, margin] { return world->screen().width() - 2 * margin; },
      [world] { return world->screen().height() - 100; },
      [weak](Modal& m, bool bounce) {
        if (auto f = weak.lock()) f->place(m, bounce);
      },
      &ui);
  // From here the window keeps the form alive after this function returns; without this the weak
  // handlers would find nothing.
  window->form_ = f;
  window->terms = f->terms;
  f->window = window;
  return window;
}

}  // namespace oblar
