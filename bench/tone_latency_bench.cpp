// How long after a tone is asked for its sound starts: from the speaker's StartTone to the moment
// the audio device plays the tone's first sample, taken as the moment it takes the block holding
// that sample from the queue plus the sample's place in the block (the disk and the silent
// driver play a block as they take it; a sound card adds its own output latency).
// A tone that starts on an idle output waits behind the speaker's short lead of silence, which
// is what lets the next tone join it without a gap; the figure shows that lead plus the device's
// block. It also gives what StartTone itself costs the program.
//
//   build/bench/bench/tone_latency_bench [--tones N] [--driver dummy|disk]
//
// The disk driver writes its samples to SDL_DISKAUDIOFILE (default: a file in /tmp).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "device/console.h"
#include "device/frontend.h"
#include "device/printer.h"
#include "device/sound/sdl/sdl_audio.h"
#include "device/sound/square_wave_speaker.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Options {
  int tones = 20;
  std::string driver = "dummy";
};

Options ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--tones") == 0) options.tones = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--driver") == 0) options.driver = argv[i + 1];
  }
  return options;
}

// Waits until the output has played everything, and a little longer, so the next tone finds it
// idle as a tone after a pause does; the extra milliseconds vary, so that the requests fall on
// every part of the device's block.
void WaitUntilIdle(const pelmo::SdlAudio& audio, int extra_ms) {
  while (audio.QueuedSeconds() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50 + extra_ms));
}

// Notes how much sound is still queued when each tone is asked for: in a chain of tones, what is
// left of the lead once the console has waited out the tones before.
class SlackSpeaker : public pelmo::Speaker {
 public:
  SlackSpeaker(pelmo::AudioOutput& audio, pelmo::Speaker& speaker)
      : audio_(audio), speaker_(speaker) {}
  void StartTone(int hz, double duration_s) override {
    slack_s.push_back(audio_.QueuedSeconds());
    speaker_.StartTone(hz, duration_s);
  }
  std::vector<double> slack_s;

 private:
  pelmo::AudioOutput& audio_;
  pelmo::Speaker& speaker_;
};

class NoKeys : public pelmo::Frontend {
 public:
  void Present(pelmo::ScreenModel&) override {}
  std::vector<pelmo::KeyPress> ReadKeys(int) override { return {}; }
  void Suspend() override {}
  void Resume() override {}
  void Finish(const pelmo::ScreenModel&, std::string_view) override {}
};

using pelmo::bench::NullPrinter;

// The hour chime, the longest run of tones back to back that the program plays.
constexpr struct {
  int hz;
  int ticks;
} kChime[] = {{500, 1}, {1200, 1}, {800, 5}, {1500, 2}};

// The least sound left queued when a tone of the chime after its first is asked for, the console
// waiting out each tone as the program's Tone does.
double LeastSlackMs(pelmo::SdlAudio& audio, pelmo::SquareWaveSpeaker& speaker) {
  SlackSpeaker slack(audio, speaker);
  NoKeys frontend;
  pelmo::SystemClock clock;
  NullPrinter printer;
  pelmo::Console console({frontend, clock, slack, printer, "."});
  for (const auto& tone : kChime) console.Tone(tone.hz, tone.ticks);
  return *std::min_element(slack.slack_s.begin() + 1, slack.slack_s.end()) * 1000.0;
}

struct Sample {
  double start_ms;  // StartTone to the device taking the tone's first samples
  double call_us;   // StartTone itself
};

// One tone of one tick on an idle output. The queue is watched without sleeping, so the moment
// the device takes the block that reaches into the tone is seen within microseconds; the tone's
// first sample plays that much later into the block as the lead still had left in the queue.
Sample MeasureOne(pelmo::SdlAudio& audio, pelmo::SquareWaveSpeaker& speaker) {
  constexpr double kToneSeconds = 1 / pelmo::kTicksPerSecond;
  const Clock::time_point asked = Clock::now();
  speaker.StartTone(1000, kToneSeconds);
  const Clock::time_point queued = Clock::now();
  // The tone is whole in the queue (with what is left of the lead before it) until then.
  const double whole_tone_s = kToneSeconds - 0.5 / audio.rate_hz();
  double before_s = audio.QueuedSeconds();
  for (double now_s = before_s; now_s > whole_tone_s; now_s = audio.QueuedSeconds()) {
    before_s = now_s;
  }
  const Clock::time_point taken = Clock::now();
  const double lead_left_ms = std::max(before_s - kToneSeconds, 0.0) * 1000.0;
  return {MsBetween(asked, taken) + lead_left_ms, MsBetween(asked, queued) * 1000.0};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ReadOptions(argc, argv);
  setenv("SDL_AUDIODRIVER", options.driver.c_str(), 1);
  if (options.driver == "disk") setenv("SDL_DISKAUDIOFILE", "/tmp/tone_latency_bench.raw", 0);
  pelmo::SdlAudio audio;
  if (audio.driver().empty()) {
    std::fprintf(stderr, "tone_latency_bench: no audio driver could be opened\n");
    return 1;
  }
  pelmo::SquareWaveSpeaker speaker(audio);

  std::vector<double> start_ms;
  std::vector<double> call_us;
  for (int i = 0; i < options.tones; ++i) {
    WaitUntilIdle(audio, i * 7 % 11);
    const Sample sample = MeasureOne(audio, speaker);
    start_ms.push_back(sample.start_ms);
    call_us.push_back(sample.call_us);
  }
  const double block_ms = pelmo::SdlAudio::kBlockSamples * 1000.0 / audio.rate_hz();
  std::printf(
      "tone request to sound start (%s driver, %d Hz, %d tones): median %.1f ms, "
      "min %.1f, max %.1f (lead %.0f ms + device block up to %.1f ms)\n",
      audio.driver().c_str(), audio.rate_hz(), options.tones, Median(start_ms),
      *std::min_element(start_ms.begin(), start_ms.end()),
      *std::max_element(start_ms.begin(), start_ms.end()),
      pelmo::SquareWaveSpeaker::kLeadSeconds * 1000.0, block_ms);
  std::printf("StartTone call (one tick of 1000 Hz made and queued): median %.0f us\n",
              Median(call_us));
  std::vector<double> slack_ms;
  for (int i = 0; i < options.tones; ++i) {
    WaitUntilIdle(audio, i * 7 % 11);
    slack_ms.push_back(LeastSlackMs(audio, speaker));
  }
  std::printf(
      "hour chime, tones back to back (%d runs): least sound still queued when a tone "
      "joins %.1f ms, median %.1f (0 would be a gap)\n",
      options.tones, *std::min_element(slack_ms.begin(), slack_ms.end()), Median(slack_ms));
  std::printf("command: %s --tones %d --driver %s\n", argv[0], options.tones,
              options.driver.c_str());
  return 0;
}
