// The item details view: one item or wearable in a modal, with a large spinning preview, its
// name, age, author, description, like count and a "📑 Copy Name" button. Explore mode shows
// somebody's item (the author opens a profile, the count likes and unlikes); create mode shows
// one of the user's own (a "✏️" button edits the description).
//
// `create` gives an ItemDetails beside its view node; the owner puts the node into a modal
// content of its own. The node's scene object keeps the view alive, so it lives as long as its
// node. Answers and timers hold the view weakly and are dropped once the node is removed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/item_grid.hpp"
#include "platform/timers.hpp"
#include "ui/modal.hpp"
#include "ui/uikit.hpp"

namespace oblar {

class World;
struct Theme;

enum class DetailsMode { Explore, Create };

// What an author button asks for: the profile of another user (not the local one).
struct ProfileRequest {
  std::string username;
  std::string userID;
  UIKitInstance* uikit = nullptr;
};
// Makes the profile content; the view pushes it. Absent: the author button does nothing.
using ProfileFactory = std::function<ModalContentPtr(const ProfileRequest& request)>;
// Shows a failure ("❌ " + the error) in the menu's alert. Absent: the console gets it.
using DetailsAlert = std::function<void(const std::string& message)>;

namespace item_details {

inline constexpr double kInitialSize = 400;
inline constexpr double kPreviewSize = 350;
inline constexpr double kMinDetails = 200;
inline constexpr double kLayoutDelay = 0.01;
inline constexpr double kCopiedTime = 1;
inline constexpr std::size_t kDescriptionLimit = 10000;
inline constexpr const char* kCopyName = "📑 Copy Name";
inline constexpr const char* kCopied = "📑 Copied!";
inline constexpr const char* kNoLikes = "❤️ …";
inline constexpr const char* kInitialAge = "🌎 2 days ago (v1)";
inline constexpr const char* kEmptyDescription = "Items are easier to find with a description!";

// "🌎 1 day ago", "🌎 3 hours ago", "🌎 1.5 years ago", "🌎 2 years ago".
std::string ageText(double count, std::string_view unit);
// "❤️ " + the count floored.
std::string likesText(double count);
// The count a like toggle shows: `base`, one more or one less when `liked` differs from
// `original`; never below 0.
double toggledLikes(double base, bool liked, bool original);

// Opens the device's text editor on a description ("How would you describe that " + `what`
// + "?"), the kit turned off meanwhile; `done` gets the text when the user confirms.
void editDescription(World& world, const std::shared_ptr<UIKitInstance>& ui, const std::string& text,
                     const std::string& what, std::function<void(const std::string&)> done);
// Stores a new side length; a change plans one layout kLayoutDelay later unless one waits, so
// a width and a height set together lay the view out once.
void mergeResize(World& world, TimerHandle& timer, double& stored, std::optional<double> value,
                 std::function<void()> layout);
// Tells a failure ("❌ " + error) through `alert`, or on the console without one.
void tellFailure(World& world, const DetailsAlert& alert, const std::string& error);

}  // namespace item_details

struct ItemDetailsConfig {
  DetailsMode mode = DetailsMode::Explore;
  // The shared instance when null.
  UIKitInstance* uikit = nullptr;
  ProfileFactory createProfile{};
  DetailsAlert alert{};
};

class ItemDetails : public std::enable_shared_from_this<ItemDetails> {
 public:
  // The view's elements; those of the other mode are null.
  struct Elements {
    std::shared_ptr<FrameNode> nameArea, infoArea, descriptionArea, shapeArea;
    std::shared_ptr<TextNode> name, publishDate, description;
    // create mode: the "by" text and the green " @repo"; explore mode: the "by..." button.
    std::shared_ptr<TextNode> byText, author;
    std::shared_ptr<ButtonNode> byBtn;
    std::shared_ptr<ButtonNode> commentsBtn, copyNameBtn, signalBtn, likeBtn, editDescriptionBtn;
    // create mode.
    std::shared_ptr<TextNode> likes;
    // The preview; null before loadCell.
    std::shared_ptr<ShapeNode> shape;
  };

  ~ItemDetails();
  ItemDetails(const ItemDetails&) = delete;
  ItemDetails& operator=(const ItemDetails&) = delete;

  // The view node; null once removed. Its Width and Height are the view's size.
  UINodePtr node() const;
  bool removed() const;
  DetailsMode mode() const { return config_.mode; }
  const Elements& elements() const { return el_; }
  const GridCellPtr& cell() const { return cell_; }

  // Shows the cell and starts the requests; owners call it once.
  void loadCell(const GridCellPtr& cell);
  // Lays the view out; nothing before loadCell.
  void refresh();
  // Loads the item by its full name and replaces the preview.
  void reloadShape();
  // Shows the age line again from the cell's creation time.
  void reloadInfo();

  // Explore mode.
  bool liked() const { return liked_; }
  bool originalLiked() const { return originalLiked_; }
  std::optional<double> originalLikes() const { return originalLikes_; }
  const std::optional<std::string>& authorId() const { return authorId_; }
  bool descriptionEmpty() const { return descriptionEmpty_; }
  bool layoutPending() const { return layoutTimer_.isActive(); }

  // Owner field, explore mode: the content that shows the view (the author's profile is
  // pushed on it).
  std::weak_ptr<ModalContent> content;

 private:
  friend class ItemDetailsModule;
  ItemDetails(World& world, UIKitInstance& ui, ItemDetailsConfig config);
  void build();
  void buildExplore();
  void buildCreate();
  void setSize(int axis, std::optional<double> value);
  void askAuthor();
  void askItem();
  void onItem(const ItemRecord& item);
  void setDescription(const std::optional<std::string>& text);
  void setPreview(const std::shared_ptr<VoxelShape>& shape, double width, double height, Vec2 pos);
  void toggleLike();
  void showLikes();
  void copyName();
  void editDescription();
  void onDescriptionDone(const std::string& text);
  void tick(double dt);
  void layoutPortrait(double w, double h);
  void layoutLandscape(double w, double h);
  void layoutDetails(double x, double top, double width, double height);
  void placeDescription();
  void alert(const std::string& error);
  UIKitInstance& ui() const;

  World& world_;
  std::weak_ptr<UIKitInstance> ui_;
  std::shared_ptr<const Theme> theme_;
  ItemDetailsConfig config_;
  std::weak_ptr<UINode> node_;
  Elements el_;
  GridCellPtr cell_;
  std::optional<std::string> id_;
  std::optional<std::int64_t> created_;
  std::optional<std::string> copyName_;
  double width_ = item_details::kInitialSize;
  double height_ = item_details::kInitialSize;
  bool liked_ = false;
  bool originalLiked_ = false;
  std::optional<double> originalLikes_;
  std::optional<std::string> authorId_;
  bool descriptionEmpty_ = false;
  std::uint64_t taps_ = 0;
  double spin_ = 0;
  TimerHandle layoutTimer_;
};
using ItemDetailsPtr = std::shared_ptr<ItemDetails>;

class ItemDetailsModule {
 public:
  static constexpr std::string_view kName = "item_details";
  explicit ItemDetailsModule(World& world) : world_(world) {}

  ItemDetailsPtr create(const ItemDetailsConfig& config = {});

 private:
  World& world_;
};

}  // namespace oblar
