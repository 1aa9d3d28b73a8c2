// The modal window's content stack, its lifecycle callbacks and its layout requests, apart
// from what draws the window.
//
// A window derives from BasicModal<Content> and supplies the drawing side: detaching the
// shown elements, linking a content, the layout pass, and taking itself off screen. Layout
// requests made while a pass is scheduled are merged into that pass.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/script.hpp"
#include "platform/timers.hpp"

namespace oblar {

template <class Content>
class BasicModal {
 public:
  using ContentPtr = std::shared_ptr<Content>;
  static constexpr double kLayoutDelay = 0.02;

  BasicModal(const BasicModal&) = delete;
  BasicModal& operator=(const BasicModal&) = delete;

  // The contents, bottom first; the last one is the active content.
  const std::vector<ContentPtr>& contentStack() const { return contentStack_; }
  bool isActive(const Content& content) const {
    return !contentStack_.empty() && contentStack_.back().get() == &content;
  }
  bool isClosed() const { return closed_; }
  bool hasPendingLayout() const { return pending_.isActive(); }

  // When set, the next layout pass rebuilds the generated elements first.
  bool shouldRefreshContent = true;

  // Shows `content` on top. With skipRefresh the caller requests the layout and calls
  // didBecomeActive itself.
  void push(const ContentPtr& content, bool skipRefresh = false) {
    if (!content) throw ScriptError("can't push nil content");
    if (closed_) return;
    detachShown();
    link(*content);
    if (!contentStack_.empty()) resign(contentStack_.back());
    contentStack_.push_back(content);
    if (skipRefresh) return;
    refreshContent();
    becomeActive(content);
  }

  // Pops the top content; never the last one.
  void pop() {
    if (closed_ || contentStack_.size() < 2) return;
    detachShown();
    ContentPtr top = contentStack_.back();
    resign(top);
    std::erase(contentStack_, top);
    top->cleanup();
    forgetShownNode();
    refreshContent();
    top.reset();
    if (!contentStack_.empty()) becomeActive(contentStack_.back());
  }

  // Removes the entry at position n (1 = bottom) silently; n at the top is pop(). A position
  // outside the stack does nothing.
  void pop(std::ptrdiff_t n) {
    const auto size = static_cast<std::ptrdiff_t>(contentStack_.size());
    if (closed_ || n < 1 || n > size) return;
    if (n == size) return pop();
    ContentPtr entry = contentStack_[static_cast<std::size_t>(n - 1)];
    contentStack_.erase(contentStack_.begin() + (n - 1));
    entry->cleanup();
  }

  // Replaces the active content `self` by `content`, without adding a back step.
  void pushAndRemoveSelf(const Content& self, const ContentPtr& content) {
    if (!isActive(self)) throw ScriptError("pushAndRemoveSelf: caller is not active content");
    if (!content) throw ScriptError("can't push nil content");
    const auto k = static_cast<std::ptrdiff_t>(contentStack_.size());
    push(content, true);
    pop(k);
    refreshContent();
    becomeActive(content);
  }

  // Resigns the top content, takes the window away, tells the owner, then discards every
  // content and the window itself.
  void close() {
    if (closed_) return;
    closed_ = true;
    cancelPending();
    if (!contentStack_.empty()) resign(contentStack_.back());
    detachWindow();
    windowDidClose();
    auto contents = std::move(contentStack_);
    contentStack_.clear();
    for (const auto& c : contents) c->cleanup();
    contents.clear();
    removeWindow();
  }

  // Requests a rebuild and a layout pass: into the pending pass, scheduled, or now.
  void refreshContent(bool schedule = false) {
    if (closed_) return;
    shouldRefreshContent = true;
    if (pending_.isActive()) return;
    if (schedule) {
      scheduleRefresh();
    } else {
      triggerRefresh();
    }
  }
  void refresh() { refreshContent(); }

  // Lays out again, without rebuilding, in a scheduled pass.
  void parentDidResize() { scheduleRefresh(); }

 protected:
  explicit BasicModal(Timers& timers) : timers_(timers) {}
  virtual ~BasicModal() { cancelPending(); }

  // Starts the window with its first content: active at once, laid out by a scheduled pass.
  void open(const ContentPtr& content) {
    link(*content);
    contentStack_ = {content};
    shouldRefreshContent = true;
    scheduleRefresh();
    becomeActive(content);
  }

  // Starts the one pending pass unless there is one.
  void scheduleRefresh() {
    if (closed_ || pending_.isActive()) return;
    pending_ = timers_.after(kLayoutDelay, [this, alive = std::weak_ptr<char>(alive_)] {
      if (!alive.expired()) triggerRefresh();
    });
  }
  // Runs the layout pass now, in place of a pending one.
  void triggerRefresh() {
    cancelPending();
    if (!closed_) layoutPass();
  }

  // The drawing side.
  virtual void detachShown() = 0;
  virtual void forgetShownNode() = 0;
  virtual void link(Content& content) = 0;
  virtual void layoutPass() = 0;
  virtual void detachWindow() = 0;
  virtual void windowDidClose() = 0;
  virtual void removeWindow() = 0;

 private:
  // The content is held while its callback runs.
  static void resign(ContentPtr c) {
    auto fn = c->willResignActive;
    if (fn) fn(*c);
  }
  static void becomeActive(ContentPtr c) {
    auto fn = c->didBecomeActive;
    if (fn) fn(*c);
  }
  void cancelPending() {
    pending_.cancel();
    pending_ = {};
  }

  Timers& timers_;
  std::vector<ContentPtr> contentStack_;
  TimerHandle pending_;
  bool closed_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace oblar
