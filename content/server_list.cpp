/*
 * Shows the servers of one world as pages of rows and lets the player join one. create builds the
 * nodes and then requests the records; the answer is kept in servers_, and refreshList turns one
 * page of it into rows. Resizing and page changes go back through refreshList, which discards the
 * rows and makes new ones from the same records, while updateServers also drops the records and
 * asks again. displayedCells_ carries the current page size from refreshList to the pager's
 * handler. Handlers hold the list weakly and run guarded, so an exception is printed to the
 * console.
 */
#include "content/server_list.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/api.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "platform/world_services.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace server_list {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Compares whole runs of letters, so "us-east-1" contains the token "us" but "music" does not. The
// token must be passed in lower case.
bool hasToken(std::string_view address, std::string_view token) {
  std::size_t i = 0;
  while (i < address.size()) {
    while (i < address.size() && !isAsciiLetter(address[i])) ++i;
    std::string word;
    while (i < address.size() && isAsciiLetter(address[i])) {
      // Setting bit 0x20 lowers an ASCII capital and leaves a small letter alone; it is valid only
      // because isAsciiLetter has passed the character.
      word += static_cast<char>(address[i] | 0x20);
      ++i;
    }
    if (!word.empty() && word == token) return true;
  }
  return false;
}

long long shownCount(double n) {
  if (!std::isfinite(n) || n < 0) return 0;
  return static_cast<long long>(std::floor(n));
}

}  // namespace

std::string regionMark(std::string_view address) {
  if (hasToken(address, "us")) return kUS;
  if (hasToken(address, "sg")) return kSG;
  return kOther;
}

std::optional<std::string> rowText(const ServerRecord& server) {
  if (!server.players || !server.maxPlayers || !server.devMode) return std::nullopt;
  std::string text = std::to_string(shownCount(*server.players)) + "/" + std::to_string(shownCount(*server.maxPlayers)) + " ";
  if (server.address) text += regionMark(*server.address);
  if (*server.devMode) text += kDevMark;
  return text;
}

int maxLines(double height, double cell, double padding) {
  // Written as a negated comparison so that NaN is rejected along with zero and negative sums.
  if (!(cell + padding > 0)) return 0;
  // A height made of n rows gives n, whatever the rounding of its sum.
  const double n = std::floor((height + padding) / (cell + padding) + 1e-9);
  if (!std::isfinite(n) || n < 0) return 0;
  return static_cast<int>(std::min(n, 1e6));
}

int firstRow(int from, int lines, int total) {
  // With 10 lines, 11 starts the second page and is kept, while 12 gives 1. For a single line,
  // from % 1 is 0 for every row, so the page-start test would refuse them all and is bypassed.
  if (from < 1) return 1;
  if (lines > 1 && (from % lines != 1 || from > total)) return 1;
  return from;
}

int pageCount(int total, int lines) {
  if (lines < 1) return 1;
  // Integer division rounded up: 25 servers at 10 a page give 34 / 10 = 3. An empty list still has
  // one page.
  return std::max(1, (total + lines - 1) / lines);
}

}  // namespace server_list

namespace {

// Runs a handler; an error it raises is printed and goes no further.
void guarded(World& world, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    world.console().print(std::string("❌ ") + e.what());
  }
}

}  // namespace

ServerListModule::ServerListModule(World& world, const SystemAccess& access) : world_(world), access_(access) {
  world.platform().checkSystemAccess(access, "server_list");
}

// build must run first, because updateServers touches the nodes it makes and returns early without
// a frame. Neither can move into the constructor: both call shared_from_this, which needs an
// owning pointer to exist already.
ServerListPtr ServerListModule::create(const ServerListConfig& config) {
  UIKitInstance& ui = config.uikit ? *config.uikit : world_.require<UIKit>().sharedUI();
  auto list = ServerListPtr(new ServerList(world_, access_, ui, config));
  list->build();
  list->updateServers();
  return list;
}

ServerList::ServerList(World& world, const SystemAccess& access, UIKitInstance& ui, ServerListConfig config)
    : world_(world),
      access_(access),
      ui_(ui.shared_from_this()),
      theme_(world.require<UITheme>().current),
      config_(std::move(config)) {}

ServerList::~ServerList() { request_.cancel(); }

std::shared_ptr<ServerList> ServerList::self() { return std::static_pointer_cast<ServerList>(shared_from_this()); }

UIKitInstance& ServerList::ui() const {
  auto ui = ui_.lock();
  if (!ui) throw ScriptError("server_list: the UI instance is gone");
  return *ui;
}

std::shared_ptr<FrameNode> ServerList::frame() const {
  auto f = frame_.lock();
  return f && !f->isRemoved() ? f : nullptr;
}

