// Error values: a message with an ordered chain of causes, and Result<T>,
// which holds either a value or an error.
//
//   Result<Bytes> r = read_file(path);
//   if (!r) return std::move(r).error().context("reading " + path);
//
// The plain display of an error is its outermost message alone; the
// alternate display joins all messages outer-first with ": ".
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pinmorph {

class Error {
 public:
  explicit Error(std::string message) { messages_.push_back(std::move(message)); }

  // An operating-system error: its description, then " (os error N)".
  static Error os(int errnum);

  // Wraps this error in an outer message; the old messages become causes.
  Error context(std::string message) &&;

  // The outermost message alone.
  const std::string& message() const { return messages_.front(); }
  // All messages, outermost first, joined by ": ".
  std::string alternate() const;
  // All messages, outermost first.
  const std::vector<std::string>& chain() const { return messages_; }

 private:
  Error() = default;
  std::vector<std::string> messages_;  // outermost first, never empty
};

template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Error error) : v_(std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return std::get<1>(v_); }
  Error&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace pinmorph
