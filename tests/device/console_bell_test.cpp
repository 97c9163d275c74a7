#include <gtest/gtest.h>

#include "device/console.h"
#include "device/terminal/headless_frontend.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// With no sound device the terminal's bell stands in for the beep; tones stay silent, and a
// speaker that sounds keeps the bell quiet.
TEST(ConsoleBellTest, BeepRingsTheBellOnlyWhenTheSpeakerIsSilent) {
  FakeClock clock;
  HeadlessFrontend frontend;
  CapturePrinter printer;
  TempDir dir;
  SilentSpeaker silent;
  Console console(ConsoleParts{frontend, clock, silent, printer, dir.path()});
  console.Beep();
  console.Tone(1000, 1);
  EXPECT_EQ(frontend.bells(), 1);

  RecordingSpeaker sounding(clock);
  Console with_sound(ConsoleParts{frontend, clock, sounding, printer, dir.path()});
  with_sound.Beep();
  EXPECT_EQ(frontend.bells(), 1);
}

}  // namespace
}  // namespace pelmo
