// pelmo --sim in a window on a private X server: what F12 writes is the screen model's own
// picture and the window shows exactly that; keys typed into the window reach the program with
// their scan codes and shift states; closing the window ends it as the quit question does.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "device/screen_model.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pane_support.h"
#include "tests/window_e2e/window_e2e_support.h"

namespace pelmo::e2e {
namespace {

constexpr uint32_t kBlue = 0x0000AA;  // the main screen's background

bool ShowsMainScreen(const PalettePicture& picture) {
  return RowText(picture, 20).starts_with("        Q    - Quit Program") &&
         RowText(picture, 3).substr(2, 21).find('.') != std::string::npos;
}

class WindowE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateDisplay::Available()) {
      GTEST_SKIP() << "Xvfb or xdotool is not installed (apt-get install xvfb xdotool)";
    }
    display_ = std::make_unique<PrivateDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
  }

  // pelmo started on the display, past the title screen, with the main screen up.
  std::unique_ptr<WindowedPelmo> StartAtMainScreen(const std::vector<std::string>& options,
                                                   StartedFrom from = StartedFrom::kNoTerminal) {
    auto pelmo = std::make_unique<WindowedPelmo>(*display_, options, from);
    EXPECT_TRUE(pelmo->WaitForWindow(20)) << "no window: " << pelmo->ErrorOutput();
    pelmo->Keys({"Return"});
    EXPECT_TRUE(pelmo->WaitForScreen(ShowsMainScreen, 20)) << "no main screen";
    return pelmo;
  }

  std::string GoldenPath(const std::string& name) const {
    return (std::filesystem::path(std::getenv("PELMO_SOURCE_DIR")) / "tests" / "golden" / name)
        .string();
  }

  std::unique_ptr<PrivateDisplay> display_;
};

TEST_F(WindowE2e, F12GivesTheModelsPictureAndTheWindowShowsItPixelForPixel) {
  // No --ui: with a display there, the window is the default.
  auto pelmo = StartAtMainScreen({"--sim", "--screenshot", "STATION/exit.png"});
  ASSERT_FALSE(HasFailure());

  // The main screen as F12 took it holds the whole golden main frame: every pixel the frame
  // draws is there, around the values the poll writes in the frame's blank cells.
  const std::optional<PalettePicture> main = pelmo->Screenshot();
  ASSERT_TRUE(main);
  const PictureRead golden = ReadPalettePng(GoldenPath("main_frame.png"));
  ASSERT_TRUE(golden.picture) << golden.error;
  for (int y = 0; y < ScreenModel::kHeight; ++y) {
    for (int x = 0; x < ScreenModel::kWidth; ++x) {
      const uint32_t frame = golden.picture->ColourAt(x, y);
      if (frame == kBlue) continue;
      ASSERT_EQ(main->ColourAt(x, y), frame) << x << "," << y;
    }
  }
  EXPECT_EQ(RowText(*main, 3).substr(2, 21), "Main Freq = 14.195.00");

  // The shell's screen waits for a key without polling (pelmo has no terminal for a shell), so
  // the window, F12's picture and the picture written on exit all show the same moment.
  pelmo->Keys({"x"});
  const std::optional<PalettePicture> still = pelmo->WaitForScreen(
      [](const PalettePicture& p) {
        return RowText(p, 4).find("No terminal") != std::string::npos;
      },
      10);
  ASSERT_TRUE(still);
  const WindowPixels shown = pelmo->ShownPixels();
  ASSERT_EQ(shown.width, 1280) << "twice the picture fits the 1280x1024 screen";
  ASSERT_EQ(shown.height, 700);
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      ASSERT_EQ(shown.At(x, y), still->ColourAt(x / 2, y / 2)) << x << "," << y;
    }
  }

  pelmo->Close();
  EXPECT_EQ(pelmo->ExitCode(20), 0) << pelmo->ErrorOutput();
  const PictureRead at_exit = ReadPalettePng((pelmo->station.path() / "exit.png").string());
  ASSERT_TRUE(at_exit.picture) << at_exit.error;
  EXPECT_EQ(at_exit.picture->palette, still->palette);
  EXPECT_TRUE(at_exit.picture->indices == still->indices) << "exit.png differs from F12's picture";
}

