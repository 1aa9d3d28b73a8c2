/*
 * Keeps undone and redoable steps on two stacks and moves the newest step from one to the other,
 * running its actions on the way. Changes recorded during a transaction gather in current_ and
 * become one step when it ends. While actions run, replaying_ makes record ignore the changes they
 * cause.
 */
#include "platform/shape_history.hpp"

#include <utility>

namespace oblar {

void ShapeHistory::record(Change change) {
  if (replaying_ || paused_ > 0) return;
  undone_.clear();
  if (open_) {
    current_.push_back(std::move(change));
  } else {
    done_.push_back(Step{std::move(change)});
  }
}

void ShapeHistory::endTransaction() {
  if (!open_) return;
  open_ = false;
  if (!current_.empty()) done_.push_back(std::exchange(current_, {}));
}

void ShapeHistory::run(const Step& step, bool undo) {
  replaying_ = true;
  // The destructor clears the flag even when an action throws, so recording is not left off.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{replaying_};
  if (undo) {
    // Later changes may build on earlier ones, so A then B is undone as B then A.
    for (auto it = step.rbegin(); it != step.rend(); ++it) {
      if (auto fn = it->undo) fn();
    }
  } else {
    for (const auto& change : step) {
      if (auto fn = change.redo) fn();
    }
  }
}

bool ShapeHistory::move(std::vector<Step>& from, std::vector<Step>& to, bool undo) {
  endTransaction();
  if (from.empty()) return false;
  auto step = std::move(from.back());
  from.pop_back();
  run(step, undo);
  to.push_back(std::move(step));
  return true;
}

bool ShapeHistory::undo() { return move(done_, undone_, true); }
bool ShapeHistory::redo() { return move(undone_, done_, false); }

void ShapeHistory::clear() {
  done_.clear();
  undone_.clear();
  current_.clear();
  open_ = false;
}

}  // namespace oblar
