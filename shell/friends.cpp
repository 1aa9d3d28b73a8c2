/*
 * Runs the friends window around one shared State. A tab press or a typed search clears the list,
 * sends requests and, once the answers are in, calls draw, which rebuilds the rows of one page
 * from responses. Callbacks hold the State weakly and do nothing once it is gone; those that draw
 * a list first check that it is still the one on display. FriendsModule::create must build the
 * nodes before the first pressTab, and hands the State to the modal, which keeps it alive.
 */
#include "shell/friends.hpp"

#include <algorithm>
#include <cmath>

#include "core/system_api.hpp"
#include "platform/world.hpp"
#include "play/ui_avatar.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace friends {

int rowsFitting(double h, double c, double p) {
  if (c + p <= 0) return 0;
  // The last row needs no gap after it, which the division does not see. For h = 100, c = 30 and p
  // = 5, floor(100 / 35) gives 2, but three rows take 3 * 35 - 5 = 100 and fit, so n becomes 3.
  int n = static_cast<int>(std::floor(h / (c + p)));
  if ((n + 1) * (c + p) - p <= h) ++n;
  return n;
}

// One window's state, held by its modal and, weakly, by every answer and timer.
struct State : std::enable_shared_from_this<State> {
  // The world, api and ui pointers are borrowed, not owned, and must outlive the State.
  World* world = nullptr;
  SystemApi* api = nullptr;
  UIKitInstance* ui = nullptr;
  double p = 6;
  RgbaColor positive;
  List displayed = List::Friends;
  // The records of the list on display, in row order. draw shows one page of them, and rowButtons
  // refers to them by index.
  std::vector<UserRecord> responses;
  // Two groups, because a change of list cancels requests while the count requests go on and still
  // update the tab labels.
  std::vector<RequestHandle> requests, countRequests;
  std::vector<UINodePtr> lines;
  // Rows per page at the last draw that had room for one; the pager callback uses it to turn a
  // page number into a record position.
  int displayedCells = 0;
  TimerHandle searchTimer;
  std::shared_ptr<FrameNode> node;
  std::shared_ptr<TextInputNode> input;
  std::shared_ptr<ButtonNode> friendsBtn, sentBtn, receivedBtn, addBtn;
  std::shared_ptr<PagesNode> pages;
  // Weak, because the modal keeps both the content and this State, and the State need not prolong
  // the content's life.
  std::weak_ptr<ModalContent> content;

  std::weak_ptr<State> weak() { return weak_from_this(); }
  void cancelList();
  void cancelAll();
  void removeRows();
  void clearList();
  double rowHeight() const;
  void fetch(List kind, std::function<void()> done);
  void search(const std::string& text, std::function<void()> done);
  void refreshCounts();
  void pressTab(List kind);
  void pressAddFriend();
  void typed();
  void draw(int from = 1);
  UINodePtr buildRow(std::size_t index, double c);
  std::vector<std::shared_ptr<ButtonNode>> rowButtons(std::size_t index);
};

void State::cancelList() {
  for (auto& r : requests) r.cancel();
  requests.clear();
}

void State::cancelAll() {
  cancelList();
  for (auto& r : countRequests) r.cancel();
  countRequests.clear();
  searchTimer.cancel();
}

void State::removeRows() {
  for (auto& row : lines) {
    // A row can already have been removed by other means, so it is checked before remove is
    // called.
    if (row && !row->isRemoved()) row->remove();
  }
  lines.clear();
}

// Cancelling comes first, so that answers for the old list do not add records to the emptied
// responses.
void State::clearList() {
  cancelList();
  responses.clear();
  removeRows();
}

// Measures a throwaway text and button, since the height depends on the font and theme of this UI.
// The taller of the two plus 3 * p is the row height.
double State::rowHeight() const {
  auto a = ui->createText("A");
  auto b = ui->createButton("💬");
  const double c = std::max(a->Height(), b->Height()) + 3 * p;
  a->remove();
  b->remove();
  return c;
}

