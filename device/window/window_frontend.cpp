#include "device/window/window_frontend.h"

#include <SDL.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "device/device_error.h"
#include "device/visible_text.h"
#include "device/window/window_keys.h"
#include "device/window/window_picture.h"

namespace pelmo {
namespace {

// Room left on the desktop for the window's title bar and frame when the first size is chosen.
constexpr int kWindowFrameAllowance = 64;
// How long the last look at an ended program waits between two looks at the signals.
constexpr int kLastLookSliceMs = 100;

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// SDL's video drivers for the displays the environment names, in SDL's own order.
std::string DriversOfNamedDisplays() {
  std::string drivers;
  if (Named("DISPLAY")) drivers = "x11";
  if (Named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// The first size: the picture at the largest whole factor that fits the desktop.
int FirstScale() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return LargestScaleThatFits(usable.w, usable.h - kWindowFrameAllowance);
}

// SDL's video goes; SDL's own state (its desktop-bus connection among it) goes with the last of
// its parts, which may be the sound's.
void QuitVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

std::array<uint32_t, 16> ColoursIn(const SDL_PixelFormat* format) {
  std::array<uint32_t, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint32_t rgb = kEgaPalette[i];
    colours[i] = SDL_MapRGB(format, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                            static_cast<uint8_t>(rgb));
  }
  return colours;
}

void DrawInto(SDL_Surface* surface, const ScreenModel& screen) {
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  DrawScaledPicture(screen.pixels(), ColoursIn(surface->format),
                    PictureRectFor(surface->w, surface->h), static_cast<uint32_t*>(surface->pixels),
                    surface->pitch / 4, surface->w, surface->h);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

}  // namespace

WindowFrontend::WindowFrontend(WindowOptions options) : options_(std::move(options)) {
  // The ending signals are the program's (ProcessSignals), not SDL's; and a station program left
  // running for hours must not keep the screen saver away.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The picture is copied into the window's own pixels: a 3D driver would only add threads and
  // start-up time for a picture this small.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
    // Only the display the environment names: SDL would otherwise fall back on a window that
    // nobody sees (its offscreen driver).
    if (!DisplayNamed()) {
      throw DeviceError(kErrDeviceUnavailable,
                        "no window can be opened: no display is named (DISPLAY or "
                        "WAYLAND_DISPLAY)");
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, DriversOfNamedDisplays().c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw DeviceError(kErrDeviceUnavailable,
                      std::string("no window can be opened: ") + SDL_GetError());
  }
  const int scale = FirstScale();
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             ScreenModel::kWidth * scale, ScreenModel::kHeight * scale,
                             SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    const std::string why = SDL_GetError();
    QuitVideo();
    throw DeviceError(kErrDeviceUnavailable, "no window can be opened: " + why);
  }
  SDL_SetWindowMinimumSize(window_, ScreenModel::kWidth, ScreenModel::kHeight);
  // Keys are read by their place on the keyboard; no input method may take them.
  SDL_StopTextInput();
  resized_ = true;
  if (options_.catch_signals) {
    signals_ = std::make_unique<ProcessSignals>();
    signals_->DeferStops();
  }
}

WindowFrontend::~WindowFrontend() {
  signals_.reset();
  SDL_DestroyWindow(window_);
  QuitVideo();
}

bool WindowFrontend::DisplayNamed() { return Named("DISPLAY") || Named("WAYLAND_DISPLAY"); }

void WindowFrontend::Present(ScreenModel& screen) {
  screen_ = &screen;
  if (drawn_once_ && screen.generation() == drawn_generation_ && !resized_) return;
  Draw();
  screen.ClearDirty();
}

void WindowFrontend::Draw() {
  if (screen_ == nullptr) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (resized_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (surface->format->BytesPerPixel == 4) {
    DrawInto(surface, *screen_);
  } else {
    // A desktop of another depth: drawn in 32 bits and converted by SDL.
    SDL_Surface* shadow =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (shadow == nullptr) return;
    DrawInto(shadow, *screen_);
    SDL_BlitSurface(shadow, nullptr, surface, nullptr);
    SDL_FreeSurface(shadow);
  }
  SDL_UpdateWindowSurface(window_);
  drawn_generation_ = screen_->generation();
  drawn_once_ = true;
  resized_ = false;
  exposed_ = false;
  ++frames_drawn_;
}

void WindowFrontend::TakeEvent(const SDL_Event& event, std::vector<KeyPress>* keys) {
  switch (event.type) {
    case SDL_QUIT:
      close_requested_ = true;
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) exposed_ = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized_ = true;
      return;
    case SDL_KEYDOWN:
      if (keys == nullptr) return;
      if (const auto key = KeyPressFor(event.key.keysym.scancode, event.key.keysym.mod)) {
        ShowStepKeyLocks(*key);
        keys->push_back(*key);
      }
      return;
    default:
      return;
  }
}

void WindowFrontend::ShowStepKeyLocks(const KeyPress& key) {
  std::string note;
  switch (StepKeyLocksOf(key)) {
    case StepKeyLocks::kNotAStepKey:
      return;
    case StepKeyLocks::kReady:
      break;
    case StepKeyLocks::kNumLockOff:
      note = "NumLock is off: the step keys tune only with NumLock on";
      break;
    case StepKeyLocks::kCapsLockOn:
      note = "CapsLock is on: the step keys tune only with CapsLock off";
      break;
  }
  if (note == title_note_) return;
  title_note_ = note;
  const std::string title = note.empty() ? options_.title : options_.title + " - " + note;
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowFrontend::ReadEvents(int wait_ms, std::vector<KeyPress>* keys) {
  SDL_Event event;
  bool got = wait_ms > 0 ? SDL_WaitEventTimeout(&event, wait_ms) != 0 : SDL_PollEvent(&event) != 0;
  while (got) {
    TakeEvent(event, keys);
    got = SDL_PollEvent(&event) != 0;
  }
  if (resized_) {
    Draw();
  } else if (exposed_) {
    // The surface still holds the last picture; the window only needs it again.
    SDL_UpdateWindowSurface(window_);
    exposed_ = false;
  }
}

void WindowFrontend::ThrowIfEnding() const {
  if (signals_) signals_->ThrowIfEnding();
  if (close_requested_ && !suspended_) throw ProgramEnd{0, ""};
}

std::vector<KeyPress> WindowFrontend::ReadKeys(int wait_ms) {
  ThrowIfEnding();
  std::vector<KeyPress> keys;
  ReadEvents(wait_ms, &keys);
  if (signals_) signals_->Drain();
  ThrowIfEnding();
  StopIfAsked();
  return keys;
}

void WindowFrontend::StopIfAsked() {
  if (!signals_ || !signals_->TakeStopRequest()) return;
  // Stopped from outside: the program puts right what must not wait while nobody runs it (the
  // radio goes to receive), then the process stops; continued, the window shows the picture
  // again, whatever the desktop did with it meanwhile.
  if (before_stop_) before_stop_();
  signals_->StopNow();
  signals_->TakeContinued();
  exposed_ = true;
}

void WindowFrontend::Resume() {
  suspended_ = false;
  exposed_ = true;
}

std::optional<std::string> WindowFrontend::ShellUnavailable() const {
  if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) return std::nullopt;
  return "No terminal for a shell: start pelmo from a terminal.";
}

bool WindowFrontend::KeepAlive(int wait_ms) {
  ReadEvents(wait_ms, nullptr);
  if (signals_) signals_->Drain();
  StopIfAsked();
  return true;
}

void WindowFrontend::Bell() {
  if (!finished_ && isatty(STDOUT_FILENO) == 1) {
    std::fputs("\a", stdout);
    std::fflush(stdout);
  }
}

void WindowFrontend::Finish(const ScreenModel& screen, std::string_view message) {
  if (finished_) return;
  finished_ = true;
  screen_ = &screen;
  if (!drawn_once_ || screen.generation() != drawn_generation_) Draw();
  if (message.empty()) return;
  std::printf("%s\n", VisibleText(message, message.size()).c_str());
  std::fflush(stdout);
  const bool stopped = close_requested_ || (signals_ && signals_->ending_signal() != 0);
  if (!stopped) WaitForLastLook();
}

void WindowFrontend::WaitForLastLook() {
  const std::string title = options_.title + " - ended: press a key or close the window";
  SDL_SetWindowTitle(window_, title.c_str());
  // Keys typed before the end were meant for the program, not for this.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_KEYDOWN);
  while (!signals_ || signals_->ending_signal() == 0) {
    StopIfAsked();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kLastLookSliceMs) == 0) continue;
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) return;
    TakeEvent(event, nullptr);
    if (close_requested_) return;
    if (resized_) Draw();
    if (exposed_) {
      SDL_UpdateWindowSurface(window_);
      exposed_ = false;
    }
  }
}

}  // namespace pelmo
