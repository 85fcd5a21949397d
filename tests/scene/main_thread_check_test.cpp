// The scene graph belongs to the main thread: an enumeration the scene controller hands to it
// from another thread is a fault of the program, reported as one.

#include "scene/main_thread_check.h"

#include <gtest/gtest.h>

#include <exception>
#include <thread>

#include "platform/scene/node.h"
#include "scene/model_bounds.h"

namespace orvanel {
namespace {

// Runs `work` on a thread of its own and hands on what it threw.
template <typename Work>
void onAnotherThread(const Work& work) {
  std::exception_ptr failure;
  std::thread([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  }).join();
  if (failure) {
    std::rethrow_exception(failure);
  }
}

TEST(MainThreadCheckTest, OnlyTheThreadMainRunsOnIsTheMainThread) {
  EXPECT_TRUE(isOnMainThread());
  bool elsewhere = true;
  onAnotherThread([&] { elsewhere = isOnMainThread(); });
  EXPECT_FALSE(elsewhere);
}

TEST(MainThreadCheckTest, AnEnumerationOffTheMainThreadIsAnInternalError) {
  const auto root = sg::Node::make("root");
  const auto part = sg::Node::make("part");
  root->addChild(part);
  const auto measure = [&] { measureModelBounds({part}, nullptr, true); };
  EXPECT_NO_THROW(measure());
#ifdef NDEBUG
  try {
    onAnotherThread(measure);
    ADD_FAILURE() << "the enumeration ran off the main thread unnoticed";
  } catch (const SceneThreadError& error) {
    EXPECT_EQ(error.description(), "Internal error: scene enumeration ran off the main thread.");
  }
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(onAnotherThread(measure), "main thread");
#endif
}

}  // namespace
}  // namespace orvanel
