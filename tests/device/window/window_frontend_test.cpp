// The window front-end on SDL's dummy video driver: a window in memory, whose pixels the test
// reads back, and events the test puts in SDL's queue as the desktop would.

#include "device/window/window_frontend.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device/device_error.h"
#include "device/screen_model.h"

namespace pelmo {
namespace {

class WindowFrontendTest : public ::testing::Test {
 protected:
  void SetUp() override { SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); }
  void TearDown() override { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }

  static WindowOptions Options() {
    WindowOptions options;
    options.title = "PELMO - C.A.T.  System Control v1.0b";
    options.catch_signals = false;
    return options;
  }

  // The colour (0xRRGGBB) the window shows at a pixel of its surface.
  static uint32_t ShownColour(SDL_Window* window, int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    uint32_t pixel = 0;
    std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, sizeof pixel);
    uint8_t r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
  }

  static void PushKey(SDL_Scancode scancode, uint16_t mod) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }

  static void PushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  }

  // A screen with every colour on it, text and lines.
  static void PaintTestScreen(ScreenModel& screen) {
    screen.SetGraphicsMode();
    for (int colour = 0; colour < 16; ++colour) {
      screen.SetColor(colour, 15 - colour);
      screen.Locate(colour + 1, 1 + colour * 4);
      screen.PutText("FT-1000D", false);
    }
    screen.SetPoint(5, 19, 4);
    screen.Draw("d58 r375 u58 l375");
    screen.SetPoint(639, 349, 6);
  }
};

TEST_F(WindowFrontendTest, ShowsEveryPixelOfTheModelInTheEgaPalette) {
  WindowFrontend frontend(Options());
  EXPECT_STREQ(SDL_GetWindowTitle(frontend.window()), "PELMO - C.A.T.  System Control v1.0b");
  SDL_SetWindowSize(frontend.window(), 1400, 800);  // twice, with a border all round
  ScreenModel screen;
  PaintTestScreen(screen);
  frontend.Present(screen);
  frontend.ReadKeys(0);  // takes the resize and draws anew
  const int left = (1400 - 1280) / 2;
  const int top = (800 - 700) / 2;
  for (int y = 0; y < ScreenModel::kHeight; ++y) {
    for (int x = 0; x < ScreenModel::kWidth; ++x) {
      const uint32_t expected = kEgaPalette[screen.PixelAt(x, y)];
      for (const int d : {0, 1}) {
        ASSERT_EQ(ShownColour(frontend.window(), left + 2 * x + d, top + 2 * y + d), expected)
            << x << "," << y;
      }
    }
  }
  EXPECT_EQ(ShownColour(frontend.window(), left - 1, top - 1), 0x000000u) << "the border";
  EXPECT_EQ(ShownColour(frontend.window(), 1399, 799), 0x000000u) << "the border";
}

TEST_F(WindowFrontendTest, DrawsOnlyWhenTheModelChangedOrTheWindowDid) {
  WindowFrontend frontend(Options());
  ScreenModel screen;
  PaintTestScreen(screen);
  frontend.Present(screen);
  EXPECT_EQ(frontend.frames_drawn(), 1);
  frontend.Present(screen);
  frontend.ReadKeys(0);
  EXPECT_EQ(frontend.frames_drawn(), 1) << "nothing changed";
  screen.Locate(1, 1);
  screen.PutText("x", false);
  frontend.Present(screen);
  EXPECT_EQ(frontend.frames_drawn(), 2);
  SDL_SetWindowSize(frontend.window(), 2000, 1200);
  frontend.ReadKeys(0);
  EXPECT_EQ(frontend.frames_drawn(), 3) << "resized: drawn at the new scale";
  EXPECT_EQ(ShownColour(frontend.window(), (2000 - 1920) / 2 + 2, (1200 - 1050) / 2 + 2),
            kEgaPalette[screen.PixelAt(0, 0)]);
}

TEST_F(WindowFrontendTest, KeysArriveAsThePcsPresses) {
  WindowFrontend frontend(Options());
  PushKey(SDL_SCANCODE_PAGEUP, KMOD_NUM);
  PushKey(SDL_SCANCODE_KP_9, 0);
  PushKey(SDL_SCANCODE_Q, KMOD_LSHIFT | KMOD_NUM);
  PushKey(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);  // no press of its own
  const std::vector<KeyPress> expected = {{0, 0x49, 0xA0}, {0, 0x49, 0x00}, {'Q', 0x10, 0x23}};
  EXPECT_EQ(frontend.ReadKeys(0), expected);
  EXPECT_TRUE(frontend.ReadKeys(0).empty());
}