// The step keys act only from the cursor block with NumLock on and nothing held (0xA0); the
// same key in another shift state is an ordinary key.
TEST_F(WindowE2e, AStepKeyTypedIntoTheWindowMovesTheRadioOnlyInItsShiftState) {
  auto pelmo = StartAtMainScreen({"--sim", "--ui", "window"});
  ASSERT_FALSE(HasFailure());
  pelmo->Keys({"Home"});                    // NumLock is off on a fresh X server: 0x80
  pelmo->Keys({"Num_Lock", "shift+Home"});  // 0xA3
  pelmo->Keys({"KP_Home"});                 // the keypad's 7 with NumLock on is the digit 7
  pelmo->Keys({"Home"});                    // 0xA0: up 100 kHz
  const auto stepped = [](const PalettePicture& p) {
    return RowText(p, 3).substr(2, 21) == "Main Freq = 14.295.00";
  };
  ASSERT_TRUE(pelmo->WaitForScreen(stepped, 20));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::optional<PalettePicture> later = pelmo->Screenshot();
  ASSERT_TRUE(later);
  EXPECT_EQ(RowText(*later, 3).substr(2, 21), "Main Freq = 14.295.00") << "one step, no more";

  // Letters with Shift: the quit question and its answer.
  pelmo->Keys({"shift+q"});
  ASSERT_TRUE(pelmo->WaitForScreen(
      [](const PalettePicture& p) { return RowText(p, 20).find("QUIT") != std::string::npos; },
      10));
  pelmo->Keys({"shift+y"});
  EXPECT_EQ(pelmo->ExitCode(20), 0) << pelmo->ErrorOutput();
}

// Started from a terminal, pelmo runs its shell there while the window stays with the shell's
// header; a close of the window meanwhile ends pelmo only once the shell is left.
TEST_F(WindowE2e, TheShellRunsInTheTerminalAndACloseMeanwhileWaitsForIt) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed (apt-get install tmux)";
  auto pelmo = StartAtMainScreen({"--sim", "--ui", "window"}, StartedFrom::kTerminal);
  ASSERT_FALSE(HasFailure());
  pelmo->Keys({"x"});
  ASSERT_TRUE(pelmo->terminal()->WaitForText("$ ", 10)) << "no shell in the terminal";
  const WindowPixels shown = pelmo->ShownPixels();
  ASSERT_EQ(shown.width, 1280);
  // The window still shows pelmo's screen as the shell found it: the header on row 1 in bright
  // white, the rest cleared (the main menu's row 20 all blue).
  bool header = false;
  for (int x = 0; x < shown.width && !header; ++x) header = shown.At(x, 2 * 5) == 0xFFFFFF;
  EXPECT_TRUE(header) << "no header in the window";
  for (int y = 2 * 19 * ScreenModel::kCellHeight; y < 2 * 20 * ScreenModel::kCellHeight; ++y) {
    for (int x = 0; x < shown.width; ++x) ASSERT_EQ(shown.At(x, y), kBlue) << x << "," << y;
  }

  pelmo->Close();
  EXPECT_EQ(pelmo->ExitCode(1.5), std::nullopt) << "ended while the shell ran";
  const std::string marker = (pelmo->station.path() / "shell.out").string();
  pelmo->terminal()->SendText("pwd >" + ShellQuote(marker) + "; exit");
  pelmo->terminal()->SendKeys({"Enter"});
  EXPECT_EQ(pelmo->ExitCode(20), 0);
  EXPECT_EQ(pelmo->station.Read("shell.out"),
            std::filesystem::canonical(pelmo->station.path()).string() + "\n")
      << "the shell ran in the station directory";
}

// Whether process `pid` is stopped (its /proc stat says T).
bool IsStopped(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && stat.size() > name_end + 2 && stat[name_end + 2] == 'T';
}

