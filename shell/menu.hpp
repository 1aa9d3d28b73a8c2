// The system menu that every world carries: two full-screen layers of the system UI instance,
// the host of the one open modal window, the alert and the loading window above everything,
// whether the menu is active (and the callbacks told when that changes), the pad blockers
// while it is, the top and bottom bars and the main-menu content.
//
// Loading `menu` gives the `Menu` interface; the module's own operations (showModal, alerts,
// loading, the bars) are for the shell. The menu registers itself as play's menu link.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/timers.hpp"
#include "platform/value.hpp"
#include "play/avatar.hpp"
#include "play/menu_link.hpp"
#include "ui/modal.hpp"

namespace oblar {

class AlertInstance;
class LoadingModal;
class LocalEvent;
class LocalEventListener;
class MenuModule;
class SystemAccess;
class UIAvatarNode;
class World;

// The menu's modal keys.
struct ModalKeys {
  static constexpr int PROFILE = 1, CHAT = 2, FRIENDS = 3, SETTINGS = 4, COINS = 5, WORLDS = 6, BUILD = 7,
                       MARKETPLACE = 8, OBLAR_MENU = 9;
};
inline constexpr ModalKeys MODAL_KEYS{};

// An alert request. The positive button is always there: without its callback it reads "OK"
// and only closes the alert. The negative and neutral buttons exist only with their callbacks.
struct AlertConfig {
  std::optional<std::string> message;
  std::optional<std::string> positiveLabel;
  std::function<void()> positiveCallback;
  std::optional<std::string> negativeLabel;
  std::function<void()> negativeCallback;
  std::optional<std::string> neutralLabel;
  std::function<void()> neutralCallback;
};

// The argument of LocalAvatarUpdate: a map with one of "skinColors" (a map of the colours
// "skin1", "skin2", "nose", "mouth"), "eyesColor", "noseColor", "mouthColor", or "outfit" =
// true. A key of the wrong kind reads absent.
struct AvatarUpdate {
  std::optional<SkinColorSet> skinColors;
  std::optional<RgbaColor> eyesColor;
  std::optional<RgbaColor> noseColor;
  std::optional<RgbaColor> mouthColor;
  bool outfit = false;

  static AvatarUpdate fromValue(const Value& v);
  Value toValue() const;
};

// The menu's interface. It is what loading the menu gives; it has no setters.
class Menu final : public MenuInterface {
 public:
  // Become and resign callbacks are kept by identity: one added twice runs once.
  using ActiveCallback = std::shared_ptr<const std::function<void()>>;

  static constexpr std::string_view typeName() { return "Menu"; }
  static constexpr std::string_view toString() { return "[Menu]"; }

  // A null callback is ignored.
  void AddDidBecomeActiveCallback(ActiveCallback callback);
  void RemoveDidBecomeActiveCallback(const ActiveCallback& callback);
  void AddDidResignActiveCallback(ActiveCallback callback);
  void RemoveDidResignActiveCallback(const ActiveCallback& callback);
  // Play's registrations: each function becomes an entry of its own.
  void AddDidBecomeActiveCallback(Callback callback) override;
  void AddDidResignActiveCallback(Callback callback) override;

  // True while a modal, an alert or the loading window is shown, or a platform screen is open.
  bool IsActive() const override;
  // Signed in: shows the top bar, then acts as a release of its main-menu button.
  void Show();
  // Runs at the end of authentication, in the order added; at once when already signed in.
  // An empty callback is ignored.
  void OnAuthComplete(std::function<void()> callback);

  // Privileged: each raises its refusal unless `system` is the menu's own interface.
  void openURLWarning(const std::string& url, const SystemAccess& system);
  void loading(const std::optional<std::string>& message, const SystemAccess& system);
  void ShowAlert(const AlertConfig& config, const SystemAccess& system);

  // The top bar's height, its top safe-area inset included, shown or hidden.
  double Height() const;

