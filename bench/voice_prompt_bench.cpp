// How long a voice prompt takes to start: from the command line "vplay NAME /q" to its samples
// queued on the sound output, the first time (espeak-ng speaks it into the cache) and from the
// cache, and for a voice file of the station directory.
//
//   build/bench/bench/voice_prompt_bench [runs]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "device/clock.h"
#include "device/command_line.h"
#include "device/console.h"
#include "device/frontend.h"
#include "device/printer.h"
#include "device/sound/audio_output.h"
#include "device/sound/voice_player.h"
#include "device/speaker.h"

namespace {

using pelmo::bench::QuietFrontend;

using pelmo::bench::NullPrinter;

// Notes when the first samples arrive; nothing stays queued, so the player does not wait.
class StartWatch : public pelmo::AudioOutput {
 public:
  void QueueSamples(std::span<const int16_t> samples, int) override {
    if (!started_s) started_s = Now();
    samples_ += samples.size();
  }
  double QueuedSeconds() const override { return 0; }
  void Clear() override {}
  bool audible() const override { return true; }

  static double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::optional<double> started_s;
  size_t samples_ = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A second of 16-bit mono sound at 22,050 Hz (a ramp) in a Creative Voice File: one type-9
// block, then the terminator.
void WriteSecondOfVoice(const std::filesystem::path& path) {
  constexpr int kRateHz = 22050;
  constexpr uint32_t kLength = 12 + 2 * kRateHz;
  std::string voc = std::string("Creative Voice File\x1a\x1a\x00\x0a\x01\x29\x11", 26);
  voc += std::string{'\x09', static_cast<char>(kLength & 0xFF),
                     static_cast<char>((kLength >> 8) & 0xFF), static_cast<char>(kLength >> 16)};
  voc += std::string("\x22\x56\x00\x00\x10\x01\x04\x00\x00\x00\x00\x00", 12);
  for (int i = 0; i < kRateHz; ++i) {
    voc += static_cast<char>(i & 0xFF);
    voc += static_cast<char>((i >> 8) & 0xFF);
  }
  voc += '\0';
  std::ofstream(path, std::ios::binary) << voc;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::string pattern = (std::filesystem::temp_directory_path() / "pelmo-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  std::filesystem::create_directory(dir / "station");

  QuietFrontend frontend;
  pelmo::SystemClock clock;
  pelmo::SilentSpeaker speaker;
  NullPrinter printer;
  pelmo::Console console({frontend, clock, speaker, printer, dir / "station"});
  StartWatch audio;
  const auto espeak = pelmo::FindOnPath("espeak-ng");
  pelmo::VoicePlayer player(console, audio, {espeak, dir / "cache"});
  console.RegisterBuiltinCommand("vplay", player.Command());

  // Milliseconds from the command line to the first samples.
  const auto start_ms = [&](const std::string& line) {
    audio.started_s.reset();
    const double before_s = StartWatch::Now();
    console.RunCommand(line);
    return audio.started_s ? (*audio.started_s - before_s) * 1000.0 : -1.0;
  };

  std::vector<double> first_ms;
  std::vector<double> cached_ms;
  first_ms.reserve(static_cast<size_t>(runs));
  cached_ms.reserve(static_cast<size_t>(runs));
  const char* names[] = {"rptp", "clairo", "mhz", "abswap", "vfos"};
  for (int run = 0; run < runs; ++run) {
    std::filesystem::remove_all(dir / "cache");
    const std::string line = std::string("vplay ") + names[run % 5] + " /q";
    first_ms.push_back(start_ms(line));
    cached_ms.push_back(start_ms(line));
  }
  WriteSecondOfVoice(dir / "station" / "TEST.VOC");
  std::vector<double> voc_ms;
  voc_ms.reserve(static_cast<size_t>(runs));
  for (int run = 0; run < runs; ++run) voc_ms.push_back(start_ms("vplay test /q"));

  std::printf("speech, first play (espeak-ng%s): median %.1f ms to the first sample\n",
              espeak ? "" : " not installed", Median(first_ms));
  std::printf("speech, from the cache: median %.2f ms\n", Median(cached_ms));
  std::printf("voice file, 1 s of 16-bit 22,050 Hz: median %.2f ms\n", Median(voc_ms));
  std::printf("command: %s %d\n", argv[0], runs);
  for (const std::string& problem : player.problems())
    std::printf("problem: %s\n", problem.c_str());
  std::filesystem::remove_all(dir);
  return 0;
}
