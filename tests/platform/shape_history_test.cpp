#include "platform/shape_history.hpp"

#include <gtest/gtest.h>

#include <map>

namespace oblar {
namespace {

// A stand-in for a shape: cells and their palette entries, every edit recorded.
struct Cells {
  std::map<int, int> cells;
  ShapeHistory history;

  void set(int cell, int entry) {
    int before = cells.count(cell) ? cells[cell] : 0;
    write(cell, entry);
    history.record({[this, cell, before] { write(cell, before); }, [this, cell, entry] { write(cell, entry); }});
  }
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
  s.history.undo();
  EXPECT_EQ(s.cells, (std::map<int, int>{{9, 1}}));

  s.history.beginTransaction();  // left open, then undone: closed as one step first
  s.set(1, 3);
  s.set(1, 4);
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

}  // namespace
}  // namespace oblar
