/*
 * Runs the network side on a few I/O threads and hands each complete request to worker threads, so
 * that a slow handler does not hold up other connections. ServerCore accepts and counts
 * connections; each one admitted becomes a Session that loops through awaitRequest, readHeader,
 * onHeader, perhaps readBody, dispatch and answer. The pending callback or job holds a shared_ptr
 * to its Session, so a session with nothing pending is destroyed and gives its place back. Socket
 * callbacks run on the connection's own strand, and worker results are posted there. HttpServer
 * starts the threads and stops them in a fixed order.
 */
#include "devserver/http_server.hpp"

#include <utility>
// (Asio's headers use std::exchange without including <utility>.)
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "devserver/http_util.hpp"

namespace oblar::devserver {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using error_code = beast::error_code;

namespace {

constexpr std::size_t kReadChunk = 4096;
// After an answer that closes the connection, what the client still sends is read and
// dropped (up to this much, for this long) so that it gets the answer rather than a reset.
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr std::chrono::milliseconds kLinger{2000};
constexpr const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// A fixed set of threads taking jobs from a bounded queue.
class WorkerPool {
 public:
  WorkerPool(std::size_t threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~WorkerPool() { stop(); }

  // False when the pool stopped, or every thread is busy and maxQueued jobs wait.
  bool tryPost(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      // idle_ adds room for jobs that a waiting thread is about to take: with maxQueued_ 2 and one
      // idle thread three jobs fit, with none idle two.
      if (stopping_ || queue_.size() >= maxQueued_ + idle_) return false;
      queue_.push_back(std::move(job));
    }
    cv_.notify_one();
    return true;
  }

  // Running jobs finish; queued ones are dropped.
  void stop() {
    // The dropped jobs are destroyed when this function returns, outside the lock: one can hold
    // the last reference to a Session, whose destructor takes the connections lock.
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard lock(mutex_);
      if (stopping_ && threads_.empty()) return;
      stopping_ = true;
      dropped.swap(queue_);
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

 private:
  void work() {
    for (;;) {
      // Declared inside the loop so that a finished job, and the Session it holds, is let go
      // before the thread waits again.
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (stopping_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      job();
    }
  }

  std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;  // threads waiting for a job
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

httplib::Response errorAnswer(int status, const std::string& message) {
  httplib::Response res;
  sendError(res, status, message);
  if (status == 503) res.set_header("Retry-After", "1");
  return res;
}

}  // namespace

class Session;

// What the sessions share with their server.
struct ServerCore {
  ServerCore(HttpServerLimits l, HttpHandlers h)
      : limits(l), handlers(std::move(h)), ioc(), acceptor(net::make_strand(ioc)), guard(net::make_work_guard(ioc)) {}

  // Takes a place for the connection before its Session exists; the Session's destructor returns
  // it through release. A true result must therefore lead to exactly one Session.
  bool admitConnection(const std::string& address) {
    std::lock_guard lock(connectionsMutex);
    if (stopping || total >= limits.maxConnections || perAddress[address] >= limits.maxConnectionsPerAddress) {
      // The lookup adds a zero entry for an unknown address; it is removed so that refused
      // addresses do not pile up in the map.
      if (perAddress[address] == 0) perAddress.erase(address);
      return false;
    }
    ++perAddress[address];
    ++total;
    return true;
  }

  void add(Session* s, std::weak_ptr<Session> w) {
    std::lock_guard lock(connectionsMutex);
    sessions[s] = std::move(w);
  }

  void release(Session* s, const std::string& address) {
    {
      std::lock_guard lock(connectionsMutex);
      sessions.erase(s);
      if (--perAddress[address] == 0) perAddress.erase(address);
      --total;
    }
    connectionsCv.notify_all();
  }

  // Gives strong references for use after the lock is released. Dropping a last reference under
  // the lock would deadlock, since the Session's destructor calls release.
  std::vector<std::shared_ptr<Session>> liveSessions() {
    std::lock_guard lock(connectionsMutex);
    std::vector<std::shared_ptr<Session>> out;
    for (auto& [p, w] : sessions) {
      if (auto s = w.lock()) out.push_back(std::move(s));
    }
    return out;
  }

  bool waitForNoSessions(std::chrono::milliseconds limit) {
    std::unique_lock lock(connectionsMutex);
    return connectionsCv.wait_for(lock, limit, [&] { return total == 0; });
  }

  void accept();

  HttpServerLimits limits;
  HttpHandlers handlers;
  // Sessions still queued in the io_context release themselves here when it goes: first in,
  // last out.
  std::mutex connectionsMutex;
  std::condition_variable connectionsCv;
  std::unordered_map<std::string, std::size_t> perAddress;
  std::size_t total = 0;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  bool stopping = false;
  bool running = false;

  net::io_context ioc;
  tcp::acceptor acceptor;
  // Keeps ioc.run() from returning while there is nothing to do.
  net::executor_work_guard<net::io_context::executor_type> guard;
  std::vector<std::thread> ioThreads;
  std::unique_ptr<WorkerPool> workers, slowWorkers;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(ServerCore& server, tcp::socket socket, std::string address)
      : server_(server), stream_(std::move(socket)), address_(std::move(address)) {}
  ~Session() { server_.release(this, address_); }

  void start() {
    server_.add(this, weak_from_this());
    awaitRequest();
  }

  // From any thread: an idle or half-read connection closes now, a busy one after its answer.
  void stopWhenIdle() {
    // Posted to the strand because the session's callbacks use phase_ and the socket there. In
    // Working or Writing only closeAfter_ is set, and answer or awaitRequest acts on it later.
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      self->closeAfter_ = true;
      auto p = self->phase_;
      if (p == Phase::Idle || p == Phase::Reading || p == Phase::Closing) self->stream_.socket().close();
    });
  }
  void closeNow() {
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->stream_.socket().close(); });
  }