 private:
  friend class MenuModule;
  explicit Menu(MenuModule& module) : module_(module) {}
  MenuModule& module_;
};

namespace menu {

// The natural size of each button of each grid row, top row first.
using GridSizes = std::vector<std::vector<Vec2>>;

struct GridLayout {
  // Each row's button width and the place of each button.
  std::vector<double> buttonWidth;
  std::vector<std::vector<Vec2>> positions;
  Vec2 size;
};

// The widest row: its buttons' widths with p between neighbours.
double maxRowWidth(const GridSizes& rows, double p);
// The rows at `width`, placed from the bottom with p between rows and buttons; a row of n
// buttons shares the width out evenly.
GridLayout layoutGrid(const GridSizes& rows, double width, double p);

// "🏆 %s 💰 %s", each value rounded down, or "…" while absent.
std::string infoText(std::optional<double> xp, std::optional<double> coins);

// The top bar's parts.
struct TopBar {
  std::shared_ptr<FrameNode> bar;
  std::shared_ptr<ButtonNode> oblarBtn, chatBtn, friendsBtn;
  std::shared_ptr<FrameNode> profileFrame;
  // The placeholder frame, then the head node's frame.
  UINodePtr avatar;
  // The head view once the filler ran; its head shape arrives later.
  std::shared_ptr<UIAvatarNode> head;
  std::shared_ptr<TextNode> username, info;
  std::shared_ptr<FrameNode> chatMessages;
  std::vector<std::shared_ptr<TextNode>> chatMessage;  // line 1 (newest) first
};

struct BottomBar {
  std::shared_ptr<FrameNode> bar;
  std::shared_ptr<TextNode> appVersion, notice;
};

}  // namespace menu

// The main menu's content: the grid of buttons and the bar buttons.
class OblarMenuContent : public ModalContent {
 public:
  std::shared_ptr<FrameNode> grid;
  std::shared_ptr<ButtonNode> home, friends, worlds, gallery, inventory, myItems, myWorlds, code, serverLink;
  std::shared_ptr<ButtonNode> settings, help;
  // Null unless the device runs Windows or macOS.
  std::shared_ptr<ButtonNode> exit;
  // Lays the grid out at the frame's width, never narrower than the widest row.
  void layoutGrid();
  // The grid's ideal size for an offered width.
  Vec2 idealSize(double offeredWidth);

 private:
  friend class MenuModule;
  menu::GridSizes naturalSizes() const;
  std::vector<std::vector<std::shared_ptr<ButtonNode>>> rows() const;
  void apply(const menu::GridLayout& layout);
  double p = 6;
  TimerHandle serverLinkTimer;
};

class MenuModule {
 public:
  static constexpr std::string_view kName = "menu";
  static constexpr double kMaxModalWidth = 1400;
  static constexpr double kEasingTime = 0.22;
  static constexpr double kEntranceDrop = 100;
  static constexpr double kFillerDelay = 0.1;
  static constexpr double kNotificationDelay = 10;
  static constexpr double kServerLinkDelay = 1.5;
  static constexpr double kAlertLayerDepth = -950;
  static RgbaColor BACKGROUND_COLOR_ON() { return {0, 0, 0, 200}; }
  static RgbaColor BACKGROUND_COLOR_OFF() { return {0, 0, 0, 0}; }
  static RgbaColor ALERT_BACKGROUND_COLOR_ON() { return BACKGROUND_COLOR_ON(); }
  static RgbaColor ALERT_BACKGROUND_COLOR_OFF() { return BACKGROUND_COLOR_OFF(); }
  static constexpr std::string_view kNotificationMessage =
      "Enable notifications to receive messages from your friends, and know when your creations are liked.";

  MenuModule(World& world, const SystemAccess& access);
  ~MenuModule();
  MenuModule(const MenuModule&) = delete;
  MenuModule& operator=(const MenuModule&) = delete;

  Menu& menu() { return menu_; }
  const Menu& menu() const { return menu_; }

