#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "device/sound/audio_output.h"
#include "device/speaker.h"
#include "device/web/web_channel.h"

namespace pelmo {

// The PC speaker heard here and in the pages: the tone starts on the speaker inside and goes to
// every page as a tone message (the page makes its own square wave; muting it is the page's).
class WebSpeaker : public Speaker {
 public:
  WebSpeaker(std::unique_ptr<Speaker> inner, WebChannel& pages)
      : inner_(std::move(inner)), pages_(pages) {}
  void StartTone(int hz, double duration_s) override;
  void StartBeep() override;
  // As the speaker inside: a muted station rings the front-end's bell for a beep, pages or not.
  bool audible() const override { return inner_->audible(); }

 private:
  std::unique_ptr<Speaker> inner_;
  WebChannel& pages_;
};

// The sound output of the voice prompts, played here and in the pages: what is queued goes to
// the output inside and, in pieces, to every page as samples to play after those before.
class WebAudio : public AudioOutput {
 public:
  WebAudio(AudioOutput& inner, WebChannel& pages) : inner_(inner), pages_(pages) {}
  void QueueSamples(std::span<const int16_t> samples, int rate_hz) override;
  double QueuedSeconds() const override { return inner_.QueuedSeconds(); }
  void Clear() override { inner_.Clear(); }
  bool audible() const override { return inner_.audible(); }
  int rate_hz() const override { return inner_.rate_hz(); }

  // A long prompt goes in messages of at most this many samples, so that no one message is
  // large enough to look like a flood to the server.
  static constexpr size_t kSamplesPerMessage = 16384;

 private:
  AudioOutput& inner_;
  WebChannel& pages_;
};

}  // namespace pelmo
