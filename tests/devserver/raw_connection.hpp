// A raw TCP connection to the service, for requests an HTTP client will not send: broken
// headers, floods, trickles, other source addresses on the loopback network.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace oblar::devserver::testing {

struct RawAnswer {
  int status = 0;  // 0: no answer
  std::string head;
  std::string body;
};

class RawConnection {
 public:
  // Connects to 127.0.0.1:port from the loopback address `from`.
  explicit RawConnection(int port, const char* from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<unsigned short>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }

  // Sends all of bytes; false once the service stopped reading or closed.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // One answer (its header, then a body of its Content-Length), waiting at most timeoutMs.
  RawAnswer read(int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    RawAnswer a;
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (!receive(deadline)) return a;
    }
    a.head = pending_.substr(0, end + 4);
    pending_.erase(0, end + 4);
    if (a.head.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(a.head.c_str() + 9);
    std::size_t length = 0;
    if (auto at = a.head.find("Content-Length: "); at != std::string::npos)
      length = std::strtoul(a.head.c_str() + at + 16, nullptr, 10);
    while (pending_.size() < length) {
      if (!receive(deadline)) break;
    }
    a.body = pending_.substr(0, length);
    pending_.erase(0, a.body.size());
    return a;
  }

  // Whether the service closed the connection within timeoutMs (what it sends is dropped).
  bool closedWithin(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!receive(deadline)) return !timedOut_;
    }
    return false;
  }

 private:
  // Waits for bytes until the deadline; false on close, error or time out.
  bool receive(std::chrono::steady_clock::time_point deadline) {
    timedOut_ = false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      timedOut_ = true;
      return false;
    }
    char buffer[16384];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool timedOut_ = false;
  std::string pending_;
};

}  // namespace oblar::devserver::testing
