// What the service refuses on the header alone, floods and slow clients, the bounded queue.
#include <thread>
#include <vector>

#include "devserver_fixture.hpp"
#include "raw_connection.hpp"

namespace oblar::devserver::testing {
namespace {

// Shrinks the header limits so that the tests can pass them quickly: 400 ms for a header to
// arrive, 32 fields and 8192 bytes. The rest stays as in the base fixture.
class LimitsTest : public DevServerTest {
 protected:
  DevServerOptions options() override {
    DevServerOptions o = DevServerTest::options();
    o.http.header = std::chrono::milliseconds(400);
    o.http.maxHeaderFields = 32;
    o.http.maxHeaderBytes = 8192;
    return o;
  }
  // The port is part of the name the service checks: the cases below with another port or none at
  // all get 421.
  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n"; }
  // The headers are pasted in front of Content-Length, so each must end with its own line break.
  // The length is taken from the body, so a refusal in these cases comes from the headers and not
  // from a wrong count.
  std::string check(const std::string& headers, const std::string& body = R"({"username":"newbie"})") {
    return "POST /checks/username HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  }
};

TEST_F(LimitsTest, RefusedOnTheHeader) {
  std::string manyFields;
  // Forty short fields come to about 630 bytes, far below 8192, so it is the limit of 32 fields
  // that they break.
  for (int i = 0; i < 40; ++i) manyFields += "X-Filler-" + std::to_string(i) + ": x\r\n";
  std::string port = std::to_string(port_);
  struct Case {
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"GET /min-version HTTP/1.1\r\n" + host() + "\r\n", 200},
      {"GET /min-version HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n", 200},
      {"GET /min-version HTTP/1.1\r\nHost: evil.example:" + port + "\r\n\r\n", 421},  // a rebound name
      {"GET /min-version HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 421},
      {"GET /min-version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 421},
      {"GET /min-version HTTP/1.1\r\n\r\n", 400},
      {check(host() + "Content-Type: application/json\r\n"), 200},
      {check(host() + "Content-Type: Application/JSON; charset=utf-8\r\n"), 200},
      {check(host() + "Content-Type: text/plain\r\n"), 415},  // what a page may send unasked
      {check(host()), 415},
      {check(host() + "Content-Type: application/x-www-form-urlencoded\r\n", "username=newbie"), 415},
      {"PATCH /users/self HTTP/1.1\r\n" + host() + "Content-Type: image/png\r\nContent-Length: 2\r\n\r\n{}", 415},
      {"GET /min-version HTTP/1.1\r\n" + host() + manyFields + "\r\n", 431},
      {"GET /min-version HTTP/1.1\r\n" + host() + "X-Big: " + std::string(9000, 'a') + "\r\n\r\n", 431},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host() + "\r\n", 431},
      {"POST /checks/username HTTP/1.1\r\n" + host() +
           "Content-Type: application/json\r\nContent-Length: 10000000\r\n\r\n",
       413},  // refused before the body is sent
      {"GET /min-version HTTP/1.1\r\n" + host() + "Content-Length: x\r\n\r\n", 400},
      {"BREW /pot HTCPCP/1.0\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 120));
    // Each case has its own connection, since a refusal may leave unread bytes or a closed socket
    // behind.
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send(c.request));
    RawAnswer a = conn.read();
    EXPECT_EQ(a.status, c.status) << a.head << a.body;
    // An error answer repeats its status inside the JSON body, and the two must agree.
    if (c.status >= 400) {
      EXPECT_EQ(json::parse(a.body, nullptr, false)["error"]["status"], c.status) << a.body;
    }
  }
}

TEST_F(LimitsTest, ChunkedBodyOverTheLimitIs413) {
  RawConnection conn(port_);
  std::string chunk(16 * 1024, ' ');
  // A chunk's size is written in hexadecimal: 4000 is 16384, the 16 * 1024 spaces of the chunk.
  std::string framed = "4000\r\n" + chunk + "\r\n";
  ASSERT_TRUE(conn.send("POST /checks/username HTTP/1.1\r\n" + host() +
                        "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
  // Up to 192 KiB is sent, and the loop ends early once a send fails because the service has
  // stopped taking the body. The closing zero chunk is never sent, so the 413 has to come while
  // the body is still open.
  for (int i = 0; i < 12 && conn.send(framed); ++i) {
  }
  RawAnswer a = conn.read();
  EXPECT_EQ(a.status, 413) << a.head;
  EXPECT_TRUE(conn.closedWithin(3000));
  // Within the limit the same framing is read.
  RawConnection small(port_);
  std::string body = R"({"username":"newbie"})";
  char size[16];
  // The size goes out in hexadecimal here too: the body has 21 bytes, so the line reads "15".
  std::snprintf(size, sizeof size, "%zx", body.size());
  ASSERT_TRUE(small.send("POST /checks/username HTTP/1.1\r\n" + host() +
                         "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n" +
                         body + "\r\n0\r\n\r\n"));
  EXPECT_EQ(small.read().status, 200);
}

TEST_F(LimitsTest, AHeaderMustArriveWholeBeforeItsDeadline) {
  // Idle or trickling, a connection is dropped at the header deadline, even while bytes come.
  RawConnection idle(port_), trickle(port_);
  // This header breaks off in the middle of a field name and nothing follows it.
  ASSERT_TRUE(idle.send("GET /min-version HTTP/1.1\r\nHo"));
  ASSERT_TRUE(trickle.send("GET /min-version HTTP/1.1\r\n"));
  std::string filler = "X-Slow: 1\r\n";
  bool cut = false;
  // One byte goes out per round with a wait of up to 50 ms, about two seconds in all against a
  // deadline of 400 ms. Either a failed send or a seen close counts as being cut off.
  for (int i = 0; i < 40 && !cut; ++i) {
    cut = !trickle.send(filler.substr(0, 1)) || trickle.closedWithin(50);
    // Turning the string by one character makes the single bytes spell "X-Slow: 1" lines over and
    // over. Forty bytes hold fewer than four such lines and no blank line, so the header neither
    // ends nor reaches the field limit.
    filler = filler.substr(1) + filler[0];
  }
  EXPECT_TRUE(cut);
  EXPECT_TRUE(idle.closedWithin(3000));
  // Others are served meanwhile, and afterwards.
  EXPECT_EQ(get("/min-version").status, 200);
}

TEST_F(LimitsTest, KeepAliveServesRequestsInOrder) {
  RawConnection conn(port_);
  std::string req = "GET /min-version HTTP/1.1\r\n" + host() + "\r\n";
  // Both requests leave in one send, so the service has to keep the second one while it answers
  // the first.
  ASSERT_TRUE(conn.send(req + req));  // pipelined
  EXPECT_EQ(conn.read().status, 200);
  EXPECT_EQ(conn.read().status, 200);
  // The connection is still open after two answers, and an unknown route gets its 404 on it like
  // any other request.
  ASSERT_TRUE(conn.send("GET /nothing HTTP/1.1\r\n" + host() + "\r\n"));
  EXPECT_EQ(conn.read().status, 404);
}

// Leaves one worker and one waiting place for ordinary requests and the same for slow ones, so a
// handful of sign-ups is enough to fill the queue.
class OverloadTest : public DevServerTest {
 protected:
  DevServerOptions options() override {
    DevServerOptions o = DevServerTest::options();
    o.http.workers = 1;
    o.http.maxQueued = 1;
    o.http.slowWorkers = 1;
    o.http.maxSlowQueued = 1;
    return o;
  }
};

TEST_F(OverloadTest, AFullQueueAnswers503WithRetryAfter) {
  // Sign-ups hash their password, which keeps the one slow-work worker busy.
  std::string body = R"({"username":"slowpoke","key":"k","dob":"01-01-2000","password":"long enough"})";
  std::string request = "POST /users HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body;
  std::vector<std::unique_ptr<RawConnection>> conns;
  // All eight connections are opened before the first request is sent, so the sign-ups arrive
  // close together. With one running and one waiting, later ones find no place.
  for (int i = 0; i < 8; ++i) conns.push_back(std::make_unique<RawConnection>(port_));
  for (auto& c : conns) ASSERT_TRUE(c->send(request));
  int busy = 0, answered = 0;
  for (auto& c : conns) {
    // The long wait is for a sign-up that sits in the queue until the one ahead of it has been
    // hashed.
    RawAnswer a = c->read(10000);
    if (a.status == 503) {
      ++busy;
      EXPECT_NE(a.head.find("Retry-After: "), std::string::npos) << a.head;
    } else {
      EXPECT_EQ(a.status, 400);  // the key is made up
      ++answered;
    }
  }
  // How many get through depends on how fast the worker is, so the test asks for at least one of
  // each outcome and not for exact counts.
  EXPECT_GE(busy, 1);
  EXPECT_GE(answered, 1);
  // The flood leaves the service able to answer an ordinary request.
  EXPECT_EQ(get("/min-version").status, 200);
}

}  // namespace
}  // namespace oblar::devserver::testing
