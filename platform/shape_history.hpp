// The undo history of one editable shape: one step per change, or one step for every change
// made while a transaction is open. The shape records each change as a pair of actions
// (undo, redo); changes made by undoing or redoing are not recorded.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace oblar {

class ShapeHistory {
 public:
  struct Change {
    std::function<void()> undo;
    std::function<void()> redo;
  };

  // A new change ends what could be redone.
  void record(Change change);
  // Opening an open transaction or closing one that is not open does nothing. A transaction
  // without changes makes no step.
  void beginTransaction() { open_ = true; }
  void endTransaction();
  bool transactionOpen() const { return open_; }

  bool canUndo() const { return !done_.empty() || (open_ && !current_.empty()); }
  bool canRedo() const { return !undone_.empty(); }
  // Each closes an open transaction first; false when there is nothing to undo or redo.
  bool undo();
  bool redo();
  bool replaying() const { return replaying_; }
  void clear();

  // The steps that can be undone, an open transaction's changes not counted.
  std::size_t stepCount() const { return done_.size(); }
  // While paused, changes are not recorded and leave what can be redone alone: a caller
  // makes a change that no undo should take back (a palette colour replaced everywhere).
  void pauseRecording() { ++paused_; }
  void resumeRecording() {
    if (paused_ > 0) --paused_;
  }
  bool recordingPaused() const { return paused_ > 0; }

 private:
  using Step = std::vector<Change>;
  void run(const Step& step, bool undo);
  bool move(std::vector<Step>& from, std::vector<Step>& to, bool undo);

  std::vector<Step> done_;
  std::vector<Step> undone_;
  Step current_;
  bool open_ = false;
  bool replaying_ = false;
  int paused_ = 0;
};

}  // namespace oblar
