// F12 is the PC's own screenshot key: its presses never reach the program, each writes the
// screen's picture into the station directory under the first free name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/png_picture.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// The picture of a station file, compared with the screen model pixel by pixel.
void ExpectPictureOfScreen(const TestConsole& t, const std::string& name) {
  // The picture is compared with the screen as it stands now, so a test must not draw between the
  // key press and this check. A failed ASSERT leaves this helper only; the calling test goes on.
  const PictureRead read = ReadPalettePng((t.dir.path() / name).string());
  ASSERT_TRUE(read.picture) << read.error;
  const PalettePicture& picture = *read.picture;
  ASSERT_EQ(picture.width, ScreenModel::kWidth);
  ASSERT_EQ(picture.height, ScreenModel::kHeight);
  ASSERT_EQ(picture.palette.size(), 16u);
  for (int y = 0; y < ScreenModel::kHeight; ++y) {
    for (int x = 0; x < ScreenModel::kWidth; ++x) {
      ASSERT_EQ(picture.IndexAt(x, y), t.console.screen().PixelAt(x, y)) << x << "," << y;
    }
  }
}

TEST(ConsoleScreenshot, F12InAnyShiftStateSavesThePictureAndNeverReachesTheProgram) {
  TestConsole t;
  t.BlankGraphicsScreen();
  t.console.WriteAt(3, 2, "Main Freq = 14.250.00");
  t.console.SetPoint(5, 19, 4);
  t.console.Draw("d58 r375 u58 l375");
  t.frontend.Push(ExtendedKey(scan::kF12, kShiftNumLock));
  t.frontend.Push(CharKey('a'));
  t.frontend.Push(ExtendedKey(scan::kF12, kShiftNumLock | kShiftBoth));
  t.frontend.Push(ExtendedKey(scan::kF11, kShiftNumLock));
  // Nothing is drawn between the two F12 presses, so both files must hold the same screen. The
  // polls see just the a and the F11 around them.
  EXPECT_EQ(t.console.PollKey(), Key('a'));
  EXPECT_EQ(t.console.PollKey(), kF11);
  EXPECT_EQ(t.console.PollKey(), std::nullopt);
  ExpectPictureOfScreen(t, "pelmo-screen-1.png");
  ExpectPictureOfScreen(t, "pelmo-screen-2.png");
  EXPECT_FALSE(t.FileExists("pelmo-screen-3.png"));
  EXPECT_EQ(t.frontend.bells, 0);
}

TEST(ConsoleScreenshot, TheFirstFreeNumberInAnyCase) {
  TestConsole t;
  // Number 1 is taken under another spelling, 3 by a file and 4 by a directory, so the two presses
  // get 2 and then 5.
  t.WriteFile("PELMO-SCREEN-1.PNG", "not ours");
  t.WriteFile("pelmo-screen-3.png", "not ours either");
  std::filesystem::create_directory(t.dir.path() / "pelmo-screen-4.png");
  for (int i = 0; i < 2; ++i) t.frontend.Push(ExtendedKey(scan::kF12, kShiftNumLock));
  // One poll takes in both presses, and the first picture must exist before the second press looks
  // for a free number.
  t.console.PollKey();
  EXPECT_EQ(t.ReadFile("PELMO-SCREEN-1.PNG"), "not ours");
  EXPECT_EQ(t.ReadFile("pelmo-screen-3.png"), "not ours either");
  ExpectPictureOfScreen(t, "pelmo-screen-2.png");
  ExpectPictureOfScreen(t, "pelmo-screen-5.png");
}

TEST(ConsoleScreenshot, APictureThatCannotBeWrittenRingsTheBell) {
  TestConsole t;
  // Without the station directory there is nowhere to create the file. The press is still
  // swallowed, and the bell is the sign that no picture was saved.
  std::filesystem::remove_all(t.dir.path());
  t.frontend.Push(ExtendedKey(scan::kF12, kShiftNumLock));
  EXPECT_EQ(t.console.PollKey(), std::nullopt);
  EXPECT_EQ(t.frontend.bells, 1);
}

}  // namespace
}  // namespace pelmo
