/*
 * Turns a text pattern into a voxel shape and keeps it centred on the screen. The first show reads
 * the pattern, builds the node and installs its resize handler; later calls to show and hide only
 * switch that node's visibility.
 */
#include "ui/crosshair.hpp"

#include "platform/screen.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"
#include "ui/uikit.hpp"

namespace oblar {

namespace crosshair {

RgbaColor cellColor(int kind) {
  return kind == kWhite ? RgbaColor(255, 255, 255, 255) : RgbaColor(0, 0, 0, 102);
}

std::vector<Cell> readPattern(std::string_view pattern) {
  std::vector<Cell> cells;
  int column = 0;
  int row = 0;
  for (char c : pattern) {
    // A character is one code point: continuation bytes do not move on.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
    if (c == '\n') {
      ++row;
      column = 0;
      continue;
    }
    if (c == '1' || c == '2') cells.push_back({column, row, c == '1' ? kWhite : kDark});
    ++column;
  }
  return cells;
}

}  // namespace crosshair

namespace {

// Each block comes out one point wide.
constexpr double kBlockScale = 0.2;

}  // namespace

void Crosshair::show(std::optional<std::string_view> pattern) {
  if (!node_) build(pattern.value_or(crosshair::kDefaultPattern));
  node_->show();
}

void Crosshair::hide() {
  if (node_) node_->hide();
}

void Crosshair::build(std::string_view pattern) {
  auto shape = EditableVoxelShape::create();
  // A cell's kind serves directly as its palette index, so white must be added first and dark
  // second to match kWhite = 1 and kDark = 2.
  shape->palette().add(crosshair::cellColor(crosshair::kWhite));
  shape->palette().add(crosshair::cellColor(crosshair::kDark));
  for (const auto& cell : crosshair::readPattern(pattern)) {
    // Pattern rows count downwards while block y counts upwards, hence the minus sign.
    shape->addBlockWithPaletteIndex(cell.kind, {cell.column, -cell.row, 0});
  }
  node_ = world_.require<UIKit>().sharedUI().createShape(shape->readOnlyCopy());
  node_->setWidth(node_->Width() * kBlockScale);
  node_->setHeight(node_->Height() * kBlockScale);
  World& world = world_;
  node_->parentDidResize = [&world](UINode& self) {
    const ScreenInfo& screen = world.screen();
    self.setPos(screen.width() / 2 - self.Width() / 2, screen.height() / 2 - self.Height() / 2);
  };
  // Centres the node at once instead of leaving it unplaced until the next resize.
  node_->parentDidResize(*node_);
}

}  // namespace oblar