// Works in two steps: one request for the ids, then one getUserInfo per id. If the id request
// fails, done is not called and the list stays empty and undrawn.
void State::fetch(List kind, std::function<void()> done) {
  clearList();
  auto w = weak();
  auto answer = [w, kind, done](bool ok, std::optional<std::vector<std::string>> ids, std::optional<std::string>) {
    auto s = w.lock();
    if (!s || !ok || !ids) return;
    // With no ids there is no lookup to reach the total below, so done has to be called here.
    if (ids->empty()) return done();
    // Shared by the lookups of this fetch, so the last one to answer can tell that it is the last.
    auto answered = std::make_shared<std::size_t>(0);
    const std::size_t total = ids->size();
    for (const auto& id : *ids) {
      s->requests.push_back(s->api->getUserInfo(id, [w, kind, done, answered, total](bool ok, std::optional<UserRecord> rec,
                                                                                    std::optional<std::string>) {
        auto s = w.lock();
        if (!s) return;
        if (ok && rec) s->responses.push_back(*rec);
        // A failed lookup is counted too, otherwise a single failure would keep done from running.
        // With five ids and one failure, done runs with four records.
        if (++*answered < total) return;
        if (kind == List::Friends) {
          // Lookups add records in the order they answer, so friends are sorted by username. The
          // comparison is by bytes, which puts "Zoe" before "adam", and a missing name sorts first
          // as an empty string.
          std::stable_sort(s->responses.begin(), s->responses.end(), [](const UserRecord& a, const UserRecord& b) {
            return a.username.value_or("") < b.username.value_or("");
          });
        }
        done();
      }));
    }
  };
  if (kind == List::Friends) {
    requests.push_back(api->getFriends(answer));
  } else if (kind == List::Sent) {
    requests.push_back(api->getSentFriendRequests(answer));
  } else {
    requests.push_back(api->getReceivedFriendRequests(answer));
  }
}

void State::search(const std::string& text, std::function<void()> done) {
  clearList();
  auto w = weak();
  requests.push_back(api->searchUser(text, [w, done](bool ok, std::optional<std::vector<UserRecord>> found,
                                                      std::optional<std::string>) {
    auto s = w.lock();
    if (!s || !ok || !found) return;
    s->responses = *found;
    done();
  }));
}

// Asks for both id lists just to count them. Three ids give "Sent (3)", none gives plain "Sent",
// and a failure leaves the label as it was.
void State::refreshCounts() {
  for (auto& r : countRequests) r.cancel();
  countRequests.clear();
  auto w = weak();
  auto counter = [w](bool sent) {
    return [w, sent](bool ok, std::optional<std::vector<std::string>> ids, std::optional<std::string>) {
      auto s = w.lock();
      if (!s || !ok || !ids) return;
      std::string text = sent ? "Sent" : "Received";
      if (!ids->empty()) text += " (" + std::to_string(ids->size()) + ")";
      (sent ? s->sentBtn : s->receivedBtn)->setText(text);
    };
  };
  countRequests.push_back(api->getSentFriendRequests(counter(true)));
  countRequests.push_back(api->getReceivedFriendRequests(counter(false)));
}

void State::pressTab(List kind) {
  friendsBtn->unselect();
  sentBtn->unselect();
  receivedBtn->unselect();
  (kind == List::Friends ? friendsBtn : kind == List::Sent ? sentBtn : receivedBtn)->select();
  input->hide();
  auto c = content.lock();
  if (kind == List::Friends) {
    addBtn = ui->createButton("🔎 Add friend ");
    addBtn->setColor(positive, RgbaColor(255, 255, 255, 254));
    addBtn->setColorPressed(std::nullopt, RgbaColor(255, 255, 255, 254));
    auto w = weak();
    addBtn->setOnRelease([w] {
      if (auto s = w.lock()) s->pressAddFriend();
    });
    if (c) c->setBottomRight({addBtn});
  } else {
    // The button belongs to the Friends tab, so the other tabs drop it and empty the bottom right
    // corner.
    addBtn.reset();
    if (c) c->setBottomRight({});
  }
  // Set before the fetch because the callback compares it with kind and draws only if the user has
  // not moved to another list.
  displayed = kind;
  auto w = weak();
  fetch(kind, [w, kind] {
    auto s = w.lock();
    if (s && s->displayed == kind) s->draw();
  });
}

