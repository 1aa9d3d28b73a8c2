// The chat window's content: the messages area with one row a message, newest at the bottom,
// the input and the send button.
#include <algorithm>

#include "core/localevent.hpp"
#include "platform/world.hpp"
#include "play/ui_avatar.hpp"
#include "shell/chat.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

using Chan = ChatModule::Channels;

// What a row shows of a message, from the local user's side.
struct RowParts {
  std::optional<std::string> prefix;
  std::string text;
  std::optional<std::string> head;  // user ID, or username when the ID is absent
  std::optional<std::string> tapName;
};

// The form in which a row names a user when it asks for a head.
std::string idOrName(const ChatUser& u) { return u.id.empty() ? u.username : u.id; }

// Picks the other party of a private message. When the local user writes "hi" to bob the row reads
// "to", "bob: hi"; when bob writes it, "from", "bob: hi". Both show bob's head, and tapping either
// addresses bob.
RowParts rowParts(const MsgInfo& m, const ChatUser& local) {
  RowParts r;
  // The test for an empty ID matters when there is no local player: otherwise a user whose ID is
  // absent would pass for the local one.
  const bool toLocal = m.receiver && m.receiver->id == local.id && !local.id.empty();
  const bool fromLocal = m.sender && m.sender->id == local.id && !local.id.empty();
  if (m.type == Chan::Private && m.receiver && fromLocal) {
    r.prefix = "to";
    r.text = m.receiver->username + ": " + m.message;
  } else if (m.type == Chan::Private && toLocal && m.sender) {
    r.prefix = "from";
    r.text = m.sender->username + ": " + m.message;
  } else if (m.receiver) {
    r.text = m.message;
  } else if (m.sender) {
    r.text = m.sender->username + ": " + m.message;
  } else {
    r.text = m.message;
  }
  // A receiver other than the local user comes first; in all other cases the sender, if any, is
  // shown.
  if (m.receiver && !toLocal) {
    r.head = idOrName(*m.receiver);
    r.tapName = m.receiver->username;
  } else if (m.sender) {
    r.head = idOrName(*m.sender);
    r.tapName = m.sender->username;
  }
  return r;
}

}  // namespace

namespace chat {

// The parts of one chat window, held by the content and its callbacks.
struct Window {
  // Plain pointers: the module and the UI instance must outlive the window and the callbacks that
  // hold it.
  ChatModule* chat = nullptr;
  UIKitInstance* ui = nullptr;
  double p = 6;
  // Weak, because callbacks stored on these nodes hold the window; strong pointers would form a
  // cycle and keep both alive. Each use must lock and cope with a node that is gone.
  std::weak_ptr<FrameNode> node, area;
  std::weak_ptr<TextInputNode> input;
  std::weak_ptr<ButtonNode> send;
  std::vector<std::weak_ptr<UINode>> rows;  // oldest first
  // The first is empty until the content becomes active, the second is set when the content is
  // made.
  std::shared_ptr<LocalEventListener> received, setText;

  void layout();
  void stackRows();
  void pushRow(const MsgInfo& m);
  std::shared_ptr<UINode> buildRow(const MsgInfo& m);
  void submit(ModalContent& content);
};

// Walks from the newest row at y = 0 upwards. With rows 20 high in an area of 50, the third would
// end at 60 and is hidden. Rows already removed are skipped and take no space.
void Window::stackRows() {
  auto a = area.lock();
  if (!a) return;
  double y = 0;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    auto row = it->lock();
    if (!row) continue;
    row->setPos(0, y);
    y += row->Height();
    // Hidden once its top is above the area.
    if (y > a->Height()) {
      row->hide();
    } else {
      row->show();
    }
  }
}

void Window::layout() {
  auto n = node.lock();
  auto a = area.lock();
  auto in = input.lock();
  auto s = send.lock();
  if (!n || !a || !in || !s) return;
  const double W = n->Width(), H = n->Height();
  s->setPos(W - s->Width() - p, p);
  in->setPos(p, p);
  // The three paddings are left of the input, between input and button, and right of the button.
  // With W = 300, p = 6 and a button 40 wide, the input gets 242. The clamp keeps a very narrow
  // window from giving a negative width.
  in->setWidth(std::max(0.0, W - s->Width() - 3 * p));
  a->setPos(0, in->Height() + 2 * p);
  a->setSize(Vec2(W, std::max(0.0, H - in->Height() - 2 * p)));
  // The area's height has just changed, so which rows fit must be decided again.
  stackRows();
}

