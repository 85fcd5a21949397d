#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel {

/// The error of the command-line front end: one complete message, shown unchanged after
/// "orvanel-render: " (argument parsing, option cross-checks, request building, the version line).
class CLIError : public Error {
 public:
  explicit CLIError(std::string message) : Error(std::move(message)) {}
};

}  // namespace orvanel
