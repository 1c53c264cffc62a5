// The one error type of the program: a message text, raised where a fault is found and
// caught where an operation decides what to print. The message is the fixed line the user
// sees on standard output; the cause, when there is one, says in plain words what that
// line leaves out (which server and how it failed, which file and the system's reason)
// and goes to standard error.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace common {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  Error(const std::string& message, std::string cause) : std::runtime_error(message), cause_(std::move(cause)) {}

  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

}  // namespace common