// A laptop has no NumLock light: a step key that cannot tune says why in the title, which goes
// back to the program's name once one is pressed with NumLock on. The press is handed on as ever.
TEST_F(WindowFrontendTest, AStepKeyWithNumLockOffSaysSoInTheTitle) {
  WindowFrontend frontend(Options());
  const std::string name = Options().title;
  const auto title = [&] { return std::string(SDL_GetWindowTitle(frontend.window())); };
  PushKey(SDL_SCANCODE_UP, 0);
  frontend.ReadKeys(0);
  EXPECT_EQ(title(), name) << "an arrow key is no step key";
  PushKey(SDL_SCANCODE_PAGEUP, 0);
  EXPECT_EQ(frontend.ReadKeys(0), (std::vector<KeyPress>{{0, 0x49, 0x80}}));
  EXPECT_EQ(title(), name + " - NumLock is off: the step keys tune only with NumLock on");
  PushKey(SDL_SCANCODE_A, 0);
  frontend.ReadKeys(0);
  EXPECT_NE(title(), name) << "stays until a step key is pressed again";
  PushKey(SDL_SCANCODE_HOME, KMOD_NUM | KMOD_CAPS);
  frontend.ReadKeys(0);
  EXPECT_EQ(title(), name + " - CapsLock is on: the step keys tune only with CapsLock off");
  PushKey(SDL_SCANCODE_PAGEDOWN, KMOD_NUM);
  frontend.ReadKeys(0);
  EXPECT_EQ(title(), name);
}

TEST_F(WindowFrontendTest, ClosingEndsTheProgramAsItsQuitDoesButNotDuringAShell) {
  WindowFrontend frontend(Options());
  frontend.Suspend();
  PushQuit();
  EXPECT_TRUE(frontend.KeepAlive(0));
  frontend.Resume();
  try {
    frontend.ReadKeys(0);
    ADD_FAILURE() << "the close did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(end.message, "");
  }
}

TEST_F(WindowFrontendTest, AnEndWithAMessageStaysUntilAKey) {
  WindowFrontend frontend(Options());
  ScreenModel screen;
  PaintTestScreen(screen);
  frontend.Present(screen);
  PushKey(SDL_SCANCODE_RETURN, 0);  // typed before the end: not the answer
  const auto start = std::chrono::steady_clock::now();
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PushKey(SDL_SCANCODE_SPACE, 0);
  });
  testing::internal::CaptureStdout();
  frontend.Finish(screen, "pelmo: no reply from the radio");
  const std::string printed = testing::internal::GetCapturedStdout();
  later.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(printed, "pelmo: no reply from the radio\n");
}

TEST_F(WindowFrontendTest, AClosedWindowEndsWithoutWaiting) {
  WindowFrontend frontend(Options());
  ScreenModel screen;
  PushQuit();
  EXPECT_THROW(frontend.ReadKeys(0), ProgramEnd);
  testing::internal::CaptureStdout();
  frontend.Finish(screen, "pelmo: stopped");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pelmo: stopped\n");
}

// The child opens a window catching the signals, stops itself as kill -TSTP would and goes on
// looking at the events as `look` does; the before-stop hook writes one byte to `hook_fd` each
// time it runs. Ends with 0 when, continued, it saw no more stops.
void StopWhileLooking(int hook_fd, const std::function<void(WindowFrontend&)>& look) {
  WindowOptions options;
  options.title = "PELMO";
  WindowFrontend frontend(options);
  frontend.SetBeforeStop([hook_fd] { (void)!write(hook_fd, "h", 1); });
  ScreenModel screen;
  frontend.Present(screen);
  raise(SIGTSTP);
  for (int looks = 0; looks < 10; ++looks) look(frontend);
  _exit(0);
}

TEST_F(WindowFrontendTest, AStopRunsTheBeforeStopHookFirstAndNotAgainAfterContinuing) {
  struct Case {
    const char* what;
    std::function<void(WindowFrontend&)> look;
  };
  const Case cases[] = {
      {"reading keys", [](WindowFrontend& f) { f.ReadKeys(50); }},
      {"during a shell",
       [](WindowFrontend& f) {
         f.Suspend();
         f.KeepAlive(50);
       }},
  };
  for (const Case& c : cases) {
    int hook[2];
    ASSERT_EQ(pipe2(hook, O_NONBLOCK), 0);
    const pid_t child = fork();
    if (child == 0) {
      // Stoppable whatever group the tests run in: the kernel drops a stop signal to an orphaned
      // process group.
      setpgid(0, 0);
      close(hook[0]);
      StopWhileLooking(hook[1], c.look);
    }
    close(hook[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << c.what << ": status " << status;
    char ran[8];
    EXPECT_EQ(read(hook[0], ran, sizeof ran), 1) << c.what << ": stopped before the hook ran";
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": status " << status;
    EXPECT_EQ(read(hook[0], ran, sizeof ran), 0) << c.what << ": the hook ran again";
    close(hook[0]);
  }
}

}  // namespace
}  // namespace pelmo