void ServerList::build() {
  // The nodes belong to the list, so a strong pointer in their handlers would form a cycle and
  // keep the list alive.
  std::weak_ptr<ServerList> weak = self();
  auto frame = ui().createFrame();
  frame_ = frame;
  node = frame;
  const RgbaColor white = RgbaColor::white();

  noServer_ = ui().createText(server_list::kNoServer, white);
  noServer_->setParent(frame);
  noServer_->hide();
  createOne_ = ui().createButton(server_list::kCreateOne);
  createOne_->setColor(theme_->colorPositive, white);
  createOne_->setParent(frame);
  createOne_->hide();
  createOne_->setOnRelease([weak] {
    if (auto l = weak.lock()) l->joinAndHideUI(l->config_.worldID, std::nullopt);
  });
  loading_ = ui().createFrame(white);
  loading_->setWidth(server_list::kLoadingSide);
  loading_->setHeight(server_list::kLoadingSide);
  loading_->setParent(frame);
  loading_->hide();

  title_ = ui().createText(config_.title + server_list::kTitleSuffix, white);
  setTopCenter({title_});
  pager_ = world_.require<Pages>().create(&ui());
  pager_->setPageDidChange([weak](int page) {
    auto l = weak.lock();
    // Turns a page number into its first row: page 3 with 10 cells gives 2 * 10 + 1 = 21.
    if (!l) return;
    guarded(l->world_, [&] { l->refreshList((page - 1) * l->displayedCells_ + 1); });
  });
  setBottomLeft({pager_->node()});
  refresh_ = ui().createButton(server_list::kRefresh);
  refresh_->setOnRelease([weak] {
    if (auto l = weak.lock()) guarded(l->world_, [&] { l->updateServers(); });
  });
  setBottomRight({refresh_});

  idealReducedContentSize = [weak](UINode&, double width, double height) -> std::optional<Vec2> {
    auto l = weak.lock();
    if (!l) return std::nullopt;
    const double w = std::min(width, server_list::kMaxSize);
    const double h = std::min(height, server_list::kMaxSize);
    const auto [c, n] = l->getCellHeightAndMaxLines(h);
    const double p = l->theme_->padding;
    // The height shrinks to whole rows, n cells with n - 1 gaps. For c = 40, p = 10 and h = 500,
    // ten rows fit and take 490. With no rows the formula gives -p, hence the floor at 0.
    return Vec2(w, std::max(0.0, n * (c + p) - p));
  };
  frame->parentDidResize = [weak](UINode&) {
    if (auto l = weak.lock()) guarded(l->world_, [&] { l->layoutNode(); });
  };
}

void ServerList::layoutNode() {
  auto f = frame();
  if (!f) return;
  // A new height can change how many rows fit, which moves the page boundaries, so a resize
  // returns to the first page.
  refreshList(1);
  const double p = theme_->padding;
  const double w = f->Width();
  const double mid = f->Height() / 2;
  noServer_->setPos((w - noServer_->Width()) / 2, mid + p / 2);
  createOne_->setPos((w - createOne_->Width()) / 2, mid - p / 2 - createOne_->Height());
  // While the square is visible its tick places it every time, so it is centred here only when
  // hidden.
  if (!loading_->isVisible()) {
    loading_->setPos((w - server_list::kLoadingSide) / 2, mid - server_list::kLoadingSide / 2);
  }
}

void ServerList::updateServers() {
  if (removed()) return;
  // The earlier request is dropped before a new one starts, so repeated refreshes keep just one
  // pending. Rows go before servers_ is cleared because they hold indexes into it.
  request_.cancel();
  removeRows();
  servers_.clear();
  noServer_->hide();
  createOne_->hide();
  startLoading();
  std::weak_ptr<ServerList> weak = self();
  request_ = world_.require<Api>().getServers(
      config_.worldID, [weak](std::optional<ApiError> err, std::optional<std::vector<ServerRecord>> servers) {
        auto l = weak.lock();
        if (!l) return;
        guarded(l->world_, [&] { l->onServers(std::move(err), servers.value_or(std::vector<ServerRecord>{})); });
      });
}

void ServerList::onServers(std::optional<ApiError> err, std::vector<ServerRecord> servers) {
  if (removed()) return;
  stopLoading();
  // After an error the list stays blank; "No server" appears only when an answer without an error
  // holds no servers.
  if (err) return;
  servers_ = std::move(servers);
  if (!servers_.empty()) {
    refreshList(1);
  } else {
    noServer_->show();
    createOne_->show();
  }
}

