// oblar-devserver: the platform's web service on this machine.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "devserver/devserver.hpp"

namespace {

constexpr const char* kUsage =
    "usage: oblar-devserver [--db PATH] [--port N] [--host ADDRESS] [--seed]\n"
    "  --db PATH   database file, created and seeded when missing (default: oblar-devserver.db)\n"
    "  --port N    port to listen on, 0 for any free one (default: 8642)\n"
    "  --host A    address to listen on (default: 127.0.0.1)\n"
    "  --seed      also add the missing seed catalogue to an existing database\n";

// Refuses text with trailing characters, since strtol stops at the first one it can't use: "80x"
// leaves end on the x. The range is checked on the long before the cast to int, so a huge number
// is refused rather than cut down, and port keeps its old value on failure.
bool parsePort(const std::string& text, int& port) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

// Overwrites only the options that are named, so the defaults set by main stand for the rest. A
// flag that needs a value but comes last, such as a closing "--port", falls through to the final
// branch and is refused like an unknown one.
bool parse(int argc, char** argv, oblar::devserver::DevServerOptions& o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--db" && hasValue) {
      o.dbPath = argv[++i];
    } else if (arg == "--port" && hasValue) {
      if (!parsePort(argv[++i], o.port)) return false;
    } else if (arg == "--host" && hasValue) {
      o.host = argv[++i];
    } else if (arg == "--seed") {
      o.seed = oblar::devserver::SeedMode::Always;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  oblar::devserver::DevServerOptions options;
  options.dbPath = "oblar-devserver.db";
  options.port = 8642;
  if (!parse(argc, argv, options)) {
    std::cerr << kUsage;
    return 2;
  }
  options.log = [](const std::string& line) { std::cerr << line << '\n'; };

  // Signals are taken by sigwait below, not by a handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Has to come before the server exists: threads inherit the mask of the thread that creates
  // them, and one with these signals unblocked could receive SIGTERM and end the process without
  // reaching stop().
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    oblar::devserver::DevServer server(options);
    int port = server.start();
    // Prints the port that start() returned, as options.port may be 0.
    std::cout << "oblar-devserver listening on http://" << options.host << ":" << port << std::endl;
    int signal = 0;
    sigwait(&signals, &signal);
    server.stop();
  } catch (const std::exception& e) {
    std::cerr << "oblar-devserver: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
