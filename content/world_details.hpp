// The world details screen: one world in a modal, with its thumbnail or a spinning preview, its
// age, author, description, like and view counts. Explore mode shows a published world (the
// author opens a profile, the count likes and unlikes); create mode shows one of the user's own
// (the title stands in an input that can be submitted, the description can be edited).
//
// `create` gives the modal content itself; its node is the view. Answers and timers hold the
// screen weakly and are dropped once the view is removed, except a successful title change:
// it holds the content until it answers and always reaches `onContentUpdate`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/item_details.hpp"
#include "content/item_grid.hpp"
#include "platform/timers.hpp"
#include "ui/modal.hpp"
#include "ui/uikit.hpp"

namespace oblar {

class World;
struct Theme;

namespace world_details {

inline constexpr const char* kIcon = "🌎";
inline constexpr const char* kInitialAge = "🌎 . ... ago (v1)";
inline constexpr const char* kEmptyDescription = "Worlds are easier to find with a description!";
inline constexpr const char* kEdit = "✏️";
inline constexpr const char* kSubmit = "✅";

// "👁 " + the count floored, 0 when absent.
std::string viewsText(std::optional<double> views);

}  // namespace world_details

struct WorldDetailsConfig {
  std::string title = "";
  DetailsMode mode = DetailsMode::Explore;
  // The shared instance when null.
  UIKitInstance* uikit = nullptr;
  ProfileFactory createProfile{};
  DetailsAlert alert{};
};

class WorldDetails : public ModalContent {
 public:
  // The screen's elements; those of the other mode are null.
  struct Elements {
    std::shared_ptr<FrameNode> nameArea, infoArea, descriptionArea, shapeArea;
    // create mode: the title input and its "✏️" / "✅" button.
    std::shared_ptr<TextInputNode> name;
    std::shared_ptr<ButtonNode> editNameBtn;
    std::shared_ptr<TextNode> publishDate, description, views;
    // create mode: "by" and the green " @repo"; explore mode: the "by @…" button.
    std::shared_ptr<TextNode> by, author;
    std::shared_ptr<ButtonNode> byBtn;
    std::shared_ptr<ButtonNode> signalBtn, likeBtn, editDescriptionBtn;
    // create mode.
    std::shared_ptr<TextNode> likes;
    // The voxel preview; null while a thumbnail is shown.
    std::shared_ptr<ShapeNode> shape;
  };

  ~WorldDetails();

  DetailsMode mode() const { return config_.mode; }
  const Elements& elements() const { return el_; }
  const GridCellPtr& cell() const { return cell_; }
  // The view node; null once removed.
  UINodePtr view() const;
  bool removed() const;

  // Shows the cell and asks for the world; owners call it once.
  void loadCell(const GridCellPtr& cell);
  // Lays the view out; nothing while there is neither a preview nor a thumbnail.
  void refresh();

  // Called with the answered world after every successful title change, also once the screen
  // was closed.
  std::function<void(const WorldRecord& world)> onContentUpdate;

  bool liked() const { return liked_; }
  bool originalLike() const { return originalLike_; }
  bool descriptionEmpty() const { return descriptionEmpty_; }
  bool layoutPending() const { return layoutTimer_.isActive(); }

 private:
  friend class WorldDetailsModule;
  WorldDetails(World& world, UIKitInstance& ui, WorldDetailsConfig config);
  void build();
  void buildExplore();
  void buildCreate();
  void setSize(int axis, std::optional<double> value);
  void askWorld();
  void onWorld(const WorldRecord& world);
  void setDescription(const std::optional<std::string>& text);
  void checkName();
  void onNameFocus();
  void submitName();
  void toggleLike();
  void editDescription();
  void onDescriptionDone(const std::string& text);
  void tick(double dt);
  void layoutPortrait(double w, double h);
  void layoutLandscape(double w, double h);
  // The like element and the views text under the preview of the last layout.
  void placeLikeRow();
  void placeDetails(double x, double top, double width, double height);
  void placeDescription();
  void alert(const std::string& error);
  std::shared_ptr<WorldDetails> self();
  UIKitInstance& ui() const;

  World& world_;
  std::weak_ptr<UIKitInstance> ui_;
  std::shared_ptr<const Theme> theme_;
  WorldDetailsConfig config_;
  std::weak_ptr<UINode> view_;
  Elements el_;
  GridCellPtr cell_;
  std::optional<std::string> id_;
  // The cell's thumbnail when its bytes are an image.
  std::optional<ByteData> thumbnail_;
  double width_ = item_details::kInitialSize;
  double height_ = item_details::kInitialSize;
  bool liked_ = false;
  bool originalLike_ = false;
  bool descriptionEmpty_ = false;
  bool editing_ = false;
  std::uint64_t taps_ = 0;
  double spin_ = 0;
  // The preview's square in the last layout.
  double previewX_ = 0, previewBottom_ = 0, side_ = 0;
  bool portrait_ = false;
  TimerHandle layoutTimer_;
};
using WorldDetailsPtr = std::shared_ptr<WorldDetails>;

class WorldDetailsModule {
 public:
  static constexpr std::string_view kName = "world_details";
  explicit WorldDetailsModule(World& world) : world_(world) {}

  // The content, titled config.title, with the icon "🌎" and the view as its node.
  WorldDetailsPtr create(const WorldDetailsConfig& config = {});

 private:
  World& world_;
};

}  // namespace oblar
