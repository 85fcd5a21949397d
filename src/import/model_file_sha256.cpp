#include "import/model_file_sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/file_error.h"

namespace orvanel::import {
namespace {

constexpr std::size_t kChunkSize = 1024 * 1024;

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

void checkCancellation(const RenderCancellation* cancellation) {
  if (cancellation != nullptr) {
    cancellation->check();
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

std::string sha256OfFile(const std::filesystem::path& path,
                         const RenderCancellation* cancellation) {
  const fs::OpenedRegularFile file = fs::openRegularFile(path);

  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    throw fs::FileError(fs::FileError::Kind::ioFailure, path,
                        "Could not hash " + path.string() + ": SHA-256 is unavailable.");
  }
  checkCancellation(cancellation);

  std::vector<std::uint8_t> chunk(kChunkSize);
  for (;;) {
    const ssize_t count = ::read(file.fd.get(), chunk.data(), chunk.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw fs::FileError::systemFailure("read", path, errno);
    }
    if (count == 0) {
      break;
    }
    EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(count));
    checkCancellation(cancellation);
  }

  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &length);
  return lowercaseHexString(digest);
}

const std::string& FileSHA256Cache::sha256(const std::filesystem::path& path,
                                           const RenderCancellation* cancellation) {
  if (const auto found = digests_.find(path); found != digests_.end()) {
    return found->second;
  }
  std::string digest = sha256OfFile(path, cancellation);
  return digests_.emplace(path, std::move(digest)).first->second;
}

}  // namespace orvanel::import