// How a stop comes from outside: Ctrl+Z in the terminal pelmo was started from, or kill -TSTP.
struct StopCase {
  const char* name;
  bool ctrl_z;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class WindowStoppedWhileTransmitting : public WindowE2e,
                                       public ::testing::WithParamInterface<StopCase> {
 protected:
  void SetUp() override {
    WindowE2e::SetUp();
    if (IsSkipped() || HasFailure()) return;
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed (apt-get install tmux)";
    sim_ = std::make_unique<SimProcess>(lines_.path() / "ft1000d",
                                        std::vector<std::string>{"--frame-log", FrameLog()});
    ASSERT_TRUE(sim_->Ready(10)) << "ft1000d-sim did not start: " << SimBinary();
  }

  std::string FrameLog() const { return (lines_.path() / "frames.log").string(); }
  std::string LastTransmit() const { return LastTransmitFrame(FrameLogFrames(FrameLog())); }

  TempDir lines_;
  std::unique_ptr<SimProcess> sim_;
};

// Stopped from outside while transmitting, pelmo puts the radio to receive before it stops (the
// radio is not left on the air while nobody runs it), and it stays so after fg, with the meter's
// receive labels and the window taking keys again.
TEST_P(WindowStoppedWhileTransmitting, TheRadioGoesToReceiveBeforeTheStopAndStaysSo) {
  const std::string on = "00 00 00 01 0F";
  const std::string off = "00 00 00 00 0F";
  auto pelmo = StartAtMainScreen({"--ui", "window", "--com1", (lines_.path() / "ft1000d").string()},
                                 StartedFrom::kJobControlShell);
  ASSERT_FALSE(HasFailure());
  pelmo->Keys({"Return"});
  ASSERT_TRUE(WaitUntil([&] { return LastTransmit() == on; }, 10)) << "Enter did not key it";
  const int pid = pelmo->Pid();
  ASSERT_GT(pid, 0);

  if (GetParam().ctrl_z) {
    pelmo->terminal()->SendKeys({"C-z"});
  } else {
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
  }
  ASSERT_TRUE(WaitUntil([&] { return IsStopped(pid); }, 10)) << "pelmo did not stop";
  // A stopped process writes nothing: an unkey seen now was sent before the stop.
  EXPECT_TRUE(WaitUntil([&] { return LastTransmit() == off; }, 3)) << "stopped on the air";
  EXPECT_TRUE(IsStopped(pid));
  ASSERT_TRUE(pelmo->terminal()->WaitForText("Stopped", 10)) << "the shell did not see the stop";

  pelmo->terminal()->SendText("fg");
  pelmo->terminal()->SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return !IsStopped(pid); }, 10)) << "fg did not continue pelmo";
  EXPECT_TRUE(pelmo->WaitForScreen(
      [](const PalettePicture& p) {
        return ShowsMainScreen(p) && RowText(p, 3).substr(53, 11) == "S-Meter = S" &&
               RowText(p, 7).substr(54, 21) == std::string(21, ' ');
      },
      15))
      << "no receive labels after fg";
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(LastTransmit(), off) << "keyed again after fg";

  pelmo->Close();
  EXPECT_EQ(pelmo->ExitCode(20), 0) << pelmo->ErrorOutput();
  EXPECT_EQ(LastTransmit(), off);
}

INSTANTIATE_TEST_SUITE_P(Stops, WindowStoppedWhileTransmitting,
                         ::testing::Values(StopCase{"CtrlZInTheTerminal", true},
                                           StopCase{"KillTstp", false}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(WindowE2e, WithoutADisplayTheWindowIsRefusedInOneLine) {
  TempDir station;
  station.Write("VOLK.CFG", ConfigLine("1"));
  TempDir files;
  ChildSpec spec;
  spec.program = PelmoBinary();
  spec.argv = {PelmoBinary().string(), "--dir", station.path().string(), "--sim", "--ui", "window"};
  spec.out = ChildStdio::kFile;
  spec.out_file = files.path() / "out";
  spec.err = ChildStdio::kFile;
  spec.err_file = files.path() / "err";
  spec.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  std::optional<ChildProcess> pelmo = ChildProcess::Start(spec);
  ASSERT_TRUE(pelmo);
  std::optional<int> status;
  for (int waits = 0; waits < 200 && !(status = pelmo->TryWait()); ++waits) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(status, 1) << "still running: a window nobody sees";
  const std::string err = files.Read("err").value_or("");
  EXPECT_EQ(err.rfind("pelmo: no window can be opened", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace pelmo::e2e
