#pragma once

// Looks at sound as samples: where it sounds, how often it changes sign, where it is silent.
// A square wave or a sine is never silent for long while it sounds, so a run of zero samples
// inside a sound is a gap.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pelmo {

inline int SampleSign(int16_t sample) { return (sample > 0) - (sample < 0); }

// How many times the wave goes from one sign to the other; zero samples count as neither.
inline int SignChanges(std::span<const int16_t> samples) {
  int changes = 0;
  int last = 0;
  for (const int16_t s : samples) {
    const int sign = SampleSign(s);
    if (sign == 0) continue;
    if (last != 0 && sign != last) ++changes;
    last = sign;
  }
  return changes;
}

inline size_t LeadingSilence(std::span<const int16_t> samples) {
  return static_cast<size_t>(
      std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }) -
      samples.begin());
}

// From the first sample that is not zero to the last; nullopt when all are.
inline std::optional<std::span<const int16_t>> Sounding(std::span<const int16_t> samples) {
  const size_t first = LeadingSilence(samples);
  if (first == samples.size()) return std::nullopt;
  size_t end = samples.size();
  while (samples[end - 1] == 0) --end;
  return samples.subspan(first, end - first);
}

// The longest run of zero samples.
inline size_t LongestSilence(std::span<const int16_t> samples) {
  size_t longest = 0;
  size_t run = 0;
  for (const int16_t s : samples) {
    run = s == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace pelmo
