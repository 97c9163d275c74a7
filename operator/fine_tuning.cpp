/*
 * Counts quick presses of one tuning key, sounds a rising tone for each, then sends the matching
 * number of identical fine-step frames. The count must be settled first, so even a single press
 * waits out the first window before anything sounds or moves.
 */
#include "operator/fine_tuning.h"

#include <array>

#include "common/elapsed_time.h"
#include "link/command_set.h"

namespace pelmo {

namespace {

constexpr double kSecondPressWindowS = 0.185;
constexpr double kThirdPressWindowS = 0.5;

struct PressResult {
  int steps;
  std::array<int, 3> tones_hz;
  // Keeps the zeros that pad `tones_hz` from being played.
  size_t tone_count;
};

// Indexed by the number of presses less one.
constexpr std::array<PressResult, 3> kPressResults = {{
    {1, {600, 0, 0}, 1},
    {10, {600, 1000, 0}, 2},
    {25, {600, 1000, 1400}, 3},
}};

// Reads keys until `key` arrives or the window since t0 has run out; other keys are dropped.
bool KeyWithin(Console& console, Key key, double t0_s, double window_s) {
  while (ElapsedSince(t0_s, console.SecondsSinceMidnight()) < window_s) {
    if (console.PollKey() == key) return true;
  }
  return false;
}

void FineTune(Station& station, Key key, Direction direction) {
  Console& console = station.console;
  // Both windows count from the same first press.
  const double t0_s = console.SecondsSinceMidnight();
  size_t presses = 1;
  if (KeyWithin(console, key, t0_s, kSecondPressWindowS)) {
    // A second press at 0.1 s leaves about 0.4 s for the third, not a fresh 0.5 s.
    presses = KeyWithin(console, key, t0_s, kThirdPressWindowS) ? 3 : 2;
  }
  const PressResult& result = kPressResults[presses - 1];
  for (size_t i = 0; i < result.tone_count; ++i) console.Tone(result.tones_hz[i], 1);
  const Frame step = FineStep(direction);
  for (int i = 0; i < result.steps; ++i) station.link.Send(step);
}

}  // namespace

void FineTuneUp(Station& station) { FineTune(station, '+', Direction::kUp); }

void FineTuneDown(Station& station) { FineTune(station, '-', Direction::kDown); }

}  // namespace pelmo
