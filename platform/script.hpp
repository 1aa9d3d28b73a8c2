// Errors raised to callers, the console, and the execution limiter.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace oblar {

// An error raised to the caller; what() is the exact message.
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

// The world's console: every line printed is kept so tests and tools can read it.
class Console {
 public:
  void print(std::string line);
  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  // Also write each line to standard error (the app turns this on).
  void setEcho(bool echo) { echo_ = echo; }
  // The last line printed, or "" when there is none.
  std::string last() const { return lines_.empty() ? std::string() : lines_.back(); }

 private:
  std::vector<std::string> lines_;
  bool echo_ = false;
};

// Runs callbacks under the execution limits: an error is given back as text, never raised.
// This engine layer enforces no time budget of its own; it contains exceptions. The callable
// is called where it stands, never wrapped, so a run takes no allocation.
class ScriptLimiter {
 public:
  // Gives the error text, or none on success. An empty function does nothing.
  template <class F>
  static std::optional<std::string> run(F&& fn) {
    try {
      if constexpr (requires { static_cast<bool>(fn); }) {
        if (!static_cast<bool>(fn)) return std::nullopt;
      }
      fn();
      return std::nullopt;
    } catch (const std::exception& e) {
      return std::string(e.what());
    } catch (...) {
      return std::string("unknown error");
    }
  }

  // Runs fn, giving back its result or, on failure, the error text.
  template <class R>
  static std::optional<std::string> run(const std::function<R()>& fn, R& result) {
    return run([&] { result = fn(); });
  }
};

}  // namespace oblar
