#include "import/obj/obj_slice_workers.h"

#include <algorithm>
#include <system_error>

namespace orvanel::loaders::detail {

ObjSliceWorkers::ObjSliceWorkers(std::size_t slices) {
  workers_.reserve(slices > 0 ? slices - 1 : 0);
  for (std::size_t slice = 1; slice < slices; ++slice) {
    try {
      workers_.emplace_back([this, slice](std::stop_token stop) { work(stop, slice); });
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for still read the file
    }
  }
  errors_.resize(workers_.size() + 1);
}

void ObjSliceWorkers::run(const std::function<void(std::size_t)>& task) {
  {
    const std::lock_guard lock(mutex_);
    task_ = &task;
    std::fill(errors_.begin(), errors_.end(), nullptr);
    running_ = workers_.size();
    ++generation_;
  }
  started_.notify_all();
  runSlice(0);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return running_ == 0; });
  task_ = nullptr;
}

void ObjSliceWorkers::runSlice(std::size_t slice) {
  try {
    (*task_)(slice);
  } catch (...) {
    errors_[slice] = std::current_exception();
  }
}

void ObjSliceWorkers::work(std::stop_token stop, std::size_t slice) {
  std::uint64_t done = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (!started_.wait(lock, stop, [&] { return generation_ != done; })) {
        return;
      }
      done = generation_;
    }
    runSlice(slice);
    const std::lock_guard lock(mutex_);
    if (--running_ == 0) {
      finished_.notify_one();
    }
  }
}

}  // namespace orvanel::loaders::detail
