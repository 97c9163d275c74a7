/*
 * Checks the front-end that works without a terminal: keys come from queued bytes or from a
 * descriptor, and the final screen goes to a stream as text. Pipes stand for standard input, with
 * the write end closed or left open depending on whether the input should end. Signals are caught
 * process-wide, so a front-end that catches them must be gone before another catcher is made.
 */
#include "device/terminal/headless_frontend.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "device/device_error.h"
#include "device/terminal/process_signals.h"

namespace pelmo {
namespace {

KeyPress Char(uint8_t ch) { return KeyPress{ch, 0, kShiftNumLock}; }

// Reads until `count` presses have come or the source gives nothing more.
std::vector<KeyPress> ReadAll(HeadlessFrontend& frontend, size_t count) {
  std::vector<KeyPress> keys;
  // An empty read is not taken as the end, since keys may need several reads; the limit of 100
  // keeps a missing key from hanging the test. A read is added whole, so more than `count` presses
  // can come back.
  for (int tries = 0; tries < 100 && keys.size() < count; ++tries) {
    for (const KeyPress& key : frontend.ReadKeys(0)) keys.push_back(key);
  }
  return keys;
}

TEST(HeadlessFrontendTest, QueuedTerminalBytesComeOutOneKeyAtATime) {
  HeadlessFrontend frontend;
  frontend.PushBytes("F1\r\x1b[5~\x1b");
  // Keys are counted, not bytes: the 8 bytes are F, 1, Enter, a four-byte PgUp sequence and a lone
  // Esc.
  EXPECT_EQ(frontend.keys_left(), 5u);
  EXPECT_EQ(frontend.ReadKeys(50), std::vector<KeyPress>{Char('F')});
  // 0 lifts the limit, so the next read returns all that is left.
  frontend.set_keys_per_read(0);
  EXPECT_EQ(frontend.ReadKeys(0),
            (std::vector<KeyPress>{Char('1'), Char(13), KeyPress{0, 73, 0xA0}, Char(27)}));
  EXPECT_TRUE(frontend.ReadKeys(1000).empty());  // returns at once: time is the caller's
}

TEST(HeadlessFrontendTest, StandardInputBytesAreTypedAndItsEndIsNoError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string script = "ab\x1b[6~\x1b";
  ASSERT_EQ(write(fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  // With the write end closed, the reader meets the end of input after the 7 bytes.
  close(fds[1]);
  std::ostringstream out;
  HeadlessFrontend frontend(fds[0], &out, /*catch_signals=*/false);
  EXPECT_EQ(ReadAll(frontend, 4),
            (std::vector<KeyPress>{Char('a'), Char('b'), KeyPress{0, 81, 0xA0}, Char(27)}));
  EXPECT_TRUE(frontend.ReadKeys(0).empty());
  close(fds[0]);
}

TEST(HeadlessFrontendTest, FinishPrintsTheFinalScreenAndMessage) {
  std::ostringstream out;
  HeadlessFrontend frontend(&out);
  ScreenModel screen;
  screen.Locate(2, 5);
  screen.PutText("NO RADIO", false);
  frontend.Present(screen);
  EXPECT_EQ(frontend.presents(), 1);
  // Presenting clears the marks of changed cells, as a front-end that draws would.
  EXPECT_FALSE(screen.CellDirty(2, 5));
  frontend.Finish(screen, "pelmo: bye");
  EXPECT_EQ(out.str(), screen.Dump() + "\npelmo: bye\n");
  EXPECT_EQ(frontend.final_message(), "pelmo: bye");
  EXPECT_EQ(frontend.final_screen(), screen.Dump());
}

TEST(HeadlessFrontendTest, ReadingADescriptorAnEndingSignalEndsTheProgram) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    std::ostringstream out;
    HeadlessFrontend frontend(fds[0], &out);
    EXPECT_TRUE(frontend.ReadKeys(0).empty());
    // The signal is only noted here; the exception comes from the next ReadKeys. The exit code is
    // 128 plus the signal number, 10 for SIGUSR1.
    raise(SIGUSR1);
    try {
      frontend.ReadKeys(0);
      ADD_FAILURE() << "no ProgramEnd";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 138);
      EXPECT_EQ(end.message, "pelmo: stopped by SIGUSR1");
    }
  }
  // Built with the signals left alone, it holds none of them.
  HeadlessFrontend quiet(fds[0], nullptr, /*catch_signals=*/false);
  // This would throw if the front-end above still held the signals.
  EXPECT_NO_THROW(ProcessSignals{});
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace pelmo
