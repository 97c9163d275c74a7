/*
 * Tests the decoder of Creative Voice Files on files built in memory, block by block, and on files
 * written by sox. Small builders make the blocks, VocFile or VocHeader puts them into a file, and
 * DecodeVocFile turns the bytes into mono 16-bit samples at one rate, or into a fault with a
 * message. Two tables drive the first tests, one of files with their expected samples and one of
 * refused files with their reasons. The sox tests compare the decoder with a second, independent
 * reader, and are skipped where sox is not installed.
 */
#include "device/sound/voc_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "device/command_line.h"
#include "device/host_file.h"
#include "tests/support/test_console.h"
#include "tests/support/voice_files.h"

namespace pelmo {
namespace {

using Samples = std::vector<int16_t>;

// Sound data blocks: type 1 with a time constant and codec, type 9 with rate, bits, channels and
// codec written out.
std::string Sound8(int rate_hz, const std::string& data) {
  return VocBlock(1, Bytes({TimeConstant(rate_hz), 0}) + data);
}
// Twelve bytes of fields come before the data: rate (4), bits (1), channels (1), codec (2) and
// four zero bytes. The case with the understated block length counts on this size.
std::string NewSound(uint32_t rate_hz, int bits, int channels, int codec, const std::string& data) {
  return VocBlock(9, LittleEndianBytes(rate_hz, 4) + Bytes({bits, channels}) +
                         LittleEndianBytes(codec, 2) + std::string(4, '\0') + data);
}
// The block stores its length less one in two bytes, so `samples` must lie between 1 and 65536.
std::string Silence(int samples, int rate_hz) {
  return VocBlock(3, LittleEndianBytes(samples - 1, 2) + Bytes({TimeConstant(rate_hz)}));
}
// The count is of the extra passes: 2 plays the loop three times. 0xffff marks an endless repeat.
std::string RepeatStart(int count) { return VocBlock(6, LittleEndianBytes(count, 2)); }
std::string RepeatEnd() { return VocBlock(7, ""); }
// The extended block: rate and channels of the next type-1 block.
std::string Extended(int rate_hz, int channels, int codec = 0) {
  // The 16-bit time constant covers all channels together: 8000 Hz stereo gives 65536 - 256000000
  // / 16000 = 49536. The product of rate and channels must be at least 3907, or the result no
  // longer fits 16 bits.
  const uint32_t time_constant = 65536 - 256000000 / (rate_hz * channels);
  // The last byte is a stereo flag, not a channel count: 0 for mono, 1 for stereo.
  return VocBlock(8, LittleEndianBytes(time_constant, 2) + Bytes({codec, channels - 1}));
}

using Case = SoundCase;

TEST(VocFile, EveryBlockTypeDecodesToItsSamples) {
  const std::string ramp = Bytes({0x80, 0xff, 0x00, 0x81});
  // 8-bit samples are unsigned around 0x80 and widen by (byte - 128) * 256: 0xff becomes 127 * 256
  // = 32512, and 0x00 becomes -32768.
  const Samples ramp16 = {0, 32512, -32768, 256};
  // The first sound or silence sets the file's rate, and later blocks are fitted to it. Ten
  // samples of silence at 20000 Hz last 0.5 ms, which is 4 samples at 8000 Hz; one sample at 8000
  // Hz becomes two in a 16000 Hz file. Stereo is mixed by averaging each frame: 0x00 and 0xff are
  // -32768 and 32512, whose mean is -128.
  const Case cases[] = {
      {"8-bit sound data", VocFile({Sound8(8000, ramp)}), ramp16, 8000},
      {"16-bit sound data in a type-1 block",
       VocFile({VocBlock(1, Bytes({TimeConstant(10000), 4}) + Pcm16({0x1234, -32768, -1}))}),
       {0x1234, -32768, -1},
       10000},
      {"a continuation goes on in the same format",
       VocFile({Sound8(8000, Bytes({0x90})), VocBlock(2, Bytes({0x70, 0x80}))}),
       {4096, -4096, 0},
       8000},
      {"silence at the sound's rate",
       VocFile({Sound8(8000, Bytes({0xff})), Silence(3, 8000), Sound8(8000, Bytes({0x00}))}),
       {32512, 0, 0, 0, -32768},
       8000},
      {"silence at another rate lasts as long at the file's",
       VocFile({Sound8(8000, Bytes({0xff})), Silence(10, 20000)}),
       {32512, 0, 0, 0, 0},
       8000},
      {"silence before any sound sets the rate", VocFile({Silence(2, 10000)}), {0, 0}, 10000},
      {"a repeat of 2 plays the loop three times",
       VocFile({Sound8(8000, Bytes({0x00})), RepeatStart(2), Sound8(8000, Bytes({0xff, 0x80})),
                RepeatEnd(), Sound8(8000, Bytes({0x00}))}),
       {-32768, 32512, 0, 32512, 0, 32512, 0, -32768},
       8000},
      {"an endless repeat plays once",
       VocFile({RepeatStart(0xffff), Sound8(8000, ramp), RepeatEnd()}), ramp16, 8000},
      {"a repeat with no end plays once", VocFile({RepeatStart(3), Sound8(8000, ramp)}), ramp16,
       8000},
      {"an end with no start repeats nothing", VocFile({Sound8(8000, ramp), RepeatEnd()}), ramp16,
       8000},
      {"extended stereo is mixed to mono at the per-channel rate",
       VocFile({Extended(8000, 2), Sound8(4000, Bytes({0x80, 0x90, 0xa0, 0xa0, 0x00, 0xff}))}),
       {2048, 8192, -128},
       8000},
      {"extended mono takes the place of the block's own rate and codec",
       VocFile({Extended(32000, 1, 4), VocBlock(1, Bytes({TimeConstant(8000), 0}) + Pcm16({7}))}),
       {7},
       32000},
      {"extended applies to the next sound block only",
       VocFile(
           {Extended(16000, 1), Sound8(16000, Bytes({0xff, 0xff})), Sound8(8000, Bytes({0x00}))}),
       {32512, 32512, -32768, -32768},
       16000},
      {"new sound data, 16-bit stereo",
       VocFile({NewSound(11025, 16, 2, 4, Pcm16({1000, 3000, -200, -400}))}),
       {2000, -300},
       11025},
      {"new sound data, 8-bit mono", VocFile({NewSound(44100, 8, 1, 0, ramp)}), ramp16, 44100},
      {"sound at another rate is resampled to the first",
       VocFile(
           {Sound8(8000, Bytes({0x80})), NewSound(16000, 16, 1, 4, Pcm16({100, 200, 300, 400}))}),
       {0, 100, 300},
       8000},
      {"markers and texts are passed over",
       VocFile({VocBlock(4, LittleEndianBytes(7, 2)), VocBlock(5, std::string("hi\0", 3)),
                Sound8(8000, ramp), VocBlock(0x0a, "later card")}),
       ramp16, 8000},
      {"a file without its terminator ends at its last block", VocHeader() + Sound8(8000, ramp),
       ramp16, 8000},
      {"nothing after the terminator is read",
       VocFile({Sound8(8000, ramp)}) + "\x01\xff\xff\xff garbage", ramp16, 8000},
      {"data that starts after a longer header",
       VocHeader(0x010A, std::nullopt, 30) + "pad!" + Sound8(8000, ramp), ramp16, 8000},
      {"version 1.20's check value", VocHeader(0x0114) + Sound8(8000, ramp), ramp16, 8000},
      {"a 16-bit block whose length leaves out 8 bytes, as sox writes them",
       [] {
         std::string block = NewSound(8000, 16, 1, 4, Pcm16({1, 2, 3, 4, 5, 6}));
         // The length stands in the three bytes after the type byte. The true payload is 12 bytes
         // of fields and 12 of samples, 24 in all; 16 is written, yet all six samples are expected
         // back.
         block.replace(1, 3, LittleEndianBytes(24 - 8, 3));
         return VocHeader() + block + std::string(1, '\0');
       }(),
       {1, 2, 3, 4, 5, 6},
       8000},
      {"a 16-bit frame cut short at the end is dropped",
       VocFile({NewSound(8000, 16, 1, 4, Pcm16({5, 6}) + "\x01")}),
       {5, 6},
       8000},
  };
  ExpectDecodes(DecodeVocFile, cases);
}

using Refusal = SoundRefusal;

TEST(VocFile, BadFilesAreRefusedWithTheirReason) {
  const std::string ramp = Bytes({0x80, 0xff, 0x00, 0x81});
  const std::string good = VocFile({Sound8(8000, ramp)});
  // Each row breaks one rule of an otherwise sound file. The header is 26 bytes long, so 25 cuts
  // it short and a data offset of 20 falls inside it. Version 0x010A calls for the check value
  // 0x1129, one more than the row gives. Cutting 3 bytes off the good file takes the terminator
  // and two samples; losing the terminator alone would be accepted.
  const Refusal refusals[] = {
      {"an empty file", "", "not a Creative Voice File"},
      {"a WAV file", WavFile({}, Pcm16({1, 2})), "not a Creative Voice File"},
      {"a header cut short", good.substr(0, 25), "not a Creative Voice File"},
      {"a wrong check value", VocHeader(0x010A, 0x1128) + Sound8(8000, ramp),
       "check value 0x1128 does not match version 0x010A"},
      {"data inside the header", VocHeader(0x010A, std::nullopt, 20) + Sound8(8000, ramp),
       "inside the header"},
      {"data beyond the end", VocHeader(0x010A, std::nullopt, 400) + Sound8(8000, ramp),
       "truncated"},
      {"a block header cut short", VocHeader() + "\x01\x10", "truncated"},
      {"a block cut short", good.substr(0, good.size() - 3), "truncated"},
      {"4-bit ADPCM", VocFile({VocBlock(1, Bytes({TimeConstant(8000), 1, 0x12, 0x34}))}),
       "4-bit Creative ADPCM"},
      {"2.6-bit ADPCM", VocFile({VocBlock(1, Bytes({TimeConstant(8000), 2, 0x12}))}),
       "2.6-bit Creative ADPCM"},
      {"2-bit ADPCM", VocFile({VocBlock(1, Bytes({TimeConstant(8000), 3, 0x12}))}),
       "2-bit Creative ADPCM"},
      {"ADPCM in new sound data", VocFile({NewSound(8000, 4, 1, 0x200, ramp)}), "4-bit ADPCM"},
      {"A-law", VocFile({NewSound(8000, 8, 1, 6, ramp)}), "A-law"},
      {"an unknown codec", VocFile({NewSound(8000, 8, 1, 0x33, ramp)}), "unknown codec 0x0033"},
      {"ADPCM named by the extended block", VocFile({Extended(8000, 1, 1), Sound8(8000, ramp)}),
       "4-bit Creative ADPCM"},
      {"a continuation with no sound before it", VocFile({VocBlock(2, ramp)}),
       "follows no sound data"},
      {"a repeat inside a repeat", VocFile({RepeatStart(1), RepeatStart(1), Sound8(8000, ramp)}),
       "inside another"},
      {"16-bit PCM said to be 8-bit", VocFile({NewSound(8000, 8, 1, 4, ramp)}),
       "8-bit samples in 16-bit PCM"},
      {"three channels", VocFile({NewSound(8000, 8, 3, 0, ramp)}), "3 channels"},
      {"a rate of 0", VocFile({NewSound(0, 8, 1, 0, ramp)}), "sample rate of 0 Hz"},
      {"a time constant of a megahertz", VocFile({VocBlock(1, Bytes({255, 0}) + ramp)}),
       "sample rate of 1000000 Hz"},
      {"a stereo flag of 2", VocFile({VocBlock(8, Bytes({0x00, 0xc1, 0, 2})), Sound8(8000, ramp)}),
       "stereo flag 2"},
      {"a sound block without its fields", VocFile({VocBlock(1, Bytes({TimeConstant(8000)}))}),
       "too short"},
      {"no sound at all", VocFile({VocBlock(5, "text only")}), "holds no sound"},
      {"more than a minute from one second repeated",
       VocFile({RepeatStart(100), Silence(8000, 8000), RepeatEnd()}), "more than 60 seconds"},
      {"more than a minute of silence blocks",
       [] {
         std::string file = VocHeader() + Sound8(8000, Bytes({0x80}));
         // Each block is one second, so no single block breaks the limit: it is their sum, 61
         // seconds and one sample, that does. The repeat case above reaches 101 seconds from a
         // single block, so the limit holds for the decoded length, not the file's size.
         for (int i = 0; i < 61; ++i) file += Silence(8000, 8000);
         return file;
       }(),
       "more than 60 seconds"},
  };
  ExpectRefusals(DecodeVocFile, refusals);
}

// sox, a sound tool of its own, writes voice files as the Sound Blaster's software did; what it
// reads back from them as 16-bit samples must be exactly what the decoder makes of them.
class SoxVoiceFiles : public testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests may dereference sox_ without a
  // check.
  void SetUp() override {
    sox_ = FindOnPath("sox");
    if (!sox_) GTEST_SKIP() << "sox is not installed";
  }

  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  // The file `name` that sox makes with these format and effect arguments, and sox's own
  // reading of it as raw 16-bit samples with `channels` channels.
  std::pair<std::string, Samples> Made(const std::string& name, std::vector<std::string> format,
                                       const std::vector<std::string>& effect, int channels) {
    // With -n sox reads no input file; the sound comes from the effect arguments. Their order
    // matters to sox: format options go before the file they describe, effects after the output
    // file.
    std::vector<std::string> args = {"-n"};
    args.insert(args.end(), format.begin(), format.end());
    args.push_back(Path(name));
    args.insert(args.end(), effect.begin(), effect.end());
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. After a failure the code runs on, and a missing file reads as empty.
    EXPECT_EQ(RunTool(*sox_, args), 0);
    // Raw output has no header, and without an option for byte order sox writes the host's own.
    // The loop below puts the low byte first, which fits a little-endian host.
    EXPECT_EQ(RunTool(*sox_, {Path(name), "-t", "raw", "-e", "signed", "-b", "16", "-c",
                              std::to_string(channels), Path("raw")}),
              0);
    const std::string raw = dir_.Read("raw").value_or("");
    Samples samples(raw.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                        (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
    }
    return {dir_.Read(name).value_or(""), samples};
  }

  std::optional<std::filesystem::path> sox_;
  TempDir dir_;
};

// The decoder's samples are held against sox's reading in two ways: their number against the
// length asked for, their values against what sox read back.
TEST_F(SoxVoiceFiles, EightAndSixteenBitFilesDecodeToSoxsOwnSamples) {
  struct SoxCase {
    int rate_hz;
    int bits;
    int channels;
    size_t samples;  // 0.2 s
  };
  const SoxCase cases[] = {{8000, 8, 1, 1600}, {11025, 16, 1, 2205}, {22050, 16, 2, 4410}};
  for (const SoxCase& c : cases) {
    const std::string what = std::to_string(c.bits) + "-bit, " + std::to_string(c.channels);
    // No dither, so that the two channels of a stereo file stay equal.
    const auto [file, read_by_sox] =
        Made("tone.voc",
             {"-D", "-r", std::to_string(c.rate_hz), "-b", std::to_string(c.bits), "-c",
              std::to_string(c.channels)},
             {"synth", "0.2", "sine", "440"}, c.channels);
    Samples left;
    // Takes the first channel of each frame. Both channels carry the same sine, so the decoder's
    // mono mix, the mean of two equal samples, must equal the left one exactly.
    for (size_t i = 0; i < read_by_sox.size(); i += static_cast<size_t>(c.channels)) {
      left.push_back(read_by_sox[i]);
    }
    const SoundDecode decoded = DecodeVocFile(file);
    const auto* sound = std::get_if<DecodedSound>(&decoded);
    // The message is fetched only when the assertion fails, when the variant does hold a fault;
    // std::get would throw on a decoded sound.
    ASSERT_NE(sound, nullptr) << what << ": " << std::get<DecodeFault>(decoded).message;
    EXPECT_EQ(sound->rate_hz, c.rate_hz) << what;
    // sox writes its 16-bit blocks 8 bytes short and reads them back so; the decoder keeps
    // the last samples it wrote.
    ASSERT_EQ(sound->samples.size(), c.samples) << what;
    // Keeps the range in the next check inside the decoded samples. sox's reading may be shorter:
    // 8 bytes are four 16-bit mono samples, or two stereo frames.
    ASSERT_LE(left.size(), c.samples) << what;
    EXPECT_EQ(Samples(sound->samples.begin(), sound->samples.begin() + left.size()), left) << what;
    // Equal samples alone would also pass if both readers found silence.
    EXPECT_GT(PeakLevel(sound->samples), 16000) << what << ": the sine is loud";
  }
}

}  // namespace
}  // namespace pelmo
