#include "platform/memory/work_budget.h"

#include <sys/stat.h>

#include <limits>

#include "platform/memory/work_budget_error.h"

namespace orvanel::memory {
namespace {

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b
             ? std::numeric_limits<std::uint64_t>::max()
             : a * b;
}

}  // namespace

const WorkBudget::Allowances& WorkBudget::standardAllowances() {
  // The README's section on hostile files lists the largest real file of each measure.
  static const Allowances allowances = {{
      {200'000, 64, 0},                   // nodes
      {100'000, 128, 0},                  // elements
      {100'000, 8, 0},                    // instances
      {4'000'000, 0, 4},                  // triangles
      {std::uint64_t{512} << 20, 0, 64},  // decoded bytes
      {std::uint64_t{1536} << 20, 0, 4},  // image bytes
      {1'000'000, 0, 4},                  // composition nodes
      {std::uint64_t{1} << 30, 0, 4},     // image decode work
      {std::uint64_t{64} << 20, 0, 64},   // covered pixels, per pixel of the frames
  }};
  return allowances;
}

WorkBudget::WorkBudget(std::uint64_t modelBytes, std::string modelName,
                       const Allowances& allowances)
    : modelBytes_(modelBytes), modelName_(std::move(modelName)), allowances_(allowances) {}

WorkBudget WorkBudget::forModelFile(const std::filesystem::path& path) {
  WorkBudget budget(0, path.filename().string());
  budget.addFile(path);
  return budget;
}

void WorkBudget::addFile(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    addFile(status.st_dev, status.st_ino, static_cast<std::uint64_t>(status.st_size));
  }
}

void WorkBudget::addFile(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    addFile(status.st_dev, status.st_ino, static_cast<std::uint64_t>(status.st_size));
  }
}

void WorkBudget::addFile(std::uint64_t device, std::uint64_t inode, std::uint64_t bytes) {
  if (files_.emplace(device, inode).second) {
    addModelBytes(bytes);
  }
}

void WorkBudget::addModelBytes(std::uint64_t bytes) {
  modelBytes_ = saturatingAdd(modelBytes_, bytes);
}

void WorkBudget::addFramePixels(std::uint64_t pixels) {
  framePixels_ = saturatingAdd(framePixels_, pixels);
}

std::uint64_t WorkBudget::limit(Measure measure) const {
  const Allowance& allowance = allowances_[index(measure)];
  const std::uint64_t size = measure == Measure::coveredPixels ? framePixels_ : modelBytes_;
  const std::uint64_t bought = allowance.bytesPerUnit != 0
                                   ? size / allowance.bytesPerUnit
                                   : saturatingMultiply(size, allowance.unitsPerByte);
  return saturatingAdd(allowance.fixed, bought);
}

void WorkBudget::charge(Measure measure, std::uint64_t count) {
  std::uint64_t& used = used_[index(measure)];
  const std::uint64_t most = limit(measure);
  if (count > most - used) {
    throw WorkBudgetError(modelName_, measure, most);
  }
  used += count;
}

void WorkBudget::checkTotal(Measure measure, std::uint64_t total) const {
  if (const std::uint64_t most = limit(measure); total > most) {
    throw WorkBudgetError(modelName_, measure, most);
  }
}

}  // namespace orvanel::memory
