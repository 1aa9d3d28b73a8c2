/*
 * Runs a modal login form from opening to a single answer. open() resets the state, builds the
 * scene objects, draws them and captures input; key() and release() then edit the fields or lead
 * to submit() or cancel(). The server's reply comes back through answered(), which either stores
 * the credentials and closes or redraws with a message. Success and cancelling both end in
 * close(), which tears everything down before it calls the caller back. The request handle doubles
 * as the pending state, during which only cancelling works.
 */
#include "platform/login_screen.hpp"

#include "platform/camera.hpp"
#include "platform/image_quad.hpp"
#include "platform/json.hpp"
#include "platform/screen.hpp"
#include "platform/text_label.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

// Key codes as the platform sends them.
constexpr int kEscape = 1, kReturn = 2, kNumpadReturn = 3, kTab = 4, kBackspace = 5;
constexpr double kPanelWidth = 360, kPanelHeight = 250, kRow = 34, kMargin = 16;
const RgbaColor kShade(0, 0, 0, 220);
const RgbaColor kPanel(40, 40, 40, 255);
const RgbaColor kField(80, 80, 80, 255);
const RgbaColor kFocused(38, 130, 204, 255);
const RgbaColor kSignIn(139, 195, 74, 255);
const RgbaColor kGrey(200, 200, 200, 255);

