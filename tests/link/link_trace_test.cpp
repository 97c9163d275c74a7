/*
 * Checks the trace file of the radio link: what comes before the start is dropped, later lines
 * appear in call order with times counted from the start, and a start that fails leaves the trace
 * inactive.
 */
#include "link/link_trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/device_error.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

TEST(LinkTrace, NotesAndTimeStampedBurstsFromTheStart) {
  TempDir dir;
  const std::string path = (dir.path() / "line.trace").string();
  LinkTrace trace;
  trace.Note("not yet started");
  trace.Bytes('>', std::vector<uint8_t>{0xFA}, 1.0);
  EXPECT_FALSE(trace.active());

  trace.Start(path, 100.0, "12-31-1995", "23:59:59");
  EXPECT_TRUE(trace.active());
  // The time written is the clock reading less the 100.0 given to Start: 112.345678 becomes
  // 12.345678, padded to the width of 1000.500000.
  trace.Bytes('>', std::vector<uint8_t>{0x00, 0x00, 0x00, 0x02, 0x10}, 112.345678);
  trace.Bytes('<', std::vector<uint8_t>{0x00, 0x15, 0xBE}, 1100.5);
  trace.Bytes('>', std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0xF7}, 1100.5, "read meter");
  trace.Note("close");
  // The trace object is still alive here, so its lines must reach the file without waiting for the
  // destructor.
  EXPECT_EQ(dir.Read("line.trace"),
            "# link trace from 12-31-1995 23:59:59, seconds since then; > to the radio, < from it\n"
            "  12.345678 > 00 00 00 02 10\n"
            "1000.500000 < 00 15 BE\n"
            "1000.500000 > 00 00 00 00 F7  read meter\n"
            "# close\n");
}

TEST(LinkTrace, AFileThatCannotBeWrittenIsError75) {
  LinkTrace trace;
  try {
    trace.Start("/nonexistent-pelmo-dir/line.trace", 0, "01-01-1996", "00:00:00");
    FAIL() << "started";
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.number(), kErrPathAccess);
  }
  EXPECT_FALSE(trace.active());
}

}  // namespace
}  // namespace pelmo
