// The Creations screen: the local user's own items, wearables and worlds in an item grid with
// three tabs and a "New" button, the creation forms it opens (a name checked as it is typed,
// a spinning template, Create), and the details of an own creation with its actions: edit in
// the item editor, duplicate, export, edit a world or its code.
//
// Contents are C++ objects derived from the modal content; every answer, timer and handler
// holds them weakly. A creation's answer that finds its form popped still marks the list for
// a new download and pushes nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/item_grid.hpp"
#include "platform/http.hpp"
#include "ui/modal.hpp"
#include "ui/pages.hpp"
#include "ui/uikit.hpp"

namespace oblar {

class World;
class SystemAccess;
struct Theme;
class CreationsScreen;

struct CreationsConfig {
  // The shared instance when null.
  UIKitInstance* uikit = nullptr;
};

namespace creations {

enum class What { Item, Wearable, World };

inline constexpr const char* kTitle = "Creations";
inline constexpr const char* kIcon = "🏗️";
inline constexpr const char* kFormIcon = "✨";
inline constexpr const char* kItemIcon = "⚔️";
inline constexpr const char* kItemTitle = "Item";
inline constexpr const char* kNewItem = "✨ New ⚔️";
inline constexpr const char* kNewWearable = "✨ New 👕";
inline constexpr const char* kNewWorld = "✨ New 🌎";
inline constexpr const char* kEdit = "✏️ Edit";
inline constexpr const char* kCode = "🤓 Code";
inline constexpr const char* kDuplicate = "📑 Duplicate";
inline constexpr const char* kExport = "📤";
inline constexpr const char* kPrevious = "⬅️";
inline constexpr const char* kNext = "➡️";
inline constexpr const char* kCreating = "Creating...";
inline constexpr const char* kNameTaken = "❌ You already have an item with that name!";
inline constexpr const char* kError = "❌ Sorry, there's been an error.";
inline constexpr const char* kWorldIcon = "official.world_icon";
inline constexpr double kFetchDelay = 0.22;
inline constexpr double kFormStartSize = 300;
inline constexpr double kFormMaxWidth = 600;
inline constexpr double kFormMaxHeight = 500;
inline constexpr double kPreviewMax = 200;

// A template of a form: the category it creates (absent for a plain item), the app-bundle
// shape it shows and the Create button's label.
struct Template {
  std::optional<std::string> category;
  std::string shape;
  std::string button;
};
const std::vector<Template>& templates(What what, bool duplicate);
std::string formTitle(What what, bool duplicate);
std::string placeholder(What what);
std::string explanation(What what);

enum class Tone { Plain, Negative, Positive };
struct Message {
  std::string text;
  Tone tone = Tone::Plain;
  bool operator==(const Message&) const = default;
};
// What the message text shows for the typed name: the explanation while it is empty, else the
// name check's refusal or the accepted name (an item's with the username).
Message liveMessage(What what, std::string_view name, std::string_view username);
// The template after `current` (from 1), wrapping round.
int nextTemplate(int current, int count);
int previousTemplate(int current, int count);

// The form's sizes: the preview's side and the node's height, for a node of `width` by
// `height` with an input ti high, a message tt high and arrows `arrows` wide together.
struct FormLayout {
  double preview = 0;
  double height = 0;
};
FormLayout formLayout(double width, double height, double ti, double tt, double padding, double arrows);

}  // namespace creations

// A creation form: New Item, New Wearable, Duplicate Item or New World.
class CreationForm : public ModalContent {
 public:
  ~CreationForm();

  creations::What what() const { return what_; }
  const std::optional<std::string>& original() const { return original_; }
  // From 1.
  int currentCategory() const { return current_; }
  const creations::Template& currentTemplate() const;
  const UINodePtr& formNode() const { return node_; }
  const std::shared_ptr<ShapeNode>& preview() const { return preview_; }
  const std::shared_ptr<TextInputNode>& input() const { return input_; }
  const std::shared_ptr<TextNode>& message() const { return message_; }
  const std::shared_ptr<ButtonNode>& previousButton() const { return previous_; }
  const std::shared_ptr<ButtonNode>& nextButton() const { return next_; }
  const std::shared_ptr<ButtonNode>& createButton() const { return create_; }
  bool creating() const { return request_.isActive(); }
  bool removed() const { return !node_ || node_->isRemoved(); }

