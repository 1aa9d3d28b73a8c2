// Records what a web-API callback received, whatever its shape.
#pragma once

#include <optional>
#include <string>

#include "core/api.hpp"

namespace oblar::testing {

struct Outcome {
  int calls = 0;
  bool failed = false;
  std::string text;               // the error's message or the error text
  std::optional<int> statusCode;  // of an ApiError
  bool hasResult = false;
};

// Holds only a pointer, so copies made while a request is under way all write to the same Outcome,
// which must outlive the callback. The overloads match the callback shapes of the clients.
struct Capture {
  Outcome* o;

  void error(const std::optional<ApiError>& e) const {
    ++o->calls;
    // A call without an error leaves text and statusCode as they were, so an Outcome used for two
    // calls can still show the first one's message.
    o->failed = e.has_value();
    if (e) {
      o->text = e->message;
      o->statusCode = e->statusCode;
    }
  }
  template <class T>
  void operator()(std::optional<ApiError> e, std::optional<T> r) const {
    error(e);
    o->hasResult = r.has_value();
  }
  // This shape carries no result, so hasResult keeps its earlier value.
  void operator()(std::optional<ApiError> e) const { error(e); }
  void operator()(std::optional<ApiError> e, bool flag) const {
    error(e);
    o->hasResult = flag;
  }
  template <class T>
  void operator()(bool ok, std::optional<T> r, std::optional<std::string> t) const {
    ++o->calls;
    o->failed = !ok;
    o->text = t.value_or("");
    o->hasResult = r.has_value();
  }
  void operator()(bool ok, std::optional<std::string> t) const {
    ++o->calls;
    o->failed = !ok;
    o->text = t.value_or("");
  }
};

}  // namespace oblar::testing