// Creates the parts but places none of them; all placing happens in the parentDidResize hook,
// since it depends on the width of the area.
std::shared_ptr<UINode> Window::buildRow(const MsgInfo& m) {
  const RowParts parts = rowParts(m, chat->localUser());
  const RgbaColor color = chat::channelColor(m.type);
  auto row = ui->createFrame();
  auto time = ui->createText(chat::timeLabel(m.date), color);
  time->setParent(row);
  std::shared_ptr<TextNode> prefix;
  if (parts.prefix) {
    prefix = ui->createText(*parts.prefix, color);
    prefix->setParent(row);
  }
  UINodePtr head;
  if (parts.head) {
    head = chat->world().require<UIAvatar>().getHead(*parts.head, std::nullopt, ui)->node();
    head->setParent(row);
  }
  auto text = ui->createText(parts.text, color);
  text->setParent(row);
  const double p = this->p;
  // The hook belongs to the row and these nodes are its children, so it refers to them weakly. The
  // prefix and the head may be null from the start, and the hook skips them then.
  std::weak_ptr<TextNode> wt = time, wp = prefix, wx = text;
  std::weak_ptr<UINode> wh = head;
  row->parentDidResize = [p, wt, wp, wx, wh](UINode& r) {
    auto parent = r.parent();
    auto t = wt.lock();
    auto x = wx.lock();
    if (!parent || !t || !x) return;
    const double Wr = parent->Width();
    r.setWidth(Wr);
    // The running x of the next part. With p = 6, a time label 40 wide and 10 high, no prefix and
    // a head of side 17, the text starts at 6 + 40 + 6 + 17 + 6 = 75; a row 200 wide leaves it
    // 125.
    double at = p;
    t->setPos(at, 0);
    at += t->Width() + p;
    if (auto pre = wp.lock()) {
      pre->setPos(at, 0);
      at += pre->Width() + p;
    }
    auto h = wh.lock();
    // Remembered because the head's y is known only after the text has wrapped, when the running x
    // has moved past it.
    const double headX = at;
    if (h) {
      h->setSize(1.7 * t->Height());
      at += h->Width() + p;
    }
    const double wrap = std::max(0.0, Wr - at);
    // Must precede the reading of the text's height below, which depends on where the lines break.
    x->label()->setMaxWidth(wrap);
    x->setPos(at, 0);
    r.setHeight(x->Height());
    // Lines the time and the prefix up with the bottom of the row, beside the last line of a
    // wrapped text.
    const double timeY = r.Height() - t->Height();
    t->setPos(t->pos().x, timeY);
    if (auto pre = wp.lock()) pre->setPos(pre->pos().x, timeY);
    if (h) {
      h->setPos(Vec3(headX, timeY - 5 - (t->Height() - 8) / 8, -20));
    }
  };
  if (parts.tapName) {
    std::weak_ptr<TextInputNode> win = input;
    const std::string name = *parts.tapName;
    row->setOnRelease([win, name] {
      if (auto in = win.lock()) {
        // Replaces whatever was typed with the private prefix that sendText understands, for
        // example "/w bob ", so the user can type the message straight on.
        in->setText("/w " + name + " ");
        in->focus();
      }
    });
  }
  return row;
}

void Window::pushRow(const MsgInfo& m) {
  auto a = area.lock();
  if (!a) return;
  auto row = buildRow(m);
  // Parented before stacking, because a row takes its width, and through wrapping its height, from
  // the area. Every older row then moves up by the new row's height.
  row->setParent(a);
  rows.push_back(row);
  stackRows();
}

void Window::submit(ModalContent& content) {
  auto in = input.lock();
  if (!in) return;
  const std::string text = in->Text();
  // Submitting an empty input closes the window, but only while this content is the one its modal
  // shows.
  if (text.empty()) {
    if (auto w = content.getModalIfContentIsActive()) w->close();
    return;
  }
  // Cleared before sending, so text that a command puts into the input through SetChatTextInput is
  // not wiped afterwards.
  in->setText("");
  chat->sendText(text);
  layout();
}

}  // namespace chat

