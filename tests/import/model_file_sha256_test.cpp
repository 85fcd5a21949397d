/*
 * Checks that hashing a file gives the SHA-256 of its bytes at lengths on both sides of the 1 MiB
 * read chunk, and that a 32-byte digest prints as 64 lowercase hex digits. A hash must throw when
 * cancellation was requested before the call, or when the path is missing, a link or a FIFO. The
 * cache keeps a digest per path once a hash succeeds and keeps nothing after a failure.
 */
#include "import/model_file_sha256.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/fs/file_error.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import {
namespace {

using testing::TemporaryTestDirectory;

struct DigestCase {
  const char* name;
  std::size_t size;
  char fill;
  const char* digest;
};

// Digests computed independently with `sha256sum` over the same bytes; the sizes sit on both
// sides of the 1 MiB chunk boundary.
const DigestCase kDigestCases[] = {
    {"empty", 0, 'a', "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", 3, '\0', "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"one_chunk", 1048576, 'a', "9bc1b2a288b26af7257a36277ae3816a7d4f16e89c1e7e77d0a5c48bad62b360"},
    {"chunk_plus_one", 1048577, 'a',
     "4a3f0c0c213adea174f9a3d4c13177315b588bdb2e9c1012d3d0bf0453ca0f6a"},
};

TEST(ModelFileSha256Test, DigestsAcrossTheChunkBoundary) {
  TemporaryTestDirectory dir;
  for (const DigestCase& c : kDigestCases) {
    SCOPED_TRACE(c.name);
    // A NUL fill marks the case whose bytes are the text "abc" rather than a repeated byte; its
    // size of 3 matches that text.
    const std::string contents = c.fill == '\0' ? std::string("abc") : std::string(c.size, c.fill);
    const auto path = dir.writeFile(c.name, contents);
    // The 1048577-byte case needs a second read of a single byte after one full chunk, so a
    // dropped or repeated tail would change its digest.
    const std::string digest = sha256OfFile(path);
    EXPECT_EQ(digest, c.digest);
  }
}

TEST(ModelFileSha256Test, HexIsLowerCaseWithLeadingZeros) {
  std::array<std::uint8_t, 32> digest{};
  // 0x0A must print as "0a": each byte takes exactly two digits, which also keeps byte 31 at
  // characters 62 and 63.
  digest[0] = 0x0A;
  digest[1] = 0xFF;
  digest[31] = 0x01;
  const std::string text = lowercaseHexString(digest);
  EXPECT_EQ(text.size(), 64u);
  EXPECT_EQ(text.substr(0, 4), "0aff");
  EXPECT_EQ(text.substr(62), "01");
}

TEST(ModelFileSha256Test, CancellationFailsBeforeTheFirstRead) {
  TemporaryTestDirectory dir;
  const auto path = dir.writeFile("m.glb", "data");
  RenderCancellation cancellation;
  // The request comes before the call, so the hash must throw instead of returning a digest of the
  // four bytes.
  cancellation.request();
  EXPECT_THROW(sha256OfFile(path, &cancellation), RenderCancelledError);
}

TEST(ModelFileSha256Test, RefusesMissingFilesLinksAndFifos) {
  TemporaryTestDirectory dir;
  const auto target = dir.writeFile("real.glb", "data");
  // The link names a real regular file, so its refusal comes from it being a link, not from its
  // target.
  std::filesystem::create_symlink(target, dir.path() / "link.glb");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.glb").c_str(), 0600), 0);

  try {
    sha256OfFile(dir.path() / "missing.glb");
    FAIL() << "a missing file was hashed";
  } catch (const fs::FileError& error) {
    EXPECT_EQ(error.kind(), fs::FileError::Kind::missing);
  }
  EXPECT_THROW(sha256OfFile(dir.path() / "link.glb"), fs::FileError);
  EXPECT_THROW(sha256OfFile(dir.path() / "pipe.glb"), fs::FileError);
}

// The cache hashes a file once: a later request gives the kept digest even though the bytes
// changed, while a failed request keeps nothing and the next one hashes the file it then finds.
TEST(ModelFileSha256Test, CacheHashesOnceAndKeepsNoFailure) {
  TemporaryTestDirectory dir;
  const auto path = dir.path() / "m.glb";
  FileSHA256Cache cache;
  EXPECT_THROW(cache.sha256(path), fs::FileError);

  dir.writeFile("m.glb", "abc");
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(cache.sha256(path), abc);
  dir.writeFile("m.glb", "changed");
  EXPECT_EQ(cache.sha256(path), abc);
  // Hashing the file directly shows its bytes did change, so the equal result just above comes
  // from the cache.
  EXPECT_NE(sha256OfFile(path), abc);
}

}  // namespace
}  // namespace orvanel::import
