// The program runs on its main thread and starts no threads, locks, queues or timers of its own
// (the graphics driver's threads are the driver's). This test reads every source file under src/
// and fails on any line, outside a // comment, that includes a threading header or names a way
// of starting a thread or a timer.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

// What starts or coordinates threads or timers; std::this_thread (asking which thread runs) is
// not among them.
const std::regex kForbidden(
    R"(#\s*include\s*<(thread|future|mutex|shared_mutex|condition_variable|semaphore|latch|barrier|stop_token)>)"
    R"(|\bstd::(async|jthread|thread|packaged_task)\b(?!::id))"
    R"(|\b(pthread_create|thrd_create|timer_create|timerfd_create)\b)");

// The line without its // comment.
std::string code(const std::string& line) {
  const std::size_t comment = line.find("//");
  return comment == std::string::npos ? line : line.substr(0, comment);
}

bool startsThreads(const std::string& line) {
  return std::regex_search(code(line), kForbidden);
}

TEST(OwnThreadsTest, TheCheckFindsEveryWayOfStartingAThread) {
  struct Case {
    const char* line;
    bool found;
  };
  const std::array cases = {
      Case{"#include <thread>", true},
      Case{"#  include <future>", true},
      Case{"#include <mutex>", true},
      Case{"#include <condition_variable>", true},
      Case{"auto done = std::async(std::launch::async, work);", true},
      Case{"std::jthread worker(work);", true},
      Case{"std::thread worker(work);", true},
      Case{"pthread_create(&id, nullptr, run, nullptr);", true},
      Case{"timer_create(CLOCK_MONOTONIC, &event, &timer);", true},
      Case{"#include <atomic>", false},
      Case{"const bool main = gettid() == getpid();", false},
      Case{"std::thread::id owner;", false},
      Case{"// opened on the main thread, never with std::async", false},
      Case{"int threadCount = 1;", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startsThreads(c.line), c.found) << c.line;
  }
}

TEST(OwnThreadsTest, NoSourceStartsAThreadOrATimer) {
  const stdfs::path sourceRoot = stdfs::path(ORVANEL_SOURCE_DIR) / "src";
  ASSERT_TRUE(stdfs::is_directory(sourceRoot / "types")) << sourceRoot;
  std::vector<std::string> found;
  for (const auto& entry : stdfs::recursive_directory_iterator(sourceRoot)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    std::ifstream stream(entry.path());
    std::string line;
    int number = 0;
    while (std::getline(stream, line)) {
      ++number;
      if (startsThreads(line)) {
        found.push_back(entry.path().lexically_relative(sourceRoot).generic_string() + ":" +
                        std::to_string(number) + ": " + line);
      }
    }
  }
  std::string text;
  for (const std::string& line : found) {
    text += line + "\n";
  }
  EXPECT_TRUE(found.empty()) << text;
}

}  // namespace
}  // namespace orvanel
