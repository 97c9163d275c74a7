#pragma once

// Voice files built byte by byte for the decoders' tests, and a sound output that records what
// is played.
//
//   const std::string voc = VocFile({VocBlock(1, {TimeConstant(8000), 0, 0x80, 0xff})});
//   const std::string wav = WavFile({.channels = 2, .rate_hz = 8000, .bits = 16}, data);

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/clock.h"
#include "device/sound/audio_output.h"
#include "device/sound/pcm_samples.h"

namespace pelmo {

// A row of the decoders' tables: a file and the mono samples and rate it decodes to.
struct SoundCase {
  const char* what;
  std::string file;
  std::vector<int16_t> samples;
  int rate_hz;
};
// A file the decoder must refuse, and a part of the message that says why.
struct SoundRefusal {
  const char* what;
  std::string file;
  std::string reason;
};
using SoundDecoder = SoundDecode (*)(std::string_view bytes);
void ExpectDecodes(SoundDecoder decode, std::span<const SoundCase> cases);
void ExpectRefusals(SoundDecoder decode, std::span<const SoundRefusal> refusals);

// `value` as `width` little-endian bytes.
std::string LittleEndianBytes(uint32_t value, int width);
// Bytes from numbers, for block bodies written out in a test.
std::string Bytes(std::initializer_list<int> values);

// The 26-byte header of a Creative Voice File; the check value is the right one unless given.
std::string VocHeader(uint16_t version = 0x010A, std::optional<uint16_t> check = std::nullopt,
                      uint16_t data_offset = 26);
// One block: its type, its length in three bytes, its body.
std::string VocBlock(uint8_t type, const std::string& body);
// A header, the blocks, and the terminator.
std::string VocFile(std::initializer_list<std::string> blocks);
// The time-constant byte of the original cards for a rate (exact for 8000, 10000, 20000...).
int TimeConstant(int rate_hz);

struct WavFormat {
  int tag = 1;  // PCM
  int channels = 1;
  int rate_hz = 8000;
  int bits = 16;
};
// A RIFF WAVE file: "fmt " then "data" (with data_length in place of the real length if given).
std::string WavFile(const WavFormat& format, const std::string& data,
                    std::optional<uint32_t> data_length = std::nullopt);

// 16-bit little-endian samples as bytes.
std::string Pcm16(std::initializer_list<int16_t> samples);

// Every QueueSamples, in order; the queue drains in step with the fake clock.
class ClockedAudio : public AudioOutput {
 public:
  explicit ClockedAudio(Clock& clock) : clock_(clock) {}
  struct Queued {
    std::vector<int16_t> samples;
    int rate_hz;
    double queued_at_s;
  };
  void QueueSamples(std::span<const int16_t> samples, int rate_hz) override;
  double QueuedSeconds() const override;
  void Clear() override;
  bool audible() const override { return true; }

  std::vector<Queued> queued;

 private:
  Clock& clock_;
  double drained_at_s_ = 0;
};

// Runs a program with these arguments and waits; its exit status (127 when it cannot be run).
int RunTool(const std::filesystem::path& program, const std::vector<std::string>& args);

// The peak of the samples' magnitudes.
int PeakLevel(std::span<const int16_t> samples);

}  // namespace pelmo
