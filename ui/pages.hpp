// The pager: a previous arrow, a "page/count" label and a next arrow. Its owner tells it the
// page count and the current page; it tells its owner when the user turns a page.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/values.hpp"
#include "ui/uikit.hpp"

namespace oblar {

struct Theme;

namespace pages {

inline constexpr const char* kNextArrow = "\u27A1\uFE0F";
inline constexpr const char* kPreviousArrow = "\u2B05\uFE0F";

// The page count and the current page. Both stay at least 1; the page may stand above the
// count when the owner sets it so.
struct PagerState {
  int nbPages = 1;
  int page = 1;

  void setNbPages(int n) { nbPages = n < 1 ? 1 : n; }
  void setPage(int n) { page = n < 1 ? 1 : n; }
  // An arrow press: moves one page, clamped to 1..nbPages. Gives the page to report to the
  // owner, or nothing when the move was clamped.
  std::optional<int> next();
  std::optional<int> previous();

  bool previousEnabled() const { return page > 1; }
  bool nextEnabled() const { return page < nbPages; }
  // "page/nbPages".
  std::string label() const;
};

struct PagerLayout {
  Vec2 previous;
  Vec2 label;
  Vec2 next;
};

// Places the parts side by side, `padding` apart, each centred on the pager's height.
PagerLayout layoutPager(const Vec2& previousSize, const Vec2& labelSize, const Vec2& nextSize, double height,
                        double padding);

}  // namespace pages

// A pager. Its node is a plain node holding the two arrows and the label; the node keeps the
// pager alive, so a pager lives as long as its node.
class PagesNode : public std::enable_shared_from_this<PagesNode> {
 public:
  using PageDidChange = std::function<void(int page)>;

  // The pager's node; null once it was removed.
  UINodePtr node() const { return node_.lock(); }
  const std::shared_ptr<ButtonNode>& nextArrow() const { return next_; }
  const std::shared_ptr<ButtonNode>& previousArrow() const { return previous_; }
  const std::shared_ptr<TextNode>& label() const { return label_; }

  int nbPages() const { return state_.nbPages; }
  int page() const { return state_.page; }
  // Each clamps to at least 1 and lays out again; the callback is not called.
  void setNbPages(int n);
  void setPage(int n);
  // Called with the new page after an arrow press changed it; empty removes it.
  void setPageDidChange(PageDidChange callback) { pageDidChange_ = std::move(callback); }

  // Writes the label, blanks and disables the arrows that lead nowhere (each keeping its size)
  // and places the parts.
  // The node's contentDidResize, whichever is installed, is neither run nor lost.
  void layout();

 private:
  friend class Pages;
  explicit PagesNode(std::shared_ptr<const Theme> theme) : theme_(std::move(theme)) {}
  void build(UIKitInstance& ui);
  void turn(bool forward);
  static void refreshArrow(ButtonNode& arrow, const char* text, bool enabled);

  std::shared_ptr<const Theme> theme_;
  std::weak_ptr<UINode> node_;
  std::shared_ptr<ButtonNode> next_;
  std::shared_ptr<ButtonNode> previous_;
  std::shared_ptr<TextNode> label_;
  pages::PagerState state_;
  PageDidChange pageDidChange_;
};

class Pages {
 public:
  static constexpr std::string_view kName = "pages";

  explicit Pages(World& world) : world_(world) {}

  // A pager on the instance's root (the shared instance when null), laid out once.
  std::shared_ptr<PagesNode> create(UIKitInstance* uikit = nullptr);

 private:
  World& world_;
};

}  // namespace oblar
