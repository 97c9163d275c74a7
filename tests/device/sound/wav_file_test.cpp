/*
 * Builds WAV files in memory and checks DecodeWavFile with two tables: files that must decode to
 * given mono samples and a rate, and files that must be refused with a given phrase in the
 * message. Ordinary files come from the shared WavFile helper. Where the chunks themselves matter,
 * a format body is wrapped by Chunk and the chunks by Riff, from the inside out.
 */
#include "device/sound/wav_file.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "tests/support/voice_files.h"

namespace pelmo {
namespace {

using Samples = std::vector<int16_t>;

// A file with the given chunks after "RIFF....WAVE".
std::string Riff(const std::string& chunks) {
  // The RIFF size counts the "WAVE" tag and the chunks but not the 8 bytes before them: a single
  // 24-byte chunk gives 28.
  return "RIFF" + LittleEndianBytes(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}
// The length is that of the body alone. No padding is added, so a caller with an odd body must
// append the zero byte itself, as the "LIST" case does after its 3 bytes.
std::string Chunk(const std::string& id, const std::string& body) {
  return id + LittleEndianBytes(static_cast<uint32_t>(body.size()), 4) + body;
}
// A "fmt " body of 16 bytes.
std::string Fmt(int tag, int channels, int rate_hz, int bits) {
  // Bytes per frame over all channels: 2 channels of 16 bits give 4, and at 44100 Hz a byte rate
  // of 176400.
  const int align = channels * bits / 8;
  return LittleEndianBytes(tag, 2) + LittleEndianBytes(channels, 2) +
         LittleEndianBytes(rate_hz, 4) + LittleEndianBytes(rate_hz * align, 4) +
         LittleEndianBytes(align, 2) + LittleEndianBytes(bits, 2);
}
// WAVE_FORMAT_EXTENSIBLE with the given sub-format.
std::string ExtensibleFmt(int channels, int rate_hz, int bits, int sub_format) {
  // The 22 announces what follows it: 2 + 4 + 2 + 14 bytes. The tail needs its explicit length
  // because it contains zero bytes, which would otherwise end the string early.
  return Fmt(0xFFFE, channels, rate_hz, bits) + LittleEndianBytes(22, 2) +
         LittleEndianBytes(bits, 2) + LittleEndianBytes(0x3, 4) + LittleEndianBytes(sub_format, 2) +
         std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

using Case = SoundCase;

TEST(WavFile, PcmFilesDecodeToMonoSamples) {
  // Stereo pairs are averaged: 100 and 300 give 200, 7 and 8 give 7, and two samples of -32768
  // stay -32768, although their sum no longer fits 16 bits. In 8-bit stereo, 0x90 and 0x70 are
  // 4096 and -4096 and cancel to 0. A declared data length of 4 ends the sound after two of three
  // samples.
  const Case cases[] = {
      {"16-bit mono", WavFile({.rate_hz = 22050}, Pcm16({1, -2, 300})), {1, -2, 300}, 22050},
      {"8-bit mono", WavFile({.bits = 8}, Bytes({0x80, 0xff, 0x00})), {0, 32512, -32768}, 8000},
      {"16-bit stereo, the channels averaged",
       WavFile({.channels = 2, .rate_hz = 44100}, Pcm16({100, 300, -32768, -32768, 7, 8})),
       {200, -32768, 7},
       44100},
      {"8-bit stereo",
       WavFile({.channels = 2, .bits = 8}, Bytes({0x90, 0x70, 0xff, 0xff})),
       {0, 32512},
       8000},
      {"the extensible format's PCM",
       Riff(Chunk("fmt ", ExtensibleFmt(1, 16000, 16, 1)) + Chunk("data", Pcm16({5, 6}))),
       {5, 6},
       16000},
      {"other chunks passed over, padded to an even length",
       Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("LIST", "odd") + std::string(1, '\0') +
            Chunk("data", Pcm16({9}))),
       {9},
       8000},
      {"a streaming writer's length runs to the end of the file",
       WavFile({}, Pcm16({1, 2, 3}), 0x7FFFF000),
       {1, 2, 3},
       8000},
      {"and so does the largest", WavFile({}, Pcm16({4}), 0xFFFFFFFF), {4}, 8000},
      {"a data chunk shorter than the file ends there",
       WavFile({}, Pcm16({1, 2, 3}), 4),
       {1, 2},
       8000},
  };
  ExpectDecodes(DecodeWavFile, cases);
}

using Refusal = SoundRefusal;

TEST(WavFile, FilesThatAreNotPlainPcmAreRefused) {
  // Four samples make 8 bytes of data. Cutting 2 leaves an ordinary length that overruns the file,
  // which is refused, unlike the huge lengths of streaming writers above.
  const std::string good = WavFile({}, Pcm16({1, 2, 3, 4}));
  // The last text of a row is a phrase to look for in the refusal. The extensible case must name
  // tag 3, the sub-format, and not the outer tag. The chunk cut at 20 bytes keeps its 8-byte
  // header and 12 of 16 body bytes. The last case is 60001 samples at 1000 Hz, one sample over the
  // limit.
  const Refusal refusals[] = {
      {"an empty file", "", "not a WAV file"},
      {"a voice file", VocFile({}), "not a WAV file"},
      {"another RIFF file", "RIFF\x04\0\0\0AVI ", "not a WAV file"},
      {"data before its format",
       Riff(Chunk("data", Pcm16({1})) + Chunk("fmt ", Fmt(1, 1, 8000, 16))),
       "comes before its format"},
      {"a format chunk too short", Riff(Chunk("fmt ", "\x01\0\x01\0")), "too short"},
      {"sound data cut short", good.substr(0, good.size() - 2), "truncated"},
      {"a chunk cut short", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)).substr(0, 20)), "truncated"},
      {"no data chunk", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16))), "ends before its sound data"},
      {"floating point", WavFile({.tag = 3, .bits = 32}, std::string(8, '\0')), "format tag 3"},
      {"IMA ADPCM", WavFile({.tag = 0x11, .bits = 4}, "ab"), "format tag 17"},
      {"extensible with a float sub-format",
       Riff(Chunk("fmt ", ExtensibleFmt(1, 8000, 32, 3)) + Chunk("data", "abcd")), "format tag 3"},
      {"24-bit samples", WavFile({.bits = 24}, "abcdef"), "24-bit samples"},
      {"no channels", WavFile({.channels = 0}, "ab"), "0 channels"},
      {"a rate of 0", WavFile({.rate_hz = 0}, "ab"), "sample rate of 0 Hz"},
      {"more than a minute",
       WavFile({.rate_hz = 1000, .bits = 8}, std::string(60 * 1000 + 1, '\x80')),
       "more than 60 seconds"},
  };
  ExpectRefusals(DecodeWavFile, refusals);
}

}  // namespace
}  // namespace pelmo
