#pragma once

#include "platform/error/error.h"

namespace orvanel {

/// Thrown at a cancellation point once cancellation was requested.
class RenderCancelledError : public Error {
 public:
  RenderCancelledError() : Error("The render was cancelled.") {}
};

/// The cancellation flag of one render. Renderers test it at their cancellation points (before
/// each page, tile or cell, and around encoding); nothing in the command-line tool sets it.
class RenderCancellation {
 public:
  void request() noexcept { requested_ = true; }
  bool isRequested() const noexcept { return requested_; }
  /// Throws RenderCancelledError when cancellation was requested.
  void check() const {
    if (requested_) {
      throw RenderCancelledError();
    }
  }

 private:
  bool requested_ = false;
};

}  // namespace orvanel
