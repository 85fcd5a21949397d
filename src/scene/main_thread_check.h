#pragma once

#include "platform/error/error.h"

namespace orvanel {

/// A scene enumeration ran on a thread other than the main one: a fault of the program, never
/// of its input.
class SceneThreadError : public Error {
 public:
  SceneThreadError() : Error("Internal error: scene enumeration ran off the main thread.") {}
};

/// True on the process's main thread, the one `main` runs on.
bool isOnMainThread() noexcept;

/// Verifies that the caller runs on the main thread: the scene controller and its scene graph
/// belong to it. Every callback the controller hands to the scene graph for a node enumeration
/// calls it first. A violation is a programming error: a debug build stops at an assertion,
/// other builds throw SceneThreadError.
void requireMainThread();

}  // namespace orvanel
