// The server list: the game servers of one world, a page of rows at a time, each with its
// player count, region mark, development mark and a "Join" button; "No server" and
// "Create one" when the world has none.
//
// `create` gives the modal content itself; its node is a transparent frame holding the rows.
// The one pending request and every handler hold the list weakly; an answer that finds the
// node removed is dropped.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/api_records.hpp"
#include "platform/http.hpp"
#include "ui/modal.hpp"
#include "ui/pages.hpp"
#include "ui/uikit.hpp"

namespace oblar {

class World;
class SystemAccess;
struct Theme;

struct ServerListConfig {
  std::string title = "";
  std::string worldID = "";
  // The shared instance when null.
  UIKitInstance* uikit = nullptr;
};

namespace server_list {

inline constexpr double kMaxSize = 500;
inline constexpr double kLoadingSide = 10;
inline constexpr double kLoadingRadius = 20;
inline constexpr double kLoadingSpeed = 4;
inline constexpr const char* kTitleSuffix = "'s servers";
inline constexpr const char* kRefresh = "🔁 Refresh";
inline constexpr const char* kNoServer = "No server";
inline constexpr const char* kCreateOne = "Create one";
inline constexpr const char* kJoin = "Join";
inline constexpr const char* kDevMark = " - DEV 🏗";
inline constexpr const char* kUS = "🇺";
inline constexpr const char* kSG = "🇸";
inline constexpr const char* kOther = "🇪";

// "🇺" when a whole token of the address is "us", else "🇸" for "sg", else "🇪"; tokens are the
// runs of ASCII letters, compared in lower case.
std::string regionMark(std::string_view address);
// "3/16 🇺", " - DEV 🏗" after it in development mode; absent for a record lacking a count or
// the development flag. Counts are floored, a negative or non-finite one shows as 0.
std::optional<std::string> rowText(const ServerRecord& server);
// The rows of height `cell` that fit in `height`, `padding` apart; never below 0.
int maxLines(double height, double cell, double padding);
// The first row a page shows: `from`, or 1 when it does not start a page of `lines` rows or
// lies past the last server.
int firstRow(int from, int lines, int total);
// ceil(total / lines), at least 1.
int pageCount(int total, int lines);

}  // namespace server_list

class ServerList : public ModalContent {
 public:
  struct Row {
    std::shared_ptr<FrameNode> frame;
    std::shared_ptr<TextNode> text;
    // Null when the address is one the join service refuses.
    std::shared_ptr<ButtonNode> join;
    std::size_t server = 0;  // index into servers()
  };

  ~ServerList();

  const std::string& worldID() const { return config_.worldID; }
  const std::vector<ServerRecord>& servers() const { return servers_; }
  const std::vector<Row>& rows() const { return rows_; }
  int displayedCells() const { return displayedCells_; }
  bool requestPending() const { return request_.isActive(); }
  // The list's frame; null once removed.
  std::shared_ptr<FrameNode> frame() const;
  bool removed() const { return frame() == nullptr; }
  const std::shared_ptr<TextNode>& noServerText() const { return noServer_; }
  const std::shared_ptr<ButtonNode>& createOneButton() const { return createOne_; }
  const std::shared_ptr<FrameNode>& loadingSquare() const { return loading_; }
  const std::shared_ptr<PagesNode>& pager() const { return pager_; }
  const std::shared_ptr<ButtonNode>& refreshButton() const { return refresh_; }
  const std::shared_ptr<TextNode>& titleText() const { return title_; }

  // Cancels a pending request, empties the list and asks again.
  void updateServers();
  // The row height and the number of rows that fit in `height`.
  std::pair<double, int> getCellHeightAndMaxLines(double height);
  // Shows the page that starts at row `from` (1 when absent).
  void refreshList(std::optional<int> from = std::nullopt);
  // Joins the world on the server at the address, or on a new server; a refusal is printed.
  void joinAndHideUI(const std::string& worldID, const std::optional<std::string>& address);

 private:
  friend class ServerListModule;
  ServerList(World& world, const SystemAccess& access, UIKitInstance& ui, ServerListConfig config);
  void build();
  void layoutNode();
  void onServers(std::optional<ApiError> err, std::vector<ServerRecord> servers);
  void removeRows();
  void createCell(std::size_t server, int k, double cell);
  void startLoading();
  void stopLoading();
  std::shared_ptr<ServerList> self();
  UIKitInstance& ui() const;

  World& world_;
  const SystemAccess& access_;
  std::weak_ptr<UIKitInstance> ui_;
  std::shared_ptr<const Theme> theme_;
  ServerListConfig config_;
  std::weak_ptr<FrameNode> frame_;
  std::shared_ptr<TextNode> noServer_, title_;
  std::shared_ptr<ButtonNode> createOne_, refresh_;
  std::shared_ptr<FrameNode> loading_;
  std::shared_ptr<PagesNode> pager_;
  std::vector<ServerRecord> servers_;
  std::vector<Row> rows_;
  RequestHandle request_;
  int displayedCells_ = 0;
  double angle_ = 0;
};
using ServerListPtr = std::shared_ptr<ServerList>;

class ServerListModule {
 public:
  static constexpr std::string_view kName = "server_list";
  // Joining needs the privileged interface.
  ServerListModule(World& world, const SystemAccess& access);

  // The content, already asking for the servers.
  ServerListPtr create(const ServerListConfig& config = {});

 private:
  World& world_;
  const SystemAccess& access_;
};

}  // namespace oblar
