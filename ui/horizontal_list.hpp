// The horizontal list: a row of buttons on a transparent frame, one for each entry that has
// an action.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.hpp"
#include "platform/values.hpp"

namespace oblar {

class ButtonNode;
class FrameNode;
class World;
struct Theme;

namespace horizontal_list {

using ReleaseAction = std::function<void(ButtonNode&)>;

// One entry; every field is optional. A nil `tab` marks no tab.
struct Entry {
  std::optional<std::string> text;
  ReleaseAction onRelease;
  std::optional<RgbaColor> color;
  std::optional<RgbaColor> textColor;
  Value tab;
  Value tabParent;
};

// The gap between buttons and the defaults of the entries.
struct Config {
  std::optional<double> padding;
  std::optional<std::string> text;
  ReleaseAction onRelease;
  std::optional<RgbaColor> color;
  std::optional<RgbaColor> textColor;
  Value tabParent;
};

// An entry with the configuration's defaults filled in.
struct ButtonSpec {
  std::string text;
  ReleaseAction onRelease;
  // With a colour, the button's idle background and text colours; absent keeps the theme's.
  std::optional<RgbaColor> color;
  RgbaColor textColor;
  Value tab;
  Value tabParent;
};

// Absent when neither the entry nor the configuration has an action.
std::optional<ButtonSpec> resolveEntry(const Entry& entry, const Config& config);

// Left edges of a row of buttons of these widths, `gap` apart, from 0.
std::vector<double> rowPositions(const std::vector<double>& widths, double gap);
// The widths added up with a gap between each two neighbours; 0 for none.
double rowWidth(const std::vector<double>& widths, double gap);

}  // namespace horizontal_list

// Each button the list makes carries, in its object's fields, "t" = "button" and, for a tab
// entry, "tab" and "tabParent".
class HorizontalList {
 public:
  static constexpr std::string_view kName = "horizontal_list";

  struct Result {
    // Transparent, on the shared instance, with no parent: the caller gives it one. It is
    // as wide as the buttons and their gaps and as high as the tallest button.
    std::shared_ptr<FrameNode> frame;
    std::vector<std::shared_ptr<ButtonNode>> buttons;
  };

  explicit HorizontalList(World& world) : world_(world) {}

  // One button for each entry with an action, in order; laid out when the frame is given a
  // parent and whenever that parent changes size.
  Result create(const std::vector<horizontal_list::Entry>& data, const horizontal_list::Config& config = {});

 private:
  World& world_;
};

}  // namespace oblar
