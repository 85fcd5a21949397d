#include "platform/fs/write_all.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "platform/fs/file_error.h"
#include "platform/fs/unique_fd.h"

namespace orvanel::fs {
namespace {

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i * 31 % 251);
  return bytes;
}

TEST(WriteAllTest, WritesEverythingThroughAFullNonBlockingPipe) {
  const std::string bytes = pattern(1 << 20);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  // A non-blocking pipe makes the kernel take partial writes and answer EAGAIN when it is full.
  ASSERT_EQ(::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK), 0);
  const pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    writeEnd.close();
    std::string received;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(readEnd.get(), buffer, sizeof buffer)) > 0) {
      received.append(buffer, static_cast<std::size_t>(count));
      ::usleep(10);
    }
    ::_exit(received == bytes ? 0 : 1);
  }
  readEnd.close();
  writeAll(writeEnd.get(), bytes, "pipe");
  writeEnd.close();
  int status = 0;
  ASSERT_EQ(::waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(WriteAllTest, AClosedReaderIsAnErrorOnceSigpipeIsIgnored) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  UniqueFd writeEnd(ends[1]);
  try {
    writeAll(writeEnd.get(), "inventory", "standard output");
    ADD_FAILURE() << "the write succeeded";
  } catch (const FileError& error) {
    EXPECT_EQ(error.errorCode(), EPIPE);
    EXPECT_EQ(error.description(), "Could not write to standard output: Broken pipe.");
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
}  // namespace orvanel::fs