// Rows whose nodes were removed are left out, so the result can be shorter than the list kept.
std::vector<UINodePtr> ChatContent::messages() const {
  std::vector<UINodePtr> out;
  for (const auto& r : window_->rows) {
    if (auto row = r.lock()) out.push_back(row);
  }
  return out;
}

std::shared_ptr<TextInputNode> ChatContent::input() const { return window_->input.lock(); }
std::shared_ptr<ButtonNode> ChatContent::sendButton() const { return window_->send.lock(); }

std::shared_ptr<ChatContent> ChatModule::createModalContent(UIKitInstance* uikit) {
  UIKitInstance& ui = uikit ? *uikit : world_.require<UIKit>().sharedUI();
  auto win = std::make_shared<chat::Window>();
  auto content = std::make_shared<ChatContent>(win);
  content->title = "Chat";
  content->icon = "💬";
  content->closeButton = true;
  // Takes all the space offered; the rows and the input adapt to it in layout.
  content->idealReducedContentSize = [](UINode&, double w, double h) -> std::optional<Vec2> { return Vec2(w, h); };

  win->chat = this;
  win->ui = &ui;
  win->p = world_.require<UITheme>().current->padding;
  auto node = ui.createFrame();
  auto area = ui.createFrame();
  auto input = ui.createTextInput("", "type message");
  auto send = ui.createButton("💬");
  send->setColor(RgbaColor::blue());
  area->setParent(node);
  input->setParent(node);
  send->setParent(node);
  win->node = node;
  win->area = area;
  win->input = input;
  win->send = send;
  content->node = node;
  input->focus();

  // Replays the store oldest first, the order stackRows relies on to put the newest at the bottom.
  for (const auto& m : messages_) win->pushRow(*m);
  // The area hears every resize of the content node.
  area->parentDidResize = [win](UINode&) { win->layout(); };

  // The content holds the node and, through it, the input and the button with these callbacks. A
  // strong pointer here would close that circle and the content would never be freed.
  std::weak_ptr<ModalContent> wc = content;
  auto submit = [win, wc] {
    if (auto c = wc.lock()) win->submit(*c);
  };
  input->onSubmit = [submit](UINode&) { submit(); };
  send->setOnRelease(submit);
  input->onUp = [win](UINode& in) {
    // An absent result means there is no history, and the typed text stays.
    if (auto t = win->chat->historyUp()) in.setText(*t);
  };
  input->onDown = [win](UINode& in) {
    if (auto t = win->chat->historyDown()) in.setText(*t);
  };
  input->onTextChange = [win](UINode& in) { win->chat->inputChanged(in.Text()); };

  // The window owns this listener, so the callback may only refer back to it weakly.
  std::weak_ptr<chat::Window> weak = win;
  win->setText = bus_.Listen(LocalEvent::Name::SetChatTextInput, [weak](const Args& a) {
    auto w = weak.lock();
    auto in = w ? w->input.lock() : nullptr;
    const std::string* t = a.empty() ? nullptr : a[0].asText();
    if (in && t) in->setText(*t);
  });
  content->didBecomeActive = [weak, this](ModalContent&) {
    auto w = weak.lock();
    // Becoming active twice must not add a second listener, or each message would get two rows.
    if (!w || w->received) return;
    w->received = bus_.Listen(std::string(chat::kReceivedEvent), [weak](const Args& a) {
      auto m = a.empty() ? nullptr : a[0].asObjectOf<MsgInfo>();
      if (auto w = weak.lock(); w && m) w->pushRow(*m);
    });
  };
  auto stopListening = [weak] {
    auto win = weak.lock();
    if (!win) return;
    // Resetting after removal makes a second call harmless, which matters because both resigning
    // and removing the node can run this.
    for (auto* l : {&win->received, &win->setText}) {
      if (*l) (*l)->Remove();
      l->reset();
    }
  };
  content->willResignActive = [stopListening](ModalContent&) { stopListening(); };
  // A content dropped without ever being shown stops listening too.
  node->onRemove = [stopListening](UINode&) { stopListening(); };
  return content;
}

}  // namespace oblar