// The input must be visible before draw, which then keeps room for it above the rows. clearList
// also stops a fetch of the previous tab that is still running.
void State::pressAddFriend() {
  input->show();
  input->focus();
  displayed = List::Search;
  clearList();
  draw();
}

void State::typed() {
  // Restarts the delay on every text change, so a search goes out only after 0.3 seconds without
  // typing.
  searchTimer.cancel();
  auto w = weak();
  searchTimer = world->timers().after(FriendsModule::kSearchDelay, [w] {
    auto s = w.lock();
    // Leaving the search does not cancel the timer, so it may fire while another tab is on display
    // and must not clear that list.
    if (!s || s->displayed != List::Search) return;
    s->clearList();
    const std::string text = s->input->Text();
    if (text.empty()) {
      // An empty text sends no request and draws an empty list.
      s->draw();
    } else {
      s->search(text, [w] {
        auto s = w.lock();
        if (s && s->displayed == List::Search) s->draw();
      });
    }
    s->searchTimer = {};
  });
}

// The buttons are returned in order from the right edge, the order in which buildRow places them.
// Handlers copy the id or name instead of keeping rec, a reference that breaks when responses
// changes.
std::vector<std::shared_ptr<ButtonNode>> State::rowButtons(std::size_t index) {
  const UserRecord& rec = responses[index];
  const std::string id = rec.id.value_or("");
  auto w = weak();
  std::vector<std::shared_ptr<ButtonNode>> out;  // from the right
  auto button = [&](const std::string& label) {
    out.push_back(ui->createButton(label));
    return out.back();
  };
  switch (displayed) {
    case List::Friends: {
      button("🌎")->disable();
      const std::string name = rec.username.value_or("");
      button("💬")->setOnRelease([w, name] {
        auto s = w.lock();
        if (!s) return;
        s->world->console().print("sending poke...");
        s->api->pokeUser(name);
      });
      break;
    }
    case List::Sent:
      button("❌")->setOnRelease([w, id] {
        auto s = w.lock();
        if (!s) return;
        s->requests.push_back(s->api->cancelFriendRequest(id, [w](bool ok, std::optional<std::string>) {
          auto s = w.lock();
          if (!s || !ok) return;
          s->refreshCounts();
          // Pressing the tab again fetches the list anew, so the cancelled request disappears from
          // the rows.
          s->pressTab(List::Sent);
        }));
      });
      break;
    case List::Received:
      // false comes first, which puts the refusal at the right edge and the acceptance to its
      // left.
      for (bool accept : {false, true}) {
        button(accept ? "✅" : "❌")->setOnRelease([w, id, accept] {
          auto s = w.lock();
          if (!s) return;
          s->requests.push_back(s->api->replyToFriendRequest(id, accept, [w](bool ok, std::optional<std::string>) {
            auto s = w.lock();
            if (!s || !ok) return;
            s->refreshCounts();
            // The counts are refreshed in any case, but the list is fetched only if it is still on
            // display, so the reply does not replace another tab's rows.
            if (s->displayed != List::Received) return;
            s->fetch(List::Received, [w] {
              auto s = w.lock();
              if (s && s->displayed == List::Received) s->draw();
            });
          }));
        });
      }
      break;
    case List::Search: {
      auto add = button(rec.hasBeenSentARequest.value_or(false) ? "✅" : "➕");
      // Shared by the press and its answer: further presses of this button are ignored until the
      // answer comes, and a failure makes it usable again.
      auto pending = std::make_shared<bool>(false);
      std::weak_ptr<ButtonNode> wb = add;
      add->setOnRelease([w, wb, id, index, pending] {
        auto s = w.lock();
        if (!s || *pending) return;
        *pending = true;
        if (index < s->responses.size()) s->responses[index].hasBeenSentARequest = true;
        s->requests.push_back(s->api->sendFriendRequest(id, [w, wb, id, pending](bool ok, std::optional<std::string>) {
          auto s = w.lock();
          if (!s) return;
          *pending = false;
          if (!ok) {
            // Never shown as sent when it was not.
            for (auto& r : s->responses) {
              // Found by id, so it does not depend on where the record now stands in responses.
              if (r.id == id) r.hasBeenSentARequest = false;
            }
            return;
          }
          s->refreshCounts();
          // A redraw may have replaced the button while the request ran. The new one takes its
          // label from the record's flag.
          if (auto b = wb.lock(); b && !b->isRemoved()) b->setText("✅");
        }));
      });
      break;
    }
  }
  return out;
}

