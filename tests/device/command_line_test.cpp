/*
 * Runs real child processes through /bin/sh and checks where their streams, environment and exit
 * status end up. Each test fills a ChildSpec, starts it, and waits for the child before reading
 * its output files, as the files are complete only once it has ended.
 */
#include "device/command_line.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

TEST(ChildProcess, StreamsGoWhereTheyAreSentWithTheEnvironmentChanged) {
  TempDir dir;
  dir.Write("in.txt", "from the file\n");
  // Set in the parent before the start; without it the child would print "removed" even if
  // unset_env did nothing.
  setenv("PELMO_TEST_REMOVED", "still here", 1);
  ChildSpec spec;
  spec.program = "/bin/sh";
  spec.argv = {"sh", "-c",
               "cat; echo \"$PELMO_TEST_SET ${PELMO_TEST_REMOVED-removed}\"; echo to-err >&2"};
  spec.in = ChildStdio::kFile;
  spec.in_file = dir.path() / "in.txt";
  spec.out = ChildStdio::kPipe;
  spec.err = ChildStdio::kFile;
  spec.err_file = dir.path() / "err.txt";
  spec.set_env = {{"PELMO_TEST_SET", "set"}};
  spec.unset_env = {"PELMO_TEST_REMOVED"};
  std::optional<ChildProcess> child = ChildProcess::Start(spec);
  unsetenv("PELMO_TEST_REMOVED");
  ASSERT_TRUE(child);
  // Reads to the end of the pipe before Wait, since a child facing a full, unread pipe would block
  // and never exit.
  EXPECT_EQ(ReadAll(child->stdout_fd()), "from the file\nset removed\n");
  EXPECT_EQ(child->Wait(), 0);
  EXPECT_EQ(dir.Read("err.txt"), "to-err\n");
}

TEST(ChildProcess, OutputToAFileTakesStandardErrorAlongAndASignalEndsIt) {
  TempDir dir;
  ChildSpec spec;
  spec.program = "/bin/sh";
  spec.argv = {"sh", "-c", "echo out; echo err >&2"};
  spec.out = ChildStdio::kFile;
  spec.out_file = dir.path() / "both.txt";
  std::optional<ChildProcess> done = ChildProcess::Start(spec);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->Wait(), 0);
  EXPECT_EQ(dir.Read("both.txt"), "out\nerr\n");

  // With exec the sleep takes over the shell's process, so the signal reaches the sleeper itself.
  spec.argv = {"sh", "-c", "exec sleep 60"};
  std::optional<ChildProcess> sleeper = ChildProcess::Start(spec);
  ASSERT_TRUE(sleeper);
  sleeper->Signal(SIGTERM);
  // A death by signal is reported the shell's way: SIGTERM is 15, giving 143.
  EXPECT_EQ(sleeper->Wait(), 128 + SIGTERM);
}

}  // namespace
}  // namespace pelmo