 private:
  enum class Phase { Idle, Reading, Working, Writing, Closing };

  const HttpServerLimits& limits() const { return server_.limits; }

  void awaitRequest() {
    phase_ = Phase::Idle;
    // Reached with closeAfter_ set when a stop came while an answer was being written. Starting no
    // read lets the last reference go, which closes the socket.
    if (closeAfter_) return;
    // Bytes of the next request may have arrived with the last one; waiting for more could stall a
    // client that has sent everything.
    if (buffer_.size() > 0) return readHeader();
    stream_.expires_after(limits().idle);
    stream_.async_read_some(buffer_.prepare(kReadChunk), [self = shared_from_this()](error_code ec, std::size_t n) {
      if (ec) return;
      self->buffer_.commit(n);
      self->readHeader();
    });
  }

  void readHeader() {
    phase_ = Phase::Reading;
    request_ = std::make_shared<httplib::Request>();
    request_->remote_addr = address_;
    error_code ignored;
    request_->local_port = stream_.socket().local_endpoint(ignored).port();
    // A Beast parser handles one message, so each request gets a new one. Its body limit is lifted
    // until admit has seen the header and given the real one.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits().maxHeaderBytes));
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(limits().header);
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
      self->onHeader(ec);
    });
  }

  void onHeader(error_code ec) {
    if (ec == http::error::header_limit) return refuse(431, "the request header is too large");
    if (ec) return readFailed(ec);
    const auto& head = parser_->get();
    std::size_t fields = 0;
    for (auto it = head.begin(); it != head.end(); ++it) {
      if (++fields > limits().maxHeaderFields) return refuse(431, "the request has too many header fields");
      request_->headers.emplace(std::string(it->name_string()), std::string(it->value()));
    }
    request_->method = std::string(head.method_string());
    request_->version = head.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
    request_->target = std::string(head.target());
    auto query = request_->target.find('?');
    // Split at the question mark before decoding, so an encoded one stays in the path: /a%3Fb?x=1
    // gives the path /a?b and the parameter x. The false leaves a plus sign in the path as it is.
    request_->path = httplib::detail::decode_url(request_->target.substr(0, query), false);
    if (query != std::string::npos)
      httplib::detail::parse_query_text(request_->target.substr(query + 1), request_->params);
    keepAlive_ = head.keep_alive();

    Admission a = server_.handlers.admit(*request_);
    if (a.status != 0) return refuse(a.status, a.message);
    slow_ = a.slow;
    auto length = parser_->content_length();
    // A declared length is refused without waiting for the body. A chunked body declares none, so
    // body_limit below stops it during the read.
    if (length && *length > a.maxBody) return refuse(413, "the body is too large");
    if (parser_->is_done()) return dispatch();
    parser_->body_limit(a.maxBody);
    // Such a client holds its body back until told to send, which happens only once the header has
    // passed the checks. Phase Writing keeps stopWhenIdle from closing the connection halfway.
    if (beast::iequals(head[http::field::expect], "100-continue")) {
      phase_ = Phase::Writing;
      stream_.expires_after(limits().write);
      net::async_write(stream_, net::buffer(kContinue, std::char_traits<char>::length(kContinue)),
                       [self = shared_from_this()](error_code ec, std::size_t) {
                         if (!ec) self->readBody();
                       });
      return;
    }
    readBody();
  }

  void readBody() {
    phase_ = Phase::Reading;
    stream_.expires_after(limits().body);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
      if (ec == http::error::body_limit) return self->refuse(413, "the body is too large");
      if (ec) return self->readFailed(ec);
      self->dispatch();
    });
  }

  void readFailed(error_code ec) {
    // A deadline, a closed connection or a stop: nothing to answer.
    if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset || !stream_.socket().is_open())
      return;
    refuse(400, "the request is not valid HTTP");
  }

  void refuse(int status, const std::string& message) {
    // Part of the request may still be unread, and on an open connection its bytes would be taken
    // for the next request.
    closeAfter_ = true;
    answer(errorAnswer(status, message));
  }

  void dispatch() {
    phase_ = Phase::Working;
    stream_.expires_never();
    request_->body = parser_->release().body();
    parser_.reset();
    // The worker leaves the session's changing state alone: it fills its own res and posts it to
    // the strand, where the answer is written. The text of an exception stays out of the 500.
    auto job = [self = shared_from_this(), req = std::move(request_)] {
      httplib::Response res;
      try {
        self->server_.handlers.handle(*req, res);
      } catch (const std::exception&) {
        res = errorAnswer(500, "internal error");
      }
      net::post(self->stream_.get_executor(), [self, req, res = std::move(res)]() mutable {
        self->request_ = req;
        self->answer(std::move(res));
      });
    };
    auto& pool = slow_ ? *server_.slowWorkers : *server_.workers;
    if (!pool.tryPost(std::move(job))) answer(errorAnswer(503, "the service is busy; try again shortly"));
  }

  void answer(httplib::Response res) {
    phase_ = Phase::Writing;
    if (res.status == -1) res.status = 200;  // a route that only set its content
    if (res.status < 100 || res.status > 599) res = errorAnswer(500, "internal error");
    if (server_.handlers.log && request_) server_.handlers.log(*request_, res.status);
    // Fixed now so that the Connection header and the step after the write agree, even if
    // closeAfter_ changes meanwhile.
    bool close = closeAfter_ || !keepAlive_;
    // Held in a member because async_write only refers to the message, which has to live until the
    // callback.
    response_ = std::make_unique<http::response<http::string_body>>();
    auto& out = *response_;
    out.version(11);
    out.result(static_cast<unsigned>(res.status));
    // insert keeps several headers of the same name, where set would leave one.
    for (const auto& [name, value] : res.headers) out.insert(name, value);
    out.body() = std::move(res.body);
    out.keep_alive(!close);
    out.prepare_payload();
    stream_.expires_after(limits().write);
    http::async_write(stream_, out, [self = shared_from_this(), close](error_code ec, std::size_t) {
      self->response_.reset();
      if (ec) return;
      if (close) return self->linger();
      self->awaitRequest();
    });
  }

  // Closes the sending side, then drops what still arrives for a while.
  void linger() {
    phase_ = Phase::Closing;
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.consume(buffer_.size());
    // One deadline for all of the draining: drain does not renew it, so a client that trickles
    // bytes cannot stretch it.
    stream_.expires_after(kLinger);
    drain(kLingerBytes);
  }

  void drain(std::size_t left) {
    stream_.async_read_some(buffer_.prepare(kReadChunk), [self = shared_from_this(), left](error_code ec, std::size_t n) {
      // left shrinks with each read, from 1,048,576 to 1,044,480 after a full chunk. Returning
      // without another read ends the session.
      if (ec || n >= left) return;
      self->buffer_.consume(self->buffer_.size());
      self->drain(left - n);
    });
  }

  ServerCore& server_;
  beast::tcp_stream stream_;
  std::string address_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<httplib::Request> request_;
  std::unique_ptr<http::response<http::string_body>> response_;
  Phase phase_ = Phase::Idle;
  bool keepAlive_ = true;
  bool closeAfter_ = false;
  bool slow_ = false;
};

