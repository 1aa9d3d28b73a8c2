#include "core/cleanup.hpp"

#include <unordered_map>
#include <utility>
#include <vector>

namespace oblar {

namespace {

class Cleaner {
 public:
  explicit Cleaner(const Value& t) { enter(t); }

  void run() {
    while (!stack_.empty()) {
      Value next;
      if (!takeNext(stack_.back(), next)) {
        leave();
      } else if (next.isTable() && !onStack(next)) {
        enter(next);
      }
    }
  }

 private:
  // The table being emptied and its behaviour record, which is emptied first.
  struct Frame {
    Value table;
    MapPtr meta;
  };

  static const void* identity(const Value& v) {
    return v.isMap() ? static_cast<const void*>(v.asMap().get()) : static_cast<const void*>(v.asList().get());
  }

  // Removes one entry from the frame's targets and gives its value; false when both are empty.
  // Taking entries out one at a time keeps this safe when a record is the target of two frames.
  static bool takeNext(Frame& f, Value& out) {
    if (f.meta && takeFrom(*f.meta, out)) return true;
    if (auto m = f.table.asMap()) return takeFrom(*m, out);
    auto& items = f.table.asList()->items;
    if (items.empty()) return false;
    out = std::move(items.back());
    items.pop_back();
    return true;
  }

  static bool takeFrom(ValueMap& m, Value& out) {
    if (m.fields.empty()) return false;
    out = std::move(m.fields.extract(m.fields.begin()).mapped());
    return true;
  }

  bool onStack(const Value& v) const { return onStack_.contains(identity(v)); }

  void enter(const Value& t) {
    Frame f{t, t.isMap() ? t.asMap()->meta : nullptr};
    ++onStack_[identity(t)];
    if (f.meta) ++onStack_[f.meta.get()];
    stack_.push_back(std::move(f));
  }

  void leave() {
    const Frame& f = stack_.back();
    release(identity(f.table));
    if (f.meta) release(f.meta.get());
    stack_.pop_back();
  }

  void release(const void* p) {
    auto it = onStack_.find(p);
    if (--it->second == 0) onStack_.erase(it);
  }

  std::vector<Frame> stack_;
  std::unordered_map<const void*, int> onStack_;
};

}  // namespace

void cleanup(const Value& t) {
  if (!t.isTable()) return;
  Cleaner cleaner(t);
  cleaner.run();
}

}  // namespace oblar
