#pragma once

#include <exception>
#include <string>

namespace orvanel {

/// Base of every error the program reports. Each component derives one error type whose cases
/// carry the offending values; `description()` is the complete sentence shown to the user,
/// fixed when the error is made.
class Error : public std::exception {
 public:
  explicit Error(std::string description) : description_(std::move(description)) {}

  /// The user-facing sentence, printed unchanged by the process entry.
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
};

}  // namespace orvanel
