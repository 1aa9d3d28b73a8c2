#include "ui/horizontal_list.hpp"

namespace oblar::horizontal_list {

std::optional<ButtonSpec> resolveEntry(const Entry& entry, const Config& config) {
  ReleaseAction action = entry.onRelease ? entry.onRelease : config.onRelease;
  if (!action) return std::nullopt;
  ButtonSpec spec;
  spec.text = entry.text.value_or(config.text.value_or(""));
  spec.onRelease = std::move(action);
  spec.color = entry.color ? entry.color : config.color;
  spec.textColor = entry.textColor.value_or(config.textColor.value_or(RgbaColor::white()));
  if (!entry.tab.isNil()) {
    spec.tab = entry.tab;
    spec.tabParent = entry.tabParent.isNil() ? config.tabParent : entry.tabParent;
  }
  return spec;
}

std::vector<double> rowPositions(const std::vector<double>& widths, double gap) {
  std::vector<double> xs;
  xs.reserve(widths.size());
  double x = 0;
  for (double w : widths) {
    xs.push_back(x);
    x += w + gap;
  }
  return xs;
}

double rowWidth(const std::vector<double>& widths, double gap) {
  if (widths.empty()) return 0;
  double total = gap * static_cast<double>(widths.size() - 1);
  for (double w : widths) total += w;
  return total;
}

}  // namespace oblar::horizontal_list