UINodePtr State::buildRow(std::size_t index, double c) {
  const UserRecord& rec = responses[index];
  auto row = ui->createFrame(RgbaColor(255, 255, 255, 200));
  row->setParent(node);
  row->setSize(Vec2(node->Width(), c));
  std::shared_ptr<TextNode> name;
  if (rec.username) {
    // The head leaves a margin of p above and below within the row height.
    const double side = c - 2 * p;
    auto head = world->require<UIAvatar>().getHead(*rec.username, side, ui)->node();
    head->setParent(row);
    head->setPos(Vec3(2 * p, (c - head->Height()) / 2, -20));
    name = ui->createText(*rec.username, RgbaColor(20, 20, 20));
    name->setParent(row);
    name->setPos(head->pos().x + head->Width() + 2 * p, (c - name->Height()) / 2);
  } else {
    name = ui->createText("⚠️ <guest>", RgbaColor(20, 20, 20));
    name->setParent(row);
    name->setPos(2 * p, (c - name->Height()) / 2);
  }
  double x = row->Width();
  bool first = true;
  for (const auto& b : rowButtons(index)) {
    b->setParent(row);
    // Moves left from the right edge with a margin of 2 * p, then gaps of p. In a row 400 wide
    // with p = 6 and buttons 40 wide, the first is at 348 and the second at 302.
    x = first ? x - b->Width() - 2 * p : x - b->Width() - p;
    first = false;
    b->setPos(x, (c - b->Height()) / 2);
  }
  return row;
}

// from is the 1-based position of the first record to show. Rows are rebuilt from scratch on each
// call, so draw can be repeated after a resize or a new answer.
void State::draw(int from) {
  double top = node->Height();
  if (input->isVisible()) {
    input->setWidth(node->Width());
    input->setPos(0, node->Height() - input->Height());
    top = input->pos().y - p;
  }
  // Comes before the check for room, so a window too small for one row does not keep old rows.
  removeRows();
  const double c = rowHeight();
  const int n = rowsFitting(top, c, p);
  if (n <= 0) return;
  displayedCells = n;
  const int total = static_cast<int>(responses.size());
  // A start that is not the first record of a page, or lies past the end, goes back to 1. With n =
  // 4, 5 is kept and 6 is not; this can happen when a resize changes n.
  if ((n > 1 && (from - 1) % n != 0) || from > total) from = 1;
  // Rounds up, so 10 records at 4 per page make (10 + 3) / 4 = 3 pages. An empty list still has
  // one page.
  pages->setNbPages(std::max(1, (total + n - 1) / n));
  pages->setPage((from - 1) / n + 1);
  for (int k = 0; k < n && from - 1 + k < total; ++k) {
    auto row = buildRow(static_cast<std::size_t>(from - 1 + k), c);
    // y grows upward, so row k sits k + 1 heights and k gaps below top.
    row->setPos(0, top - (k + 1) * c - k * p);
    lines.push_back(row);
  }
}

}  // namespace friends

FriendsModal::FriendsModal(Key key, World& world, UIKitInstance& ui) : Modal(key, world, ui) {}
FriendsModal::~FriendsModal() = default;

// The accessors read state_ without a check, and create sets it only after construction, so they
// need a window that came from FriendsModule::create.
friends::List FriendsModal::displayedList() const { return state_->displayed; }
// This refers to the live vector, which changes with the list on display; copy it to keep the
// records.
const std::vector<UserRecord>& FriendsModal::responses() const { return state_->responses; }
int FriendsModal::rowsPerPage() const { return state_->displayedCells; }
std::vector<UINodePtr> FriendsModal::rows() const { return state_->lines; }
std::shared_ptr<ButtonNode> FriendsModal::friendsButton() const { return state_->friendsBtn; }
std::shared_ptr<ButtonNode> FriendsModal::sentButton() const { return state_->sentBtn; }
std::shared_ptr<ButtonNode> FriendsModal::receivedButton() const { return state_->receivedBtn; }
std::shared_ptr<ButtonNode> FriendsModal::addFriendButton() const { return state_->addBtn; }
std::shared_ptr<TextInputNode> FriendsModal::searchInput() const { return state_->input; }
std::shared_ptr<PagesNode> FriendsModal::pager() const { return state_->pages; }