void ServerCore::accept() {
  // Each accepted socket gets a strand of its own, so callbacks of one connection do not overlap
  // while different connections run in parallel.
  acceptor.async_accept(net::make_strand(ioc), [this](error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (!ec) {
      error_code e;
      auto remote = socket.remote_endpoint(e);
      std::string address = e ? std::string() : remote.address().to_string();
      // A connection over a limit gets no answer: its socket closes when this handler ends.
      if (!e && admitConnection(address)) {
        socket.set_option(tcp::no_delay(true), e);
        std::make_shared<Session>(*this, std::move(socket), address)->start();
      }
    }
    accept();
  });
}

struct HttpServer::Impl : ServerCore {
  using ServerCore::ServerCore;
};

HttpServer::HttpServer(HttpServerLimits limits, HttpHandlers handlers)
    : impl_(std::make_unique<Impl>(limits, std::move(handlers))) {}

HttpServer::~HttpServer() { stop(); }

// Opens the port and builds both pools before it accepts, since a session may need either. An
// instance serves once, because stopping is not reset; DevServer makes a new HttpServer for each
// start.
int HttpServer::listen(const std::string& host, int port) {
  auto& i = *impl_;
  if (i.running) return i.acceptor.local_endpoint().port();
  error_code ec;
  auto address = net::ip::make_address(host, ec);
  if (ec) throw std::runtime_error("cannot listen on " + host + ": not an IP address");
  tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  i.acceptor.open(endpoint.protocol(), ec);
  if (!ec) i.acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) i.acceptor.bind(endpoint, ec);
  if (!ec) i.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    i.acceptor.close(ec);
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  }
  std::size_t workers = i.limits.workers;
  // hardware_concurrency may give 0, so both sizes have a floor. With 8 hardware threads this
  // gives 16 workers and 4 slow ones, with 1 it gives 4 and 1.
  if (workers == 0) workers = std::max<std::size_t>(4, 2 * std::thread::hardware_concurrency());
  std::size_t slow = i.limits.slowWorkers;
  if (slow == 0) slow = std::max<std::size_t>(1, std::thread::hardware_concurrency() / 2);
  i.workers = std::make_unique<WorkerPool>(workers, i.limits.maxQueued);
  i.slowWorkers = std::make_unique<WorkerPool>(slow, i.limits.maxSlowQueued);
  i.running = true;
  i.accept();
  for (std::size_t n = 0; n < std::max<std::size_t>(1, i.limits.ioThreads); ++n)
    i.ioThreads.emplace_back([&i] { i.ioc.run(); });
  return i.acceptor.local_endpoint().port();
}

// Joins the I/O and worker threads, so it must not be called from one of them.
void HttpServer::stop() {
  auto& i = *impl_;
  if (!i.running) return;
  {
    std::lock_guard lock(i.connectionsMutex);
    // Set first, so that admitConnection refuses newcomers while the sessions below are told to
    // stop.
    i.stopping = true;
  }
  net::post(i.acceptor.get_executor(), [&i] {
    error_code ignored;
    i.acceptor.close(ignored);
  });
  for (auto& s : i.liveSessions()) s->stopWhenIdle();
  // Sessions that outlast the deadline are closed by force, after cutOff has had its chance to end
  // their work, and the wait is then repeated once.
  if (!i.waitForNoSessions(i.limits.shutdown)) {
    if (i.handlers.cutOff) i.handlers.cutOff();
    for (auto& s : i.liveSessions()) s->closeNow();
    i.waitForNoSessions(i.limits.shutdown);
  }
  // Workers stop before the io_context because a finishing job still posts its answer there.
  i.workers->stop();
  i.slowWorkers->stop();
  i.guard.reset();
  i.ioc.stop();
  for (auto& t : i.ioThreads) t.join();
  i.ioThreads.clear();
  i.running = false;
}

}  // namespace oblar::devserver
