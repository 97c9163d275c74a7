#include "device/sound/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/console.h"
#include "device/sound/square_wave_speaker.h"
#include "device/terminal/headless_frontend.h"
#include "operator/clear_lower_area.h"
#include "tests/support/test_console.h"
#include "tests/support/wave_analysis.h"

// These tests play sound in real time: SDL's disk driver takes the device's samples at the pace
// of playing and writes them to a file, which the test reads back once all has played.

namespace pelmo {
namespace {

using Seconds = std::chrono::duration<double>;

double Since(std::chrono::steady_clock::time_point start) {
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

// Waits (real time) until the output has played what was queued, and the device's block after.
void WaitUntilPlayed(const SdlAudio& audio) {
  const auto start = std::chrono::steady_clock::now();
  while (audio.QueuedSeconds() > 0 && Since(start) < 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The sound output opened on the disk driver, writing into a file of a fresh directory.
// Recorded() waits until everything queued has played, closes the device and reads the file:
// mono signed 16-bit samples at the output's rate.
class DiskRecording {
 public:
  DiskRecording() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    audio_.emplace();
    rate_hz_ = audio_->rate_hz();
  }
  SdlAudio& audio() { return *audio_; }
  int rate_hz() const { return rate_hz_; }

  std::vector<int16_t> Recorded() {
    WaitUntilPlayed(*audio_);
    audio_.reset();
    std::ifstream in(file_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    for (size_t i = 0; i < samples.size(); ++i) {
      const auto low = static_cast<uint8_t>(bytes[2 * i]);
      const auto high = static_cast<uint8_t>(bytes[2 * i + 1]);
      samples[i] = static_cast<int16_t>(low | (high << 8));  // little-endian, as on this host
    }
    return samples;
  }

 private:
  TempDir dir_;
  std::string file_ = (dir_.path() / "device.raw").string();
  std::optional<SdlAudio> audio_;
  int rate_hz_ = 0;
};

// A console on the real clock whose speaker plays through `audio`.
struct SoundingConsole {
  explicit SoundingConsole(AudioOutput& audio) : speaker(audio) {}
  SystemClock clock;
  HeadlessFrontend frontend;
  CapturePrinter printer;
  TempDir dir;
  SquareWaveSpeaker speaker;
  Console console{ConsoleParts{frontend, clock, speaker, printer, dir.path()}};
};

TEST(SdlAudio, AToneOf1000HzFor18TicksLastsASecondAndHolds1000Cycles) {
  DiskRecording recording;
  ASSERT_EQ(recording.audio().driver(), "disk");
  EXPECT_TRUE(recording.audio().audible());
  SoundingConsole pc(recording.audio());

  const auto start = std::chrono::steady_clock::now();
  pc.console.Tone(1000, 18);
  EXPECT_GE(Since(start), 0.989);  // the console waits the tone out

  const std::vector<int16_t> samples = recording.Recorded();
  const auto sound = Sounding(samples);
  ASSERT_TRUE(sound) << "nothing was played";
  // 18 ticks of 18.2 a second are 0.989 s, 989 cycles of 1000 Hz.
  EXPECT_NEAR(static_cast<double>(sound->size()) / recording.rate_hz(), 0.989, 0.001);
  EXPECT_NEAR((SignChanges(*sound) + 1) / 2.0, 989, 1);
  EXPECT_EQ(LongestSilence(*sound), 0u);
}

TEST(SdlAudio, TheTwoClicksOfClearingTheLowerAreaFollowEachOtherWithoutAGap) {
  DiskRecording recording;
  SoundingConsole pc(recording.audio());
  int graph_x = 300;
  ClearLowerArea(pc.console, graph_x);

  const std::vector<int16_t> samples = recording.Recorded();
  const auto sound = Sounding(samples);
  ASSERT_TRUE(sound) << "nothing was played";
  // Two ticks of sound and not a sample of silence between them: the second click joined the
  // first while it still played.
  const size_t tick = static_cast<size_t>(std::lround(recording.rate_hz() / 18.2));
  EXPECT_EQ(sound->size(), 2 * tick);
  EXPECT_EQ(LongestSilence(*sound), 0u);
  // 800 Hz, then 900 Hz.
  EXPECT_NEAR(SignChanges(sound->first(tick)), 2 * 800 / 18.2, 2);
  EXPECT_NEAR(SignChanges(sound->last(tick)), 2 * 900 / 18.2, 2);
}

// Voice files come at the rates they were recorded at; the output plays them at their pitch and
// length at its own.
TEST(SdlAudio, SamplesOfAnyRatePlayAtTheirPitchAndLength) {
  for (const int rate_hz : {8000, 11025, 22050, 44100, 48000}) {
    DiskRecording recording;
    std::vector<int16_t> sine(static_cast<size_t>(rate_hz / 4));  // a quarter second of 440 Hz
    for (size_t i = 0; i < sine.size(); ++i) {
      sine[i] = static_cast<int16_t>(std::lround(
          8000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate_hz)));
    }
    recording.audio().QueueSamples(sine, rate_hz);
    const std::vector<int16_t> samples = recording.Recorded();
    const auto sound = Sounding(samples);
    ASSERT_TRUE(sound) << rate_hz;
    EXPECT_NEAR(static_cast<double>(sound->size()) / recording.rate_hz(), 0.25, 0.003) << rate_hz;
    EXPECT_NEAR(SignChanges(*sound), 220, 2) << rate_hz;
    EXPECT_LE(LongestSilence(*sound), 2u) << rate_hz;  // a sine passes through 0 now and then
  }
}

// With no device to open (here: a driver that does not exist), the silent driver stands in: what
// is queued drains in real time, nobody hears it, and a beep rings the bell instead.
TEST(SdlAudio, WithoutADeviceTheSilentDriverKeepsTimeAndABeepRingsTheBell) {
  {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SdlAudio audio;
    EXPECT_EQ(audio.driver(), "dummy");
    EXPECT_FALSE(audio.audible());

    const std::vector<int16_t> fifth_second(static_cast<size_t>(audio.rate_hz() / 5), 1000);
    audio.QueueSamples(fifth_second, audio.rate_hz());
    EXPECT_NEAR(audio.QueuedSeconds(), 0.2, 0.02);
    const auto start = std::chrono::steady_clock::now();
    WaitUntilPlayed(audio);
    EXPECT_GE(Since(start), 0.15);
    EXPECT_LT(Since(start), 1.0);

    SoundingConsole pc(audio);
    pc.console.Beep();
    EXPECT_EQ(pc.frontend.bells(), 1);
  }
  // The stand-in was for that opening only: a later one takes the driver asked for again.
  DiskRecording recording;
  EXPECT_EQ(recording.audio().driver(), "disk");
}

TEST(SdlAudio, ClearDropsWhatIsQueuedAndNothingPlayableIsNotQueued) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio;
  const std::vector<int16_t> second(static_cast<size_t>(audio.rate_hz()), 1000);
  audio.QueueSamples(second, audio.rate_hz());
  EXPECT_GT(audio.QueuedSeconds(), 0.9);
  audio.Clear();
  EXPECT_EQ(audio.QueuedSeconds(), 0);

  audio.QueueSamples({}, audio.rate_hz());
  audio.QueueSamples(second, 0);
  audio.QueueSamples(second, -8000);
  audio.QueueSamples(second, 999);      // below any sound file's rate
  audio.QueueSamples(second, 1000001);  // above
  audio.QueueSamples(second, 2147483647);
  EXPECT_EQ(audio.QueuedSeconds(), 0);
}

}  // namespace
}  // namespace pelmo
