#include "device/sound/sdl/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace pelmo {
namespace {

// The signals a thread raises itself by a fault: blocking them would only hide a crash.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

// What holds while the device is opened: SDL and the sound libraries under it start threads,
// which must leave the process's signals (the terminal's stop, the ending signals) to the
// program's own thread, and take the signal mask of the thread that starts them; and those
// libraries write their complaints about a missing card to standard error, which is the
// terminal's screen, so it goes to /dev/null meanwhile. The program learns what it needs from
// whether the device opened.
class OpeningQuietly {
 public:
  OpeningQuietly() {
    sigset_t others;
    sigfillset(&others);
    for (const int fault : kFaultSignals) sigdelset(&others, fault);
    pthread_sigmask(SIG_BLOCK, &others, &saved_signals_);
    saved_stderr_ = dup(STDERR_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_stderr_ >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    if (null_fd >= 0) close(null_fd);
  }
  ~OpeningQuietly() {
    if (saved_stderr_ >= 0) {
      dup2(saved_stderr_, STDERR_FILENO);
      close(saved_stderr_);
    }
    pthread_sigmask(SIG_SETMASK, &saved_signals_, nullptr);
  }
  OpeningQuietly(const OpeningQuietly&) = delete;
  OpeningQuietly& operator=(const OpeningQuietly&) = delete;

 private:
  sigset_t saved_signals_{};
  int saved_stderr_ = -1;
};

struct OpenedDevice {
  SDL_AudioDeviceID id = 0;
  int rate_hz = 0;
};

// Opens the default device of the driver SDL chooses, mono 16-bit; the rate is the device's own
// where it has one (nothing to convert), SDL converting the format where the hardware differs.
std::optional<OpenedDevice> OpenDefaultDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::nullopt;
  SDL_AudioSpec wanted{};
  wanted.freq = AudioOutput::kDefaultRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = SdlAudio::kBlockSamples;
  SDL_AudioSpec obtained{};
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::nullopt;
  }
  return OpenedDevice{id, obtained.freq};
}

struct StreamFree {
  void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};

// Silence put behind the samples to be converted: SDL's converter holds back the last samples it
// was given (512 here) even when told that no more follow, so they are pushed out with zeros,
// which are then cut off.
constexpr size_t kConverterPushSamples = 4096;

// The samples converted from one rate to another, as many as their length at the new rate;
// empty when SDL cannot convert them.
std::vector<int16_t> Resampled(std::span<const int16_t> samples, int from_hz, int to_hz) {
  const std::unique_ptr<SDL_AudioStream, StreamFree> stream(
      SDL_NewAudioStream(AUDIO_S16SYS, 1, from_hz, AUDIO_S16SYS, 1, to_hz));
  if (!stream) return {};
  const std::vector<int16_t> push(kConverterPushSamples, 0);
  if (SDL_AudioStreamPut(stream.get(), samples.data(), static_cast<int>(samples.size_bytes())) !=
          0 ||
      SDL_AudioStreamPut(stream.get(), push.data(),
                         static_cast<int>(push.size() * sizeof(int16_t))) != 0 ||
      SDL_AudioStreamFlush(stream.get()) != 0) {
    return {};
  }
  const auto length =
      static_cast<size_t>(std::llround(static_cast<double>(samples.size()) * to_hz / from_hz));
  std::vector<int16_t> converted(length);
  const int got = SDL_AudioStreamGet(stream.get(), converted.data(),
                                     static_cast<int>(converted.size() * sizeof(int16_t)));
  converted.resize(got > 0 ? static_cast<size_t>(got) / sizeof(int16_t) : 0);
  return converted;
}

}  // namespace

SdlAudio::SdlAudio() {
  const OpeningQuietly quietly;
  std::optional<OpenedDevice> opened = OpenDefaultDevice();
  if (!opened) {
    // No sound here: the silent driver keeps the time. The override outranks an SDL_AUDIODRIVER
    // of the environment that named a driver that cannot open; it is taken back once used, so
    // that it chooses nothing for a later opening.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, kSilentDriver, SDL_HINT_OVERRIDE);
    opened = OpenDefaultDevice();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  }
  if (!opened) return;
  device_ = opened->id;
  rate_hz_ = opened->rate_hz;
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver != nullptr ? driver : "";
  audible_ = driver_ != kSilentDriver;
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::QueueSamples(std::span<const int16_t> samples, int rate_hz) {
  if (device_ == 0 || samples.empty() || rate_hz < kLowestRateHz || rate_hz > kHighestRateHz) {
    return;
  }
  if (rate_hz == rate_hz_) {
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
    return;
  }
  const std::vector<int16_t> converted = Resampled(samples, rate_hz, rate_hz_);
  if (converted.empty()) return;
  SDL_QueueAudio(device_, converted.data(),
                 static_cast<Uint32>(converted.size() * sizeof(int16_t)));
}

double SdlAudio::QueuedSeconds() const {
  if (device_ == 0) return 0;
  return static_cast<double>(SDL_GetQueuedAudioSize(device_)) /
         (static_cast<double>(sizeof(int16_t)) * rate_hz_);
}

void SdlAudio::Clear() {
  if (device_ != 0) SDL_ClearQueuedAudio(device_);
}

}  // namespace pelmo
