#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvanel::loaders::detail {

/// A team of threads made once for a file, that runs one task per slice of a block at a time:
/// slice 0 on the calling thread, each other slice on a worker of its own. The workers are
/// stopped and joined when the team is destroyed, on every path.
class ObjSliceWorkers {
 public:
  /// A team for `slices` slices per run (at least 1): `slices` − 1 threads. When the system
  /// refuses a thread, the team runs fewer slices.
  explicit ObjSliceWorkers(std::size_t slices);
  ObjSliceWorkers(const ObjSliceWorkers&) = delete;
  ObjSliceWorkers& operator=(const ObjSliceWorkers&) = delete;

  /// How many slices a run takes.
  std::size_t slices() const { return workers_.size() + 1; }

  /// Runs `task(slice)` for every slice at once and returns when all have finished. What a task
  /// throws is kept for its slice (see `error`), so that the caller can raise it where the
  /// slice's turn comes.
  void run(const std::function<void(std::size_t)>& task);
  /// What the task of `slice` threw in the latest run, or null.
  std::exception_ptr error(std::size_t slice) const { return errors_[slice]; }

 private:
  void work(std::stop_token stop, std::size_t slice);
  void runSlice(std::size_t slice);

  std::mutex mutex_;
  std::condition_variable_any started_;
  std::condition_variable finished_;
  std::uint64_t generation_ = 0;
  std::size_t running_ = 0;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::vector<std::exception_ptr> errors_;
  // Last, so that the threads are stopped and joined before anything they use goes.
  std::vector<std::jthread> workers_;
};

}  // namespace orvanel::loaders::detail