FriendsModule::FriendsModule(World& world, const SystemAccess& access)
    : world_(world), api_(world.require<SystemApi>(access)) {}

std::shared_ptr<FriendsModal> FriendsModule::create(Modal::SizeCallback maxWidth, Modal::SizeCallback maxHeight,
                                                    Modal::PositionCallback position, UIKitInstance* uikit) {
  using friends::List;
  UIKitInstance& ui = uikit ? *uikit : world_.require<UIKit>().sharedUI();
  auto s = std::make_shared<friends::State>();
  s->world = &world_;
  s->api = &api_;
  s->ui = &ui;
  const auto& theme = *world_.require<UITheme>().current;
  s->p = theme.padding;
  s->positive = theme.colorPositive;

  auto content = world_.require<ModalModule>().createContent();
  content->closeButton = true;
  s->content = content;
  s->node = ui.createFrame();
  content->node = s->node;
  s->pages = world_.require<Pages>().create(&ui);
  // Callbacks stored in nodes and content take this weak pointer, because the State holds those
  // nodes and a shared one would form a cycle.
  std::weak_ptr<friends::State> w = s;
  s->pages->setPageDidChange([w](int page) {
    // Page 3 with 4 rows per page starts at record 2 * 4 + 1 = 9.
    if (auto s = w.lock()) s->draw((page - 1) * s->displayedCells + 1);
  });
  s->input = ui.createTextInput("", "🔎 search...");
  s->input->setWidth(200);
  s->input->setParent(s->node);
  s->input->hide();
  s->input->onTextChange = [w](UINode&) {
    if (auto s = w.lock()) s->typed();
  };
  s->friendsBtn = ui.createButton("Friends");
  s->sentBtn = ui.createButton("Sent");
  s->receivedBtn = ui.createButton("Received");
  for (auto [btn, kind] : {std::pair{s->friendsBtn, List::Friends}, std::pair{s->sentBtn, List::Sent},
                           std::pair{s->receivedBtn, List::Received}}) {
    btn->setOnRelease([w, kind] {
      if (auto s = w.lock()) s->pressTab(kind);
    });
  }
  content->setTopLeft({s->friendsBtn, s->sentBtn, s->receivedBtn});
  if (auto pn = s->pages->node()) content->setBottomLeft({pn});

  content->idealReducedContentSize = [w](UINode& n, double width, double height) -> std::optional<Vec2> {
    auto s = w.lock();
    if (!s) return std::nullopt;
    const double wid = std::min(width, FriendsModule::kMaxSide), hei = std::min(height, FriendsModule::kMaxSide);
    const double c = s->rowHeight();
    const int rows = friends::rowsFitting(hei, c, s->p);
    // Shrinks the height to whole rows, so no strip is left over. Zero rows would give -p, which
    // max raises to 0.
    const Vec2 size(wid, std::max(0.0, (c + s->p) * rows - s->p));
    n.setSize(size);
    // Drawn after setSize, because draw reads the node's width and height.
    s->draw();
    return size;
  };
  s->node->parentDidResize = [w](UINode&) {
    if (auto s = w.lock()) s->draw();
  };
  content->willResignActive = [w](ModalContent&) {
    // Cancels the list requests, the count requests and the search delay when the content stops
    // being active.
    if (auto s = w.lock()) s->cancelAll();
  };

  // Needs the nodes, the pager and s->content set above, since it selects a button, hides the
  // input and fills the content's corner.
  s->pressTab(List::Friends);
  s->refreshCounts();
  auto window = world_.require<ModalModule>().create<FriendsModal>(content, std::move(maxWidth), std::move(maxHeight),
                                                                    std::move(position), &ui);
  // From here the window owns the State. Without this the last strong pointer would go when create
  // returns, and the weak callbacks would do nothing.
  window->state_ = s;
  return window;
}

}  // namespace oblar
