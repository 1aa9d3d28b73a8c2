/*
 * Drives an undo history first with a small map of cells, then with voxel shapes that record their
 * own edits. Each recorded edit is a pair of closures, undo first and redo second; undoing walks
 * the steps backwards, redoing forwards, and a new edit drops the steps that were waiting to be
 * redone. Edits between the outer begin and end of a transaction form one step.
 */
#include "platform/shape_history.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "platform/voxel_shape.hpp"

namespace oblar {
namespace {

// A stand-in for a shape: cells and their palette entries, every edit recorded.
struct Cells {
  std::map<int, int> cells;
  ShapeHistory history;

  // The old entry is read before the write and captured by value. The closures also hold this, so
  // a Cells must stay at its address while its history can still replay.
  void set(int cell, int entry) {
    int before = cells.count(cell) ? cells[cell] : 0;
    write(cell, entry);
    history.record({[this, cell, before] { write(cell, before); }, [this, cell, entry] { write(cell, entry); }});
  }
  // Replay goes through here rather than through set, so it does not record. Entry 0 stands for an
  // empty cell and erases it, which lets an undone first write compare equal to a map that never
  // had the cell.
  void write(int cell, int entry) {
    if (entry == 0) {
      cells.erase(cell);
    } else {
      cells[cell] = entry;
    }
  }
};

TEST(ShapeHistoryTest, UndoAndRedoOneStepPerChange) {
  Cells s;
  EXPECT_FALSE(s.history.canUndo());
  EXPECT_FALSE(s.history.undo());
  s.set(1, 5);
  s.set(2, 6);
  s.set(1, 7);
  EXPECT_TRUE(s.history.undo());
  EXPECT_EQ(s.cells, (std::map<int, int>{{1, 5}, {2, 6}}));
  EXPECT_TRUE(s.history.canRedo());
  s.history.undo();
  s.history.undo();
  EXPECT_TRUE(s.cells.empty());
  EXPECT_FALSE(s.history.canUndo());
  s.history.redo();
  s.history.redo();
  EXPECT_EQ(s.cells, (std::map<int, int>{{1, 5}, {2, 6}}));

  s.set(3, 1);  // a new change ends what could be redone
  EXPECT_FALSE(s.history.canRedo());
  EXPECT_FALSE(s.history.redo());
}

TEST(ShapeHistoryTest, ATransactionIsOneStep) {
  Cells s;
  s.history.endTransaction();  // not open: nothing
  s.set(9, 1);
  s.history.beginTransaction();
  s.history.beginTransaction();
  for (int c = 0; c < 4; ++c) s.set(c, 2);
  EXPECT_TRUE(s.history.canUndo());
  s.history.endTransaction();
  s.history.endTransaction();
  EXPECT_TRUE(s.history.undo());
  EXPECT_EQ(s.cells, (std::map<int, int>{{9, 1}}));
  EXPECT_TRUE(s.history.redo());
  EXPECT_EQ(s.cells.size(), 5u);

  s.history.beginTransaction();  // empty: no step
  s.history.endTransaction();
  // Had the empty transaction become a step, this undo would have used it up and left all five
  // cells.
  s.history.undo();
  EXPECT_EQ(s.cells, (std::map<int, int>{{9, 1}}));

  s.history.beginTransaction();  // left open, then undone: closed as one step first
  s.set(1, 3);
  s.set(1, 4);
  // The edits in a step must be undone last first: 4 goes back to 3, then 3 to empty. In the order
  // of recording, cell 1 would end as 3.
  EXPECT_TRUE(s.history.undo());
  EXPECT_FALSE(s.history.transactionOpen());
  EXPECT_EQ(s.cells, (std::map<int, int>{{9, 1}}));
}

TEST(ShapeHistoryTest, ReplayedEditsAreNotRecorded) {
  ShapeHistory h;
  int value = 0;
  auto setTo = [&](int v) {
    int before = value;
    value = v;
    h.record({[&, before] {
                value = before;
                // This has to be ignored during a replay: as a new change it would end the redo
                // that is expected below.
                h.record({});  // an edit made while undoing
              },
              [&, v] { value = v; }});
  };
  setTo(1);
  setTo(2);
  h.undo();
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(h.canRedo());
  h.undo();
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(h.canUndo());
  EXPECT_FALSE(h.replaying());
}

// Shapes record their own edits.

const RgbaColor kRed{255, 0, 0};
const RgbaColor kGreen{0, 255, 0};
const RgbaColor kBlue{0, 0, 255};
const RgbaColor kYellow{255, 255, 0};

// Everything an edit can change: blocks with their entries, and the palette with its counts.
struct ShapeState {
  std::vector<std::tuple<int, int, int, int>> blocks;
  std::vector<std::pair<RgbaColor, int>> palette;
  // Order counts: the same blocks or palette entries listed in another order are a different
  // state, so undo has to restore positions in the palette as well.
  bool operator==(const ShapeState&) const = default;
};

ShapeState stateOf(const VoxelShape& s) {
  ShapeState out;
  for (const auto& b : s.blocks()) out.blocks.emplace_back(b.coords.x, b.coords.y, b.coords.z, b.paletteIndex);
  for (const auto& e : s.palette().entries()) out.palette.emplace_back(e.color, e.blockCount);
  return out;
}

TEST(ShapeHistoryOnShapes, EveryEditIsOneStepUndoneAndRedoneInOrder) {
  auto s = EditableVoxelShape::create();
  s->palette().add(kRed);
  s->palette().add(kGreen);
  s->addBlock(kRed, {0, 0, 0});
  EXPECT_FALSE(s->historyEnabled());
  EXPECT_FALSE(s->history().canUndo());  // off: nothing recorded

  s->setHistoryEnabled(true);
  std::vector<ShapeState> states{stateOf(*s)};
  // The edit runs while its argument is evaluated, so the snapshot shows the state after it;
  // states[0] is the state before the first recorded edit.
  auto edit = [&](bool done) {
    EXPECT_TRUE(done);
    states.push_back(stateOf(*s));
  };
  edit(s->addBlock(kBlue, {1, 0, 0}));  // adds entry 3
  edit(s->addBlockWithPaletteIndex(2, {-2, 5, 7}));
  edit(s->replaceBlock({0, 0, 0}, kBlue));
  edit(s->setBlockPaletteIndex({1, 0, 0}, 1));
  edit(s->removeBlock({-2, 5, 7}));
  edit(s->palette().setColor(3, kYellow));
  edit(s->palette().remove(2));  // unused now: the yellow block becomes entry 2

  // Refused edits and edits that change nothing make no step.
  EXPECT_FALSE(s->addBlock(kRed, {0, 0, 0}));
  EXPECT_FALSE(s->removeBlock({9, 9, 9}));
  // Entry 1 is still used by the block at (1, 0, 0), so it cannot go. The two calls after it
  // succeed but change nothing.
  EXPECT_FALSE(s->palette().remove(1));
  EXPECT_TRUE(s->setBlockPaletteIndex({0, 0, 0}, s->paletteIndexAt({0, 0, 0})));
  EXPECT_TRUE(s->palette().setColor(1, kRed));

  // Seven edits give eight states. A step wrongly made by the calls above would shift the
  // comparison at the first undo.
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(s->history().undo());
    EXPECT_EQ(stateOf(*s), states[i - 1]) << "undo to " << i - 1;
  }
  EXPECT_FALSE(s->history().canUndo());
  for (std::size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(s->history().redo());
    EXPECT_EQ(stateOf(*s), states[i]) << "redo to " << i;
  }
  EXPECT_FALSE(s->history().canRedo());
  EXPECT_EQ(s->block({0, 0, 0})->color, kYellow);
}

TEST(ShapeHistoryOnShapes, AStrokeInATransactionIsOneStep) {
  auto s = EditableVoxelShape::create();
  s->setHistoryEnabled(true);
  s->addBlock(kRed, {0, 0, 0});
  s->history().endTransaction();  // not open: nothing
  s->history().beginTransaction();
  for (int x = 1; x <= 4; ++x) s->addBlock(kBlue, {x, 0, 0});
  s->removeBlock({0, 0, 0});
  s->history().endTransaction();

  ASSERT_TRUE(s->history().undo());
  EXPECT_EQ(s->blockCount(), 1u);
  EXPECT_TRUE(s->block({0, 0, 0}));
  ASSERT_TRUE(s->history().undo());
  EXPECT_EQ(s->blockCount(), 0u);
  EXPECT_FALSE(s->history().canUndo());
  s->history().redo();
  s->history().redo();
  // The first step puts back the red block; the second adds four blue ones and takes the red one
  // away again.
  EXPECT_EQ(s->blockCount(), 4u);

  // A copy starts without history and never replays into the original.
  auto copy = s->editableCopy();
  EXPECT_FALSE(copy->historyEnabled());
  EXPECT_FALSE(copy->history().canUndo());
  copy->setHistoryEnabled(true);
  copy->removeBlock({1, 0, 0});
  copy->history().undo();
  EXPECT_EQ(copy->blockCount(), 4u);
  EXPECT_EQ(s->blockCount(), 4u);

  s->setHistoryEnabled(false);  // clears what was recorded
  EXPECT_FALSE(s->history().canUndo());
  s->addBlock(kRed, {9, 0, 0});
  EXPECT_FALSE(s->history().canUndo());
}

}  // namespace
}  // namespace oblar
