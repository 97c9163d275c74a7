/*
 * Passes tones, beeps and samples to the output inside first, then as messages to the pages if one
 * is open.
 */
#include "device/web/web_sound.h"

#include <algorithm>

#include "device/web/web_messages.h"

namespace pelmo {

void WebSpeaker::StartTone(int hz, double duration_s) {
  inner_->StartTone(hz, duration_s);
  if (!pages_.pages().empty()) pages_.SendTextToAll(ToneMessage(hz, duration_s));
}

void WebSpeaker::StartBeep() {
  inner_->StartBeep();
  if (!pages_.pages().empty()) pages_.SendTextToAll(ToneMessage(kBeepHz, kBeepSeconds));
}

void WebAudio::QueueSamples(std::span<const int16_t> samples, int rate_hz) {
  inner_.QueueSamples(samples, rate_hz);
  if (pages_.pages().empty() || rate_hz <= 0) return;
  for (size_t at = 0; at < samples.size(); at += kSamplesPerMessage) {
    // 40000 samples go out as 16384, 16384 and 7232.
    const size_t count = std::min(kSamplesPerMessage, samples.size() - at);
    pages_.SendBinaryToAll(SamplesMessage(rate_hz, samples.subspan(at, count)));
  }
  // Moves the queued pieces along now, without waiting for the program's next Poll().
  pages_.Poll();
}

}  // namespace pelmo