void ServerList::startLoading() {
  angle_ = 0;
  loading_->show();
  std::weak_ptr<ServerList> weak = self();
  loading_->object()->setTick([weak](SceneObject&, double dt) {
    auto l = weak.lock();
    if (!l || !l->loading_ || l->loading_->isRemoved()) return;
    auto f = l->frame();
    if (!f) return;
    l->angle_ += server_list::kLoadingSpeed * dt;
    const double half = server_list::kLoadingSide / 2;
    // Moves the square's centre round the middle of the frame; half converts that centre to the
    // corner setPos takes. With y pointing up, the minus before the sine makes it turn clockwise.
    l->loading_->setPos(f->Width() / 2 + server_list::kLoadingRadius * std::cos(l->angle_) - half,
                        f->Height() / 2 - server_list::kLoadingRadius * std::sin(l->angle_) - half);
  });
}

void ServerList::stopLoading() {
  if (!loading_ || loading_->isRemoved()) return;
  loading_->hide();
  loading_->object()->setTick(nullptr);
}

// Measures a throwaway text and button, since the height depends on the current font and theme,
// and removes both at once. The taller one plus three paddings is the row height: 20 and 30 with a
// padding of 8 give 54.
std::pair<double, int> ServerList::getCellHeightAndMaxLines(double height) {
  auto text = ui().createText("A");
  auto button = ui().createButton("💬");
  const double c = std::max(text->Height(), button->Height()) + 3 * theme_->padding;
  text->remove();
  button->remove();
  return {c, server_list::maxLines(height, c, theme_->padding)};
}

void ServerList::removeRows() {
  for (auto& r : rows_) {
    if (r.frame && !r.frame->isRemoved()) r.frame->remove();
  }
  rows_.clear();
}

// Rebuilds one page from servers_ without a request. With 25 servers, 10 rows a page and from =
// 21, the pager shows page 3 of 3 and rows 21 to 25 are made. Row numbers count from 1 here, while
// createCell takes an index from 0. If no row fits, the old rows are still removed and the pager
// is left as it was.
void ServerList::refreshList(std::optional<int> from) {
  auto f = frame();
  if (!f) return;
  removeRows();
  const auto [c, n] = getCellHeightAndMaxLines(f->Height());
  if (n <= 0) return;
  displayedCells_ = n;
  const int total = static_cast<int>(servers_.size());
  const int first = server_list::firstRow(from.value_or(1), n, total);
  pager_->setNbPages(server_list::pageCount(total, n));
  pager_->setPage((first - 1) / n + 1);
  const int last = std::min(first + n - 1, total);
  for (int i = first; i <= last; ++i) createCell(static_cast<std::size_t>(i - 1), i - first, c);
}

void ServerList::createCell(std::size_t server, int k, double c) {
  const ServerRecord& record = servers_[server];
  const auto text = server_list::rowText(record);
  // An incomplete record gets no row, but its slot stays empty, since k counts records and not
  // rows made.
  if (!text) return;
  auto f = frame();
  const double p = theme_->padding;
  Row row;
  row.server = server;
  row.frame = ui().createFrame(RgbaColor(255, 255, 255, 200));
  row.frame->setParent(f);
  row.frame->setWidth(f->Width());
  row.frame->setHeight(c);
  // Slot 0 touches the top edge. In a frame 190 high with c = 40 and p = 10, slot 1 sits at 190 -
  // 80 - 10 = 100.
  row.frame->setPos(0, f->Height() - (k + 1) * c - k * p);
  row.text = ui().createText(*text, RgbaColor(20, 20, 20));
  row.text->setParent(row.frame);
  row.text->setPos(2 * p, (c - row.text->Height()) / 2);
  if (record.address && isValidServerAddress(*record.address)) {
    row.join = ui().createButton(server_list::kJoin);
    row.join->setColor(theme_->colorPositive, RgbaColor::white());
    row.join->setParent(row.frame);
    row.join->setPos(f->Width() - 2 * p - row.join->Width(), (c - row.join->Height()) / 2);
    std::weak_ptr<ServerList> weak = self();
    // Copied because servers_ may be replaced while the button's handler still exists.
    const std::string address = *record.address;
    row.join->setOnRelease([weak, address] {
      if (auto l = weak.lock()) l->joinAndHideUI(l->config_.worldID, address);
    });
  }
  rows_.push_back(std::move(row));
}

void ServerList::joinAndHideUI(const std::string& worldID, const std::optional<std::string>& address) {
  // Guarded here because both the "Join" and "Create one" handlers call this method directly.
  guarded(world_, [&] { world_.require<WorldServices>().joinWorld(access_, worldID, address); });
}

}  // namespace oblar
