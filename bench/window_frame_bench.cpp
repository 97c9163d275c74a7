// What the window front-end costs a frame: the time from a changed screen model to its picture
// in the window (the palette mapped, scaled, handed to the display), the mean and the slowest
// 1 % over many frames (target under 3 ms), and what a Present of an unchanged model costs
// (target: no frame drawn). The video driver is SDL's own choice from the environment
// (SDL_VIDEODRIVER=dummy: in memory; DISPLAY: that X server, Xvfb for instance); with neither,
// the dummy driver.
//
//   window_frame_bench [frames] [scale]

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/screen_model.h"
#include "device/window/window_frontend.h"

namespace {

using pelmo::ScreenModel;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A screen as busy as the main screen: text in several colours on every row, boxes drawn over.
void DrawBusyScreen(ScreenModel& screen) {
  screen.SetGraphicsMode();
  screen.SetColor(14, 1);
  screen.ClearScreen();
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    screen.SetColor(10 + row % 6, 1);
    screen.Locate(row, 2);
    screen.PutText("Main Freq = 14.250.00  Mode = USB  2.4 Khz    S-Meter = S 9 + 20 db", false);
  }
  screen.SetPoint(5, 19, 4);
  screen.Draw("d58 r375 u58 l375");
  screen.SetPoint(410, 19, 4);
  screen.Draw("d58 r220 u58 l220");
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  }
  pelmo::WindowOptions options;
  options.title = "window_frame_bench";
  options.catch_signals = false;
  pelmo::WindowFrontend window(options);
  SDL_SetWindowSize(window.window(), ScreenModel::kWidth * scale, ScreenModel::kHeight * scale);
  window.ReadKeys(0);  // takes the resize

  ScreenModel screen;
  DrawBusyScreen(screen);
  window.Present(screen);

  std::vector<double> frame_ms;
  frame_ms.reserve(static_cast<size_t>(frames));
  const int drawn_before = window.frames_drawn();
  for (int i = 0; i < frames; ++i) {
    // The clock's seconds change, as they do on the main screen.
    screen.SetColor(15, 1);
    screen.Locate(1, 65);
    screen.PutText(std::to_string(10 + i % 50), false);
    const Clock::time_point start = Clock::now();
    window.Present(screen);
    frame_ms.push_back(MsSince(start));
  }
  const int drawn = window.frames_drawn() - drawn_before;

  const int unchanged = frames * 10;
  const int drawn_before_unchanged = window.frames_drawn();
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < unchanged; ++i) window.Present(screen);
  const double unchanged_us = MsSince(start) * 1000.0 / unchanged;

  std::sort(frame_ms.begin(), frame_ms.end());
  double sum_ms = 0;
  for (const double ms : frame_ms) sum_ms += ms;
  const double p99_ms = frame_ms[static_cast<size_t>(static_cast<double>(frame_ms.size()) * 0.99)];
  const SDL_Surface* surface = SDL_GetWindowSurface(window.window());
  std::printf("video driver %s, window %dx%d (picture scaled %d times)\n",
              SDL_GetCurrentVideoDriver(), surface->w, surface->h, scale);
  std::printf(
      "changed frame:   %.3f ms mean, %.3f ms slowest 1 %% over %d frames, %d drawn "
      "(target < 3 ms)\n",
      sum_ms / frames, p99_ms, frames, drawn);
  std::printf("unchanged frame: %.3f us mean over %d presents, %d drawn (target 0 drawn)\n",
              unchanged_us, unchanged, window.frames_drawn() - drawn_before_unchanged);
  std::printf("command: %s %d %d\n", argv[0], frames, scale);
  return 0;
}