  // The modal host.
  void showModal(std::optional<int> key);
  void closeModal();
  void showAlert(const AlertConfig& config);
  void showLoading(const std::string& text);
  void hideLoading();
  // Announces a change of IsActive and dims or clears the layers.
  void triggerCallbacks();
  double maxModalWidth() const;
  double maxModalHeight() const;
  void updateModalPosition(Modal& modal, bool forceBounce);
  // Follows the platform-screen flag: hides or shows the dialogs, disables the bar buttons.
  void refreshDisplay();

  // The end of authentication: shows the top bar, hides the bottom bar and runs the
  // OnAuthComplete callbacks in the order they were added.
  void authComplete();
  void showTopBar();
  void hideTopBar();
  void showBottomBar();
  void hideBottomBar();
  // A fresh main-menu content.
  std::shared_ptr<OblarMenuContent> getOblarMenuModalContent();

  // What is on screen.
  const std::shared_ptr<Modal>& activeModal() const { return activeModal_; }
  std::optional<int> activeModalKey() const { return activeModalKey_; }
  const std::shared_ptr<AlertInstance>& alertModal() const { return alertModal_; }
  const std::shared_ptr<LoadingModal>& loadingModal() const { return loadingModal_; }
  const std::shared_ptr<FrameNode>& background() const { return background_; }
  const std::shared_ptr<FrameNode>& alertBackground() const { return alertBackground_; }
  const menu::TopBar& topBar() const { return top_; }
  const menu::BottomBar& bottomBar() const { return bottom_; }
  std::optional<double> xp() const { return xp_; }
  std::optional<double> coins() const { return coins_; }
  UIKitInstance& ui() { return ui_; }

 private:
  friend class Menu;
  struct Layer;

  bool isActive() const;
  void addCallback(std::vector<Menu::ActiveCallback>& set, Menu::ActiveCallback callback);
  void checkAccess(const SystemAccess& system, std::string_view refusal) const;
  std::shared_ptr<Modal> buildModal(int key);
  std::shared_ptr<Modal> windowOf(const ModalContentPtr& content);
  void fadeLayer(Layer& layer, bool shown);
  void blockEvents();
  void unblockEvents();
  void openChat(const Args& args);
  void comingSoon();

  // Top bar, bottom bar and the filler.
  void buildTopBar();
  void buildBottomBar();
  void layoutTopBar();
  void layoutBottomBar();
  void writeInfo();
  void receiveChatMessage(const Args& args);
  void fillTopBar();
  void askBalance();
  void putHead(bool ignoreCache);
  void avatarUpdate(const Args& args);
  void askNotifications();

  // The main menu's actions.
  void buildMenuButtons(OblarMenuContent& content);
  void buildMenuBars(OblarMenuContent& content);
  void pushLinked(OblarMenuContent& content, const ModalContentPtr& next);
  void pushCreations(OblarMenuContent& content, std::size_t tab);
  void copyServerLink(const std::shared_ptr<OblarMenuContent>& content);

  World& world_;
  const SystemAccess& access_;
  LocalEvent& bus_;
  UIKitInstance& ui_;
  Menu menu_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::shared_ptr<Modal> activeModal_;
  std::optional<int> activeModalKey_;
  std::shared_ptr<AlertInstance> alertModal_;
  std::shared_ptr<LoadingModal> loadingModal_;
  bool cppMenuIsActive_ = false;
  bool wasActive_ = false;
  bool modalWasShown_ = false;
  bool alertWasShown_ = false;
  std::vector<Menu::ActiveCallback> didBecomeActiveCallbacks_;
  std::vector<Menu::ActiveCallback> didResignActiveCallbacks_;
  std::vector<std::shared_ptr<LocalEventListener>> blockedEvents_;
  std::vector<std::function<void()>> authCallbacks_;

  std::shared_ptr<FrameNode> background_, alertBackground_;
  std::unique_ptr<Layer> backgroundLayer_, alertLayer_;
  menu::TopBar top_;
  menu::BottomBar bottom_;
  std::optional<double> xp_;
  std::optional<double> coins_;
  bool laying_ = false;

  std::vector<std::shared_ptr<LocalEventListener>> listeners_;
  TimerHandle fillerTimer_;
  TimerHandle notificationTimer_;
};

}  // namespace oblar
