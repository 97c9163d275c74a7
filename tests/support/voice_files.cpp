/*
 * Builds VOC and WAV files in memory as byte strings and checks what a decoder makes of them.
 * VocFile joins a VocHeader with blocks a test made by VocBlock, and numbers wider than a byte go
 * through LittleEndianBytes. ExpectDecodes and ExpectRefusals run a decoder over a table of such
 * files. ClockedAudio stands in for a sound output and works out from its clock how much is still
 * to play.
 */
#include "tests/support/voice_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <variant>

#include "device/command_line.h"

namespace pelmo {

void ExpectDecodes(SoundDecoder decode, std::span<const SoundCase> cases) {
  for (const SoundCase& c : cases) {
    const SoundDecode decoded = decode(c.file);
    const auto* sound = std::get_if<DecodedSound>(&decoded);
    // A failed ASSERT returns from this function, so the rows after a refused file are not tried;
    // wrong samples or a wrong rate let the table go on.
    ASSERT_NE(sound, nullptr) << c.what << ": " << std::get<DecodeFault>(decoded).message;
    EXPECT_EQ(sound->samples, c.samples) << c.what;
    EXPECT_EQ(sound->rate_hz, c.rate_hz) << c.what;
  }
}

void ExpectRefusals(SoundDecoder decode, std::span<const SoundRefusal> refusals) {
  for (const SoundRefusal& r : refusals) {
    const SoundDecode decoded = decode(r.file);
    const auto* fault = std::get_if<DecodeFault>(&decoded);
    ASSERT_NE(fault, nullptr) << r.what << " was taken";
    EXPECT_NE(fault->message.find(r.reason), std::string::npos)
        << r.what << ": \"" << fault->message << "\"";
  }
}

std::string LittleEndianBytes(int64_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

std::string VocHeader(uint16_t version, std::optional<uint16_t> check, uint16_t data_offset) {
  // Version 0x010A gives 0xFEF5 + 0x1234 in 16 bits, which is 0x1129.
  const uint16_t right_check = static_cast<uint16_t>(~version + 0x1234);
  return std::string("Creative Voice File\x1a", 20) + LittleEndianBytes(data_offset, 2) +
         LittleEndianBytes(version, 2) + LittleEndianBytes(check.value_or(right_check), 2);
}

std::string VocBlock(uint8_t type, const std::string& body) {
  return std::string(1, static_cast<char>(type)) +
         LittleEndianBytes(static_cast<uint32_t>(body.size()), 3) + body;
}

std::string VocFile(std::initializer_list<std::string> blocks) {
  std::string out = VocHeader();
  for (const std::string& block : blocks) out += block;
  // The count is needed: a plain "\0" literal would convert to an empty string and add no
  // terminator.
  return out + std::string(1, '\0');
}

// The division drops its remainder: 8000 gives 256 - 125 = 131 exactly, while 11025 gives 256 - 90
// = 166, which means about 11111 Hz.
int TimeConstant(int rate_hz) { return 256 - 1000000 / rate_hz; }

std::string WavFile(const WavFormat& format, const std::string& data,
                    std::optional<uint32_t> data_length) {
  const int block_align = format.channels * format.bits / 8;
  const std::string fmt = LittleEndianBytes(format.tag, 2) + LittleEndianBytes(format.channels, 2) +
                          LittleEndianBytes(format.rate_hz, 4) +
                          LittleEndianBytes(format.rate_hz * block_align, 4) +
                          LittleEndianBytes(block_align, 2) + LittleEndianBytes(format.bits, 2);
  const std::string chunks =
      "fmt " + LittleEndianBytes(16, 4) + fmt + "data" +
      LittleEndianBytes(data_length.value_or(static_cast<uint32_t>(data.size())), 4) + data;
  // The 4 counts the word WAVE. This length follows the bytes really present, also when
  // data_length makes the data chunk claim another size.
  return "RIFF" + LittleEndianBytes(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

std::string Pcm16(std::initializer_list<int16_t> samples) {
  std::string out;
  for (const int16_t s : samples) out += LittleEndianBytes(static_cast<uint16_t>(s), 2);
  return out;
}

void ClockedAudio::QueueSamples(std::span<const int16_t> samples, int rate_hz) {
  const double now_s = clock_.MonotonicSeconds();
  queued.push_back({{samples.begin(), samples.end()}, rate_hz, now_s});
  // New samples start when the earlier ones end, or now if the queue has run dry. At 8000 Hz, 8000
  // samples queued at 5 s drain at 6 s, and 4000 more queued at 5.5 s move that to 6.5 s.
  drained_at_s_ = std::max(drained_at_s_, now_s) + static_cast<double>(samples.size()) / rate_hz;
}

double ClockedAudio::QueuedSeconds() const {
  return std::max(0.0, drained_at_s_ - clock_.MonotonicSeconds());
}

// Moves the end of the queue to now; the record in queued stays.
void ClockedAudio::Clear() { drained_at_s_ = clock_.MonotonicSeconds(); }

int RunTool(const std::filesystem::path& program, const std::vector<std::string>& args) {
  ChildSpec spec;
  spec.program = program;
  spec.argv = {program.filename().string()};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  auto child = ChildProcess::Start(spec);
  return child ? child->Wait() : 127;
}

int PeakLevel(std::span<const int16_t> samples) {
  int peak = 0;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

}  // namespace pelmo
