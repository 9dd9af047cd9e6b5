/*
 * Builds Error values whose messages form a chain, outermost first: os() gives the system text for
 * an errno, context() puts a message in front, and alternate() joins them with ": ".
 */
#include "pinmorph/error.h"

#include <system_error>

namespace pinmorph {

Error Error::os(int errnum) {
  return Error(std::generic_category().message(errnum) + " (os error " + std::to_string(errnum) +
               ")");
}

Error Error::context(std::string message) && {
  Error outer;
  outer.messages_.reserve(messages_.size() + 1);
  outer.messages_.push_back(std::move(message));
  for (auto& m : messages_) outer.messages_.push_back(std::move(m));
  return outer;
}

std::string Error::alternate() const {
  std::string out;
  for (const auto& m : messages_) {
    // Comparing addresses leaves only the first message without a separator.
    if (&m != &messages_.front()) out += ": ";
    out += m;
  }
  return out;
}

}  // namespace pinmorph
