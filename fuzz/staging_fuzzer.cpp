// libFuzzer target over the staging of a model's folder: the input is a small program that
// builds a folder tree beside a model (folders, files, sparse files, links to inside and
// outside, FIFOs, deep nesting), which is then staged into a fresh import root the way the
// command line does it. Staging must never crash, block on a FIFO or follow a link, and what it
// stages must be exactly what lies at the same place in the model's folder: every staged item
// is a regular file or a folder, and every staged file holds the bytes of the regular file at
// its relative path. Built and run by fuzz/run_all.sh.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "import/model_import_service.h"
#include "platform/error/error.h"
#include "platform/fs/owned_directory.h"
#include "scratch_file.h"

namespace {

namespace stdfs = std::filesystem;

constexpr std::array<const char*, 5> kModels = {"model.stl", "model.obj", "model.fbx", "model.usda",
                                                "model.usdz"};
constexpr std::array<const char*, 12> kNames = {"textures", "Textures", "materials", "model.fbm",
                                                "sub",      ".hidden",  "t.png",     "T.JPG",
                                                "m.mtl",    "l.usda",   "n.txt",     "model.stl"};

std::string bytesOf(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Stops the process on a broken promise: libFuzzer keeps the input that led here.
void require(bool condition, const stdfs::path& path) {
  if (!condition) {
    std::fprintf(stderr, "staging broke a promise at %s\n", path.c_str());
    std::abort();
  }
}

class Builder {
 public:
  Builder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool more() const { return at_ < size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void buildTree(Builder& input, const stdfs::path& source) {
  stdfs::path here = source;
  std::size_t depth = 0;
  int steps = 0;
  while (input.more() && ++steps < 400) {
    const std::uint8_t op = input.byte();
    const stdfs::path entry = here / kNames[input.byte() % kNames.size()];
    std::error_code ignored;
    // The builder itself writes only to new or regular files: opening a FIFO would block it, and
    // writing through a link would change what the link names.
    const stdfs::file_status existing = stdfs::symlink_status(entry, ignored);
    const bool writable = !stdfs::exists(existing) || stdfs::is_regular_file(existing);
    const int kind = op % 7;
    if ((kind == 2 || kind == 4 || kind == 6) && !writable) {
      continue;
    }
    switch (kind) {
      case 0:  // a folder, entered
        if (depth < 40 && (stdfs::create_directory(entry, ignored) || stdfs::is_directory(entry))) {
          here = entry;
          ++depth;
        }
        break;
      case 1:  // back up one level
        if (depth > 0) {
          here = here.parent_path();
          --depth;
        }
        break;
      case 2: {  // a file of up to 255 bytes
        std::string bytes(input.byte(), static_cast<char>(op));
        std::ofstream(entry, std::ios::binary | std::ios::trunc) << bytes;
        break;
      }
      case 3:  // a link to a folder or a file inside, or to the folder above the model's
        stdfs::create_symlink(input.byte() % 2 == 0 ? source : source.parent_path(), entry,
                              ignored);
        break;
      case 4: {  // a sparse file: a hole of 1 MiB
        const int fd = ::open(entry.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
          [[maybe_unused]] const int result = ::ftruncate(fd, 1 << 20);
          ::close(fd);
        }
        break;
      }
      case 5:  // a FIFO, which must never be opened
        ::mkfifo(entry.c_str(), 0600);
        break;
      default:  // a file that cannot be read
        std::ofstream(entry) << "x";
        ::chmod(entry.c_str(), 0);
        break;
    }
  }
}

void checkStaged(const stdfs::path& root, const stdfs::path& source) {
  for (auto it = stdfs::recursive_directory_iterator(root);
       it != stdfs::recursive_directory_iterator(); ++it) {
    const stdfs::path staged = it->path();
    const stdfs::file_status status = stdfs::symlink_status(staged);
    require(stdfs::is_regular_file(status) || stdfs::is_directory(status), staged);
    if (!stdfs::is_regular_file(status)) {
      continue;
    }
    const stdfs::path original = source / staged.lexically_relative(root);
    require(stdfs::is_regular_file(stdfs::symlink_status(original)), staged);
    require(bytesOf(staged) == bytesOf(original), staged);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const stdfs::path work = orvanel::fuzz::scratchFolder() / "staging";
  std::error_code ignored;
  stdfs::remove_all(work, ignored);
  const stdfs::path source = work / "src";
  stdfs::create_directories(source);

  Builder input(data, size);
  const stdfs::path model = source / kModels[input.byte() % kModels.size()];
  std::ofstream(model, std::ios::binary) << "solid m\nendsolid m\n";
  buildTree(input, source);

  const stdfs::path root = work / "Orvanel3DRender" / "RUN";
  try {
    orvanel::import::ModelImportService().importModel({model}, root, {}, true);
  } catch (const orvanel::Error&) {
  }
  if (stdfs::exists(root)) {
    checkStaged(root, source);
  }
  // Unreadable files and folders would stop the clean-up.
  for (auto it = stdfs::recursive_directory_iterator(work, ignored);
       it != stdfs::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored)) {
      ::chmod(it->path().c_str(), it->is_directory(ignored) ? 0700 : 0600);
    }
  }
  stdfs::remove_all(work, ignored);
  return 0;
}
