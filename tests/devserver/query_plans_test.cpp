// The list routes' queries read the likes through indexes: their cost follows the page
// asked for, not the number of likes.
#include <regex>

#include "devserver_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

class QueryPlanTest : public DevServerTest {
 protected:
  // Has the service report the plan of its queries, and stores each plan line beside its SQL so
  // that a failure can show both. The lock is there because the hook may run on a service thread
  // while the test takes the plans.
  DevServerOptions options() override {
    DevServerOptions o = DevServerTest::options();
    o.queryPlans = [this](const std::string& sql, const std::vector<std::string>& plan) {
      std::lock_guard lock(plansMutex_);
      for (const auto& line : plan) plans_.emplace_back(sql, line);
    };
    return o;
  }
  // Hands over the plans gathered so far and leaves the list empty, so the next call returns just
  // what came in between.
  std::vector<std::pair<std::string, std::string>> takePlans() {
    std::lock_guard lock(plansMutex_);
    return std::exchange(plans_, {});
  }
  std::mutex plansMutex_;
  std::vector<std::pair<std::string, std::string>> plans_;
};

TEST_F(QueryPlanTest, ListRoutesNeverScanTheLikes) {
  Account sam = signUp("sam");
  // Puts a real like in the table, then the next line throws away the plans of the setup requests.
  patch("/worlds/" + std::string(kSeedSkyIslands) + "/likes", json{{"value", true}}, &sam);
  takePlans();
  const std::string routes[] = {
      "/worlds?category=recent", "/worlds?category=featured", "/worlds?category=recent&search=sky",
      "/worlddrafts", "/worlddrafts?category=null&repo=nova&page=2&perpage=2", "/itemdrafts",
      "/itemdrafts?category=hair&minBlock=2&search=cap", "/worlds/" + std::string(kSeedSkyIslands),
      "/users/" + std::string(kSeedNova) + "?f=nbFriends", "/friend-relations", "/friend-requests-received",
      "/servers?worldID=" + std::string(kSeedSkyIslands)};
  // Matches a full walk over a likes table by its name or its alias in the queries. "SCAN wl" is
  // caught, "SEARCH wl USING INDEX" is not.
  const std::regex likesScan(R"(^SCAN (TABLE )?(world_likes|item_likes|wl|il)\b)");
  for (const auto& route : routes) {
    // Each route is asked without a caller and then as sam, since the queries may differ when the
    // reader's own likes count.
    for (const Account* who : std::initializer_list<const Account*>{nullptr, &sam}) {
      int status = get(route, who).status;
      if (!who && status == 401) continue;  // a route for users only
      ASSERT_EQ(status, 200) << route;
      auto plans = takePlans();
      // Without any plan lines the loop below would pass without checking anything.
      EXPECT_FALSE(plans.empty()) << route;
      for (const auto& [sql, line] : plans) {
        EXPECT_FALSE(std::regex_search(line, likesScan)) << route << ": " << line << "\n" << sql;
        // Counts of likes and friends read an index, never a whole table.
        if (line.find("SEARCH") == 0 && line.find("likes") != std::string::npos) {
          EXPECT_NE(line.find("INDEX"), std::string::npos) << route << ": " << line;
        }
      }
    }
  }
}

// Drafts of named authors are found by author, not by walking every draft in order.
TEST_F(QueryPlanTest, DraftsOfAnAuthorAreFoundByAuthor) {
  const std::string routes[] = {"/worlddrafts?repo=nova", "/worlddrafts?repo=nova&repo=brick&category=null",
                                "/itemdrafts?repo=nova", "/itemdrafts?repo=official&category=hair&perpage=5"};
  // The word boundary matters for the short aliases: "SCAN i" is a walk over the items, while
  // "SCAN item_likes" is not meant here and does not match.
  const std::regex draftsScan(R"(^SCAN (TABLE )?(worlds|items|w|i)\b)");
  for (const auto& route : routes) {
    // Drops what earlier requests left, so the plans checked below belong to this route.
    takePlans();
    ASSERT_EQ(get(route).status, 200) << route;
    auto plans = takePlans();
    EXPECT_FALSE(plans.empty()) << route;
    for (const auto& [sql, line] : plans) {
      EXPECT_FALSE(std::regex_search(line, draftsScan)) << route << ": " << line << "\n" << sql;
    }
  }
}

}  // namespace
}  // namespace oblar::devserver::testing
