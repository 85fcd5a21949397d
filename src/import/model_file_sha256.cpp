#include "import/model_file_sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "import/detail/unique_fd.h"
#include "import/import_file_error.h"

namespace orvanel {
namespace {

constexpr std::size_t kChunkSize = 1024 * 1024;

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

void checkCancellation(const CancellationCheck& isCancelled) {
  if (isCancelled && isCancelled()) {
    throw OperationCancelledError();
  }
}

}  // namespace

std::string lowercaseHexString(const std::array<std::uint8_t, 32>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

std::string sha256OfFile(const std::filesystem::path& path, const CancellationCheck& isCancelled) {
  detail::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    throw ImportFileError("Could not open", path, errno);
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    throw ImportFileError("Could not read", path, errno);
  }
  if (!S_ISREG(status.st_mode)) {
    throw ImportFileError(path, "is not a regular file.");
  }

  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    throw ImportFileError(path, "could not be hashed: SHA-256 is unavailable.");
  }
  checkCancellation(isCancelled);

  std::vector<std::uint8_t> chunk(kChunkSize);
  for (;;) {
    const ssize_t count = ::read(file.get(), chunk.data(), chunk.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw ImportFileError("Could not read", path, errno);
    }
    if (count == 0) {
      break;
    }
    EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(count));
    checkCancellation(isCancelled);
  }

  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &length);
  return lowercaseHexString(digest);
}

}  // namespace orvanel
