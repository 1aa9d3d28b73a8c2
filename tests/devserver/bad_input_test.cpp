// Bad input against the raw HTTP interface: each case gets its 4xx with a JSON error body,
// and the service keeps answering.
#include "devserver_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

class BadInputTest : public DevServerTest {
 protected:
  DevServerOptions options() override {
    DevServerOptions o = DevServerTest::options();
    // Chosen between two bodies used below: 5000 spaces must be over the limit, while the nested
    // one, 4000 bytes or 4014 inside a record, must fit so that it reaches the JSON parser.
    o.maxBodyBytes = 4096;
    return o;
  }
};

TEST_F(BadInputTest, EachGetsItsErrorAndNothingCrashes) {
  Account sam = signUp("sam");
  // 2000 levels of nesting, enough to strain a parser that recurses once per level. Its first 2500
  // characters are 2000 opening and 500 closing brackets, which leaves 1500 levels open.
  std::string deep = std::string(2000, '[') + std::string(2000, ']');
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    const Account* who;
    int status;
  };
  // Rows for routes that need a user pass sam, so a 400 is about the input and not a missing
  // identity. The numbers in the text are picked for their edges: a title of 33 characters and a
  // category of 65 are too long, and the 20-digit perpage does not fit in 64 bits. Quotes and SQL
  // in a search are plain text and get 200, whereas in an item name they break the naming rules
  // and get 400.
  const Case cases[] = {
      {"GET", "/no/such/route", "", nullptr, 404},
      {"POST", "/min-version", "{}", nullptr, 404},                  // known path, wrong method
      {"POST", "/checks/username", "{\"username\":", nullptr, 400},  // truncated JSON
      {"POST", "/checks/username", "[1, 2]", nullptr, 400},          // not a record
      {"POST", "/checks/username", "", nullptr, 400},
      {"POST", "/checks/username", "{\"username\": 7}", nullptr, 400},
      {"POST", "/checks/username", "{\"username\": \"a\", \"x\": 1}", nullptr, 400},
      {"POST", "/checks/username", std::string(5000, ' '), nullptr, 413},  // over the body limit
      {"POST", "/checks/username", deep, nullptr, 400},                    // deeply nested, not a record
      {"POST", "/checks/username", deep.substr(0, 2500), nullptr, 400},    // and unterminated
      {"POST", "/checks/username", "{\"username\": " + deep + "}", nullptr, 400},  // deep inside a record
      {"POST", "/users",
       "{\"username\": \"zz\", \"key\": null, \"dob\": \"01-01-2000\", \"password\": \"12345678\"}", nullptr,
       400},
      {"POST", "/worlddrafts", "{\"title\": \"\"}", &sam, 400},
      {"POST", "/worlddrafts", "{\"title\": \"" + std::string(33, 'a') + "\"}", &sam, 400},
      {"POST", "/worlddrafts", "{\"title\": [\"a\"]}", &sam, 400},
      {"POST", "/worlddrafts", "{\"title\": \"a\", \"category\": \"" + std::string(65, 'c') + "\"}", &sam,
       400},
      {"POST", "/worlddrafts", "{\"title\": \"a\", \"original\": \"b\"}", &sam, 400},
      {"PATCH", "/worlds/" + std::string(kSeedSkyIslands) + "/likes", "{\"value\": \"yes\"}", &sam, 400},
      {"PATCH", "/worlds/" + std::string(kSeedSkyIslands) + "/likes", "true", &sam, 400},
      {"POST", "/friend-request-reply", "{\"senderID\": \"x\", \"accept\": \"true\"}", &sam, 400},
      {"POST", "/friend-request", "{\"senderID\": 1, \"recipientID\": 2}", &sam, 400},
      {"POST", "/itemdrafts", "{\"name\": \"x'); DROP TABLE items; --\"}", &sam, 400},
      {"GET", "/user-search-others/%27%20OR%201%3D1%20--", "", &sam, 200},  // just a text
      {"GET", "/users/%00", "", nullptr, 404},
      {"GET", "/worlddrafts?page=-1", "", nullptr, 400},
      {"GET", "/worlddrafts?perpage=99999999999999999999", "", nullptr, 400},
      {"GET", "/worlds?category=recent&category=featured", "", nullptr, 400},
      {"GET", "/worlds/%FF%FE", "", nullptr, 404},
      {"PATCH", "/users/self", "{\"bio\": \"\\ud800\"}", &sam, 400},  // lone surrogate
  };
  for (const auto& c : cases) {
    // Names the row in any failure message; the body is cut to 60 characters so that the large
    // ones don't flood the output.
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body.substr(0, 60));
    auto cli = client();
    // Wrapping the literal in std::string compares the text and not the pointers. Anything other
    // than GET or POST is sent as PATCH, so a row with a new method needs its own branch here.
    httplib::Result r = c.method == std::string("GET") ? cli.Get(c.path, identity(c.who))
                        : c.method == std::string("POST")
                            ? cli.Post(c.path, identity(c.who), c.body, "application/json")
                            : cli.Patch(c.path, identity(c.who), c.body, "application/json");
    // An empty result means that no HTTP answer arrived at all, for instance because the
    // connection dropped. It has to be ruled out before r is dereferenced.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    // With exceptions turned off, a body that is not JSON gives a discarded value and does not
    // throw here.
    json body = json::parse(r->body, nullptr, false);
    if (c.status >= 400) {
      EXPECT_EQ(body["error"]["status"], c.status) << r->body;
    }
    // Asked after every row, so that if the service dies, the failure points at the row that
    // caused it.
    EXPECT_EQ(get("/min-version").status, 200);
  }
  EXPECT_EQ(get("/itemdrafts?repo=nova").value()["results"].size(), 3u);  // the tables are still there
}

}  // namespace
}  // namespace oblar::devserver::testing