  void nextCategory();
  void previousCategory();
  // The release of the Create button.
  void create();
  // Lays the form out to its node's size.
  void layout();

 private:
  friend class CreationsScreen;
  CreationForm(World& world, const SystemAccess& access, UIKitInstance& ui, creations::What what,
               std::optional<std::string> original, std::weak_ptr<CreationsScreen> screen);
  void build();
  void buildNode();
  void loadOriginal();
  void showTemplate();
  void onNameChange();
  void showMessage(const creations::Message& message);
  void placeMessage();
  void onCreated(std::optional<ApiError> err, const std::optional<ItemRecord>& item,
                 const std::optional<WorldRecord>& world, std::optional<std::string> category);
  std::shared_ptr<CreationForm> self();
  UIKitInstance& ui() const;

  World& world_;
  const SystemAccess& access_;
  std::weak_ptr<UIKitInstance> ui_;
  std::shared_ptr<const Theme> theme_;
  creations::What what_;
  std::optional<std::string> original_;
  std::weak_ptr<CreationsScreen> screen_;
  int current_ = 1;
  double width_ = creations::kFormStartSize;
  double height_ = creations::kFormStartSize;
  double spin_ = 0;
  UINodePtr node_;
  std::shared_ptr<ShapeNode> preview_;
  std::shared_ptr<TextInputNode> input_;
  std::shared_ptr<TextNode> message_;
  std::shared_ptr<ButtonNode> previous_, next_, create_;
  RequestHandle request_;
  RequestHandle originalLoad_;
};
using CreationFormPtr = std::shared_ptr<CreationForm>;

// The Creations content.
class CreationsScreen : public ModalContent {
 public:
  ~CreationsScreen();

  const ItemGridPtr& grid() const { return grid_; }
  const std::shared_ptr<PagesNode>& pager() const { return pager_; }
  const std::shared_ptr<ButtonNode>& newButton() const { return newButton_; }
  const std::string& username() const { return username_; }
  // What the New button opens.
  creations::What newWhat() const { return newWhat_; }
  // Set by a creation or a world rename; the next activation downloads the list again.
  bool gridNeedRefresh = false;

  // A form on this screen's instance; `original` (an item reference) makes a duplicate.
  CreationFormPtr createNewContent(creations::What what, std::optional<std::string> original = std::nullopt);
  // The grid's onOpen: the details of an item or world cell, pushed on this screen.
  void openCell(const GridCellPtr& cell);

  // The contents the screen builds for a creation; also used by its forms.
  ModalContentPtr itemContent(const GridCellPtr& cell, std::optional<std::string> category, bool exportButton);
  ModalContentPtr worldContent(const GridCellPtr& cell, bool followTitle);

 private:
  friend class Creations;
  friend class CreationForm;
  CreationsScreen(World& world, const SystemAccess& access, UIKitInstance& ui);
  void build();
  void setNew(creations::What what);
  void launchEditor(const std::string& itemFullName, const std::optional<std::string>& category);
  void exportItem(const GridCell& cell);
  std::shared_ptr<CreationsScreen> self();
  UIKitInstance& ui() const;

  World& world_;
  const SystemAccess& access_;
  std::weak_ptr<UIKitInstance> ui_;
  std::shared_ptr<const Theme> theme_;
  std::string username_;
  ItemGridPtr grid_;
  std::shared_ptr<PagesNode> pager_;
  std::shared_ptr<ButtonNode> newButton_;
  creations::What newWhat_ = creations::What::Item;
};
using CreationsScreenPtr = std::shared_ptr<CreationsScreen>;

class Creations {
 public:
  static constexpr std::string_view kName = "creations";
  // Creating and launching need the privileged interface.
  Creations(World& world, const SystemAccess& access);

  CreationsScreenPtr createModalContent(const CreationsConfig& config = {});

 private:
  World& world_;
  const SystemAccess& access_;
};

}  // namespace oblar