// Removes one whole UTF-8 character: continuation bytes (10xxxxxx) are popped until a lead byte
// goes too, so "é", two bytes long, disappears in one step.
void dropLastCharacter(std::string& text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

// A single control byte refuses the whole input. Bytes from 0x80 up pass, so UTF-8 text beyond
// ASCII can be typed.
bool printable(const std::string& chars) {
  if (chars.empty()) return false;
  for (unsigned char c : chars) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

// The scene objects of the open form; parts_ is null while it is closed.
struct LoginScreen::Parts {
  std::shared_ptr<SceneCamera> camera;
  SceneObjectPtr root;
  std::shared_ptr<ImageQuad> shade, panel;
  std::shared_ptr<TextLabel> title, usernameLabel, username, passwordLabel, password, signIn, cancel, message;
  Vec2 origin;  // the panel's bottom left on screen

  // The rectangle of a label on screen.
  bool hits(const std::shared_ptr<TextLabel>& l, const Vec2& p) const {
    // Positions are relative to the root, which sits at the screen's bottom left, and labels are
    // anchored at their own bottom left, so they compare directly with a pointer position.
    const Vec3 at = l->localPosition();
    const double x = at.x, y = at.y;
    return p.x >= x && p.x <= x + l->width() && p.y >= y && p.y <= y + l->height();
  }
};

LoginScreen::LoginScreen(World& world) : world_(world) {}

// Takes the form down as close() does, but without calling the login callback.
LoginScreen::~LoginScreen() {
  *alive_ = false;
  request_.cancel();
  // The capture is given back only if this screen still holds it, so another holder keeps its own.
  if (world_.input().capture() == this) world_.input().setCapture(nullptr);
  if (parts_) {
    parts_->camera->removeFromParent();
    parts_->root->removeFromParent();
  }
  if (open_) world_.platform().accounts().setPlatformScreenOpen(world_.platform().systemAccess(), false);
}

void LoginScreen::open(Accounts::LoginCallback callback) {
  if (open_) {
    // Only the new caller is refused; the first callback stays in place for the open form.
    if (callback) callback(false, std::nullopt);
    return;
  }
  open_ = true;
  callback_ = std::move(callback);
  field_ = Field::Username;
  username_.clear();
  password_.clear();
  message_.clear();
  build();
  draw();
  world_.input().setCapture(this);
  world_.platform().accounts().setPlatformScreenOpen(world_.platform().systemAccess(), true);
}

void LoginScreen::build() {
  const auto& s = world_.screen();
  parts_ = std::make_unique<Parts>();
  auto& P = *parts_;
  P.camera = SceneCamera::create("LoginCamera");
  P.camera->setProjection(Projection::Orthographic);
  // A view as large as the screen makes one world unit one screen point.
  P.camera->setViewSize(s.size());
  P.camera->setFarPlane(1000);
  P.camera->setLayers(RenderLayers{kLayer});
  world_.root()->addChild(P.camera);
  P.root = SceneObject::create("LoginRoot");
  // Shifts the origin from the centre of the view to its bottom left corner. The depth of 500 lies
  // within the far plane of 1000.
  P.root->setLocalPosition(Vec3(-s.width() / 2, -s.height() / 2, 500));
  world_.root()->addChild(P.root);
  // Keeps x and y and sets only the depth: shade at 2, panel at 1, labels at 0, with the smaller
  // depth in front.
  auto layer = [&](SceneObject& o, double z) {
    o.setLayers(RenderLayers{kLayer});
    o.setUnlit(true);
    o.setPhysicsKind(PhysicsKind::Disabled);
    o.setLocalPosition(Vec3(o.localPosition().x, o.localPosition().y, z));
  };
  auto quad = [&](const RgbaColor& color, double z) {
    auto q = ImageQuad::create();
    q->setColor(color);
    q->setAnchor({0, 0});
    P.root->addChild(q);
    layer(*q, z);
    return q;
  };
  P.shade = quad(kShade, 2);
  P.shade->setWidth(s.width());
  P.shade->setHeight(s.height());
  P.panel = quad(kPanel, 1);
  P.panel->setWidth(kPanelWidth);
  P.panel->setHeight(kPanelHeight);
  // Centres the panel: on an 800 by 600 screen its corner is at (220, 175).
  P.origin = Vec2(s.width() / 2 - kPanelWidth / 2, s.height() / 2 - kPanelHeight / 2);
  P.panel->setLocalPosition(Vec3(P.origin.x, P.origin.y, 1));
  auto label = [&](const std::string& text, double x, double y) {
    auto l = TextLabel::create(world_.text(), text);
    l->setAnchor({0, 0});
    l->setKind(TextKind::World);
    l->setColor(RgbaColor::white());
    l->setBackgroundColor(RgbaColor::transparent());
    P.root->addChild(l);
    l->setLocalPosition(Vec3(P.origin.x + x, P.origin.y + y, 0));
    layer(*l, 0);
    return l;
  };
  // Rows go down from 250 - 16 - 34 = 200 in steps of 34: title 200, username 166, password 132,
  // message 98. The buttons stand at 16.
  const double top = kPanelHeight - kMargin - kRow;
  P.title = label("Login", kMargin, top);
  P.usernameLabel = label("Username", kMargin, top - kRow);
  P.username = label("", kMargin + 110, top - kRow);
  P.passwordLabel = label("Password", kMargin, top - 2 * kRow);
  P.password = label("", kMargin + 110, top - 2 * kRow);
  P.message = label("", kMargin, top - 3 * kRow);
  P.signIn = label("Sign In", kPanelWidth - kMargin - 90, kMargin);
  P.cancel = label("Cancel", kMargin, kMargin);
  P.signIn->setBackgroundColor(kSignIn);
  P.cancel->setBackgroundColor(kField);
  P.usernameLabel->setColor(kGrey);
  P.passwordLabel->setColor(kGrey);
}

void LoginScreen::draw() {
  if (!parts_) return;
  auto& P = *parts_;
  P.username->setText(username_);
  // Never the password itself: one dot a byte.
  P.password->setText(std::string(password_.size(), '*'));
  // A request under way hides any message.
  P.message->setText(pending() ? "Signing in..." : message_);
  P.message->setColor(message_.empty() || pending() ? kGrey : RgbaColor(251, 206, 0, 255));
  for (auto [l, f] : {std::pair{P.username, Field::Username}, std::pair{P.password, Field::Password}}) {
    l->setBackgroundColor(field_ == f ? kFocused : kField);
    l->setMaxWidth(0);
  }
}

Vec2 LoginScreen::signInPoint() const {
  if (!parts_) return {};
  const Vec3 at = parts_->signIn->localPosition();
  return {at.x + parts_->signIn->width() / 2, at.y + parts_->signIn->height() / 2};
}

Vec2 LoginScreen::cancelPoint() const {
  if (!parts_) return {};
  const Vec3 at = parts_->cancel->localPosition();
  return {at.x + parts_->cancel->width() / 2, at.y + parts_->cancel->height() / 2};
}

void LoginScreen::key(const std::string& chars, int keyCode, int modifiers, bool down) {
  (void)modifiers;
  if (!open_ || !down) return;
  // Checked before the pending test, so Escape also gives up on a request under way.
  if (keyCode == kEscape) return cancel();
  if (pending()) return;
  std::string& text = field_ == Field::Username ? username_ : password_;
  if (keyCode == kTab) {
    field_ = field_ == Field::Username ? Field::Password : Field::Username;
  } else if (keyCode == kReturn || keyCode == kNumpadReturn) {
    if (field_ == Field::Username) {
      field_ = Field::Password;
    } else {
      // Returns without drawing, since submit() draws by itself or has nothing to change.
      return submit();
    }
  } else if (keyCode == kBackspace) {
    dropLastCharacter(text);
  } else if (printable(chars)) {
    const std::size_t cap = field_ == Field::Username ? kMaxUsername : kMaxPassword;
    // Caps count bytes, and input that would pass one is dropped whole: with 63 of 64 bytes used,
    // a two-byte character is not added.
    if (text.size() + chars.size() <= cap) text += chars;
  }
  draw();
}

void LoginScreen::release(const Vec2& point) {
  if (!open_ || !parts_) return;
  auto& P = *parts_;
  // Like Escape, the cancel button works while a request is pending.
  if (P.hits(P.cancel, point)) return cancel();
  if (pending()) return;
  if (P.hits(P.signIn, point)) return submit();
  // A press on the caption selects its field too.
  if (P.hits(P.username, point) || P.hits(P.usernameLabel, point)) field_ = Field::Username;
  if (P.hits(P.password, point) || P.hits(P.passwordLabel, point)) field_ = Field::Password;
  draw();
}

void LoginScreen::submit() {
  // Return and the button both lead here, as can outside callers, so a second request is refused
  // while one runs.
  if (!open_ || pending()) return;
  if (username_.empty() || password_.empty()) {
    message_ = "❌ username and password required";
    return draw();
  }
  message_.clear();
  auto& http = world_.platform().http();
  // The reply may come after this screen is destroyed. The flag dies with the screen, so the weak
  // pointer tells whether `this` may still be used.
  std::weak_ptr<bool> alive = alive_;
  request_ = http.post(http.apiOrigin() + "/login", {},
                       Value::map({{"username", Value(username_)}, {"password", Value(password_)}}),
                       [this, alive](const HttpResponse& r) {
                         if (!alive.expired()) answered(r);
                       });
  // Drawn once request_ is set, so that the form shows the pending text.
  draw();
}

void LoginScreen::answered(const HttpResponse& r) {
  // Ends the pending state first; otherwise draw() would go on showing "Signing in..." in place of
  // the result.
  request_ = {};
  const JsonDecoded d = r.status == 200 ? JsonCodec::decode(r.text()) : JsonDecoded{};
  const Value c = d.value.get("credentials");
  // Kept in named variables because asText() gives pointers, which must not outlive the values
  // they point into.
  const Value idValue = c.get("user-id"), tokenValue = c.get("token");
  const std::string *id = idValue.asText(), *token = tokenValue.asText();
  // A 200 reply with broken JSON or an absent or empty id or token fails here and ends as a
  // network error below.
  if (r.status == 200 && !d.error && id && token && !id->empty() && !token->empty()) {
    world_.platform().accounts().storeCredentials(world_.platform().systemAccess(), {*id, *token, username_});
    return close(true);
  }
  // The username stays, so a retry needs only the password.
  password_.clear();
  if (r.status == 401) {
    message_ = "❌ wrong username or password";
  } else if (r.status == 429) {
    message_ = "❌ too many attempts, try again later";
  } else {
    message_ = "❌ network error";
  }
  draw();
}

void LoginScreen::cancel() {
  if (open_) close(false);
}

void LoginScreen::close(bool success) {
  request_.cancel();
  request_ = {};
  open_ = false;
  password_.clear();
  if (world_.input().capture() == this) world_.input().setCapture(nullptr);
  if (parts_) {
    parts_->camera->removeFromParent();
    parts_->root->removeFromParent();
    parts_.reset();
  }
  // Moved out so that it runs at most once, even if it opens the form again.
  auto callback = std::move(callback_);
  callback_ = nullptr;
  world_.platform().accounts().setPlatformScreenOpen(world_.platform().systemAccess(), false);
  // Must come last. The callback may reopen the form, and clearing the open flag after that would
  // mark the new form closed. A success passes an empty AccountInfo, not the stored credentials.
  if (callback) callback(success, success ? std::optional(AccountInfo{}) : std::nullopt);
}

}  // namespace oblar
