#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform_options.h"
#include "device/device_error.h"
#include "device/screen_model.h"
#include "device/terminal_keys.h"
#include "device/voc_file.h"
#include "device/wav_file.h"
#include "link/command_set.h"
#include "link/status_decoding.h"
#include "memory/memory_file.h"
#include "setup/config_file.h"
#include "sim/radio_model.h"
#include "sim/state_file.h"
#include "tests/support/voice_files.h"

namespace pelmo {
namespace {

// Every parser of outside input is fed inputs grown from a few good ones: bytes flipped,
// inserted, dropped, cut short, with the characters that parsers stumble over (quotes, commas,
// CR, LF, ESC, NUL, high bytes) mixed in. The sanitizers turn any overrun into a failure; each
// target also checks what must hold whatever the input.
constexpr int kRunsPerTarget = 4000;
constexpr std::string_view kAwkwardBytes = "\"\",\r\n\x1b\x00[~;O=#\xff\x80 9-.";

std::string Mutate(std::string input, std::mt19937& random) {
  std::uniform_int_distribution<int> edits(1, 8);
  const int count = edits(random);
  for (int i = 0; i < count; ++i) {
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(random); };
    const char awkward = kAwkwardBytes[pick(kAwkwardBytes.size() - 1)];
    const char any = static_cast<char>(pick(255));
    switch (pick(4)) {
      case 0:
        if (!input.empty()) input[pick(input.size() - 1)] = awkward;
        break;
      case 1:
        input.insert(input.begin() + static_cast<long>(pick(input.size())), awkward);
        break;
      case 2:
        if (!input.empty()) input.erase(pick(input.size() - 1), 1 + pick(3));
        break;
      case 3:
        input.resize(pick(input.size()));
        break;
      default:
        input.insert(input.begin() + static_cast<long>(pick(input.size())), any);
        break;
    }
  }
  return input;
}

struct FuzzTarget {
  const char* name;
  std::vector<std::string> seeds;
  std::function<void(std::string_view input)> run;
};

void CheckTerminalKeys(std::string_view input) {
  TerminalKeyDecoder decoder;
  double now_s = 0;
  std::vector<KeyPress> keys;
  for (const char byte : input) {
    // Every few bytes a pause longer than the ESC time-out, as a slow typist makes.
    now_s += (static_cast<uint8_t>(byte) % 7 == 0) ? 0.2 : 0.001;
    for (const KeyPress& k : decoder.Flush(now_s)) keys.push_back(k);
    for (const KeyPress& k : decoder.Feed(static_cast<uint8_t>(byte), now_s)) keys.push_back(k);
  }
  for (const KeyPress& k : decoder.Finish()) keys.push_back(k);
  for (const KeyPress& k : keys) {
    // A press is a character or an extended key with its scan code, never neither.
    ASSERT_TRUE(k.ch != 0 || k.scan != 0);
  }
  ASSERT_LE(keys.size(), input.size());
}

void CheckConfigLine(std::string_view input) {
  const ConfigFields fields = ParseConfigLine(input);
  for (const std::string* field :
       {&fields.com_port, &fields.meter_reset, &fields.voice, &fields.sam}) {
    ASSERT_LE(field->size(), input.size());
  }
  const double value = LeadingNumber(fields.meter_reset);
  ASSERT_FALSE(value != value) << "NaN from " << fields.meter_reset;
}

void CheckIniFile(std::string_view input) {
  const std::vector<std::string> args = {"--dir", "/nonexistent-station"};
  const OptionsResult result =
      ParsePlatformOptions(args, [&](const std::filesystem::path&) { return std::string(input); });
  if (const auto* error = std::get_if<OptionsError>(&result)) {
    // One line for standard error, whatever the file held.
    ASSERT_EQ(error->message.find('\n'), std::string::npos) << error->message;
  }
}

void CheckStateFile(std::string_view input) {
  const sim::StateParse parsed = sim::ParseState(input);
  if (!parsed.state) {
    ASSERT_FALSE(parsed.error.empty());
    return;
  }
  // What was accepted writes back to a file that reads as the same state.
  const std::string text = sim::StateText(*parsed.state);
  const sim::StateParse again = sim::ParseState(text);
  ASSERT_TRUE(again.state) << again.error;
  ASSERT_EQ(sim::StateText(*again.state), text);
}

void CheckRadioFrames(std::string_view input) {
  sim::RadioModel radio;
  double now_s = 0;
  for (size_t at = 0; at + sim::kFrameBytes <= input.size(); at += sim::kFrameBytes) {
    Frame frame{};
    for (size_t i = 0; i < sim::kFrameBytes; ++i) frame[i] = static_cast<uint8_t>(input[at + i]);
    now_s += 0.05;
    const std::vector<uint8_t> reply = radio.HandleFrame(frame, now_s);
    // The program reads replies by length alone: the radio must answer exactly that many.
    ASSERT_EQ(static_cast<int>(reply.size()), ReplyLength(frame)) << FrameText(frame);
  }
}

void CheckReplyRecord(std::string_view input) {
  std::array<uint8_t, 16> record{};
  for (size_t i = 0; i < record.size() && i < input.size(); ++i) {
    record[i] = static_cast<uint8_t>(input[i]);
  }
  for (const StripForm form : {StripForm::kMain, StripForm::kSub}) {
    const DecodedRecord decoded = DecodeRecord(record, form);
    ASSERT_EQ(decoded.strip_text.size(), 10u);
    ASSERT_GE(FrequencyFieldText(decoded.shown_freq_10hz()).size(), 9u);
  }
  const DecodedFlags flags = DecodeFlags(record[0], record[1], record[2]);
  ASSERT_EQ(flags.dual_text.size(), 21u);
}

void CheckMemoryFile(std::string_view input) {
  MemoryRecordReader reader{std::string(input), "FUZZ.MEM"};
  for (;;) {
    MemoryFileRecord record;
    try {
      record = reader.Next();
    } catch (const DeviceError& error) {
      const int number = error.number();
      ASSERT_TRUE(number == kErrPastEndOfFile || number == kErrTypeMismatch ||
                  number == kErrIllegalFunctionCall)
          << number;
      return;
    }
    // Only a record fit for the radio's commands is handed out, and its line reads back the same.
    ASSERT_GE(record.channel, 1);
    ASSERT_LE(record.channel, kMemoryChannels);
    MemoryRecordReader again{MemoryFileLine(record.channel, record.record) + "\r\n", "LINE.MEM"};
    ASSERT_EQ(again.Next(), record);
    ASSERT_TRUE(again.AtEnd());
  }
}

void CheckScreenText(std::string_view input) {
  ScreenModel screen;
  screen.SetGraphicsMode();
  for (size_t at = 0; at < input.size(); at += 7) {
    const auto byte = static_cast<uint8_t>(input[at]);
    screen.Locate(1 + byte % 25, 1 + byte % 80);
    screen.PutText(input.substr(at, 7), byte % 2 == 0);
    screen.Draw(input.substr(at, 7));
    ASSERT_GE(screen.cursor_row(), 1);
    ASSERT_LE(screen.cursor_row(), ScreenModel::kRows);
    ASSERT_GE(screen.cursor_col(), 1);
    ASSERT_LE(screen.cursor_col(), ScreenModel::kCols + 1);
  }
}

// A decoded voice file plays at a rate a sound output can take, for no longer than a prompt may
// last; a refused one says why.
void CheckDecodedSound(const SoundDecode& decoded) {
  if (const auto* fault = std::get_if<DecodeFault>(&decoded)) {
    ASSERT_FALSE(fault->message.empty());
    return;
  }
  const DecodedSound& sound = std::get<DecodedSound>(decoded);
  ASSERT_GE(sound.rate_hz, kMinSoundRateHz);
  ASSERT_LE(sound.rate_hz, kMaxSoundRateHz);
  ASSERT_LE(sound.samples.size(), MaxSoundSamples(sound.rate_hz));
}

void CheckVocFile(std::string_view input) {
  CheckDecodedSound(DecodeVocFile(input));
  // Most mutations spoil the header; with a good one in its place they reach the blocks.
  constexpr size_t kHeaderBytes = 26;
  if (input.size() > kHeaderBytes) {
    CheckDecodedSound(DecodeVocFile(VocHeader() + std::string(input.substr(kHeaderBytes))));
  }
}

void CheckWavFile(std::string_view input) {
  const SoundDecode decoded = DecodeWavFile(input);
  CheckDecodedSound(decoded);
  // Every sample of a WAV file takes at least one byte of it.
  if (const auto* sound = std::get_if<DecodedSound>(&decoded)) {
    ASSERT_LE(sound->samples.size(), input.size());
  }
}

// Voice files with every block type: sound data of the original and the later cards, a
// continuation, silence, a repeat loop, the extended block, a marker and a text.
std::vector<std::string> VocSeeds() {
  const std::string sound8 = VocBlock(1, Bytes({131, 0, 0x80, 0xff, 0x00, 0x81}));
  return {
      VocFile({sound8, VocBlock(2, Bytes({0x10, 0x20})), VocBlock(3, Bytes({9, 0, 131})),
               VocBlock(6, Bytes({2, 0})), sound8, VocBlock(7, ""), VocBlock(4, Bytes({1, 0})),
               VocBlock(5, "text")}),
      VocFile({VocBlock(8, Bytes({0x80, 0xc1, 0, 1})), sound8,
               VocBlock(9, LittleEndianBytes(22050, 4) + Bytes({16, 2, 4, 0, 0, 0, 0, 0}) +
                               Pcm16({1000, -1000, 32767, -32768}))}),
  };
}

const std::vector<FuzzTarget>& Targets() {
  static const std::vector<FuzzTarget> targets = {
      {"TerminalKeys",
       {"\x1b[2~\x1b[6~q\r\x7f\x08", "\x1bOP\x1b[15;2~\x1b[1;5A", "\x1b\x1b[[A\x1b[H\x1bOF"},
       CheckTerminalKeys},
      {"ConfigLine", {"\"1\",\"3\",\"Y\",\"N\"\r\n", " 2 , 5x,N,\"Y", "\"\",,,"}, CheckConfigLine},
      {"IniFile",
       {"com1 = /dev/ttyUSB0\nsim = yes\n# note\nprinter = lp -d q\n",
        "trace=/tmp/t\nui = headless\n"},
       CheckIniFile},
      {"StateFile",
       {"vfo_a freq_10hz=1419500 mode=1 filter=0 rx_clarifier=0 tx_clarifier=0 offset_10hz=0 "
        "shift=0\ndial memory\nchannel 7\nmemory 7,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0\n",
        "dual 1\nsplit 1\nmain_lock 1\n# x\n"},
       CheckStateFile},
      {"RadioFrames",
       {std::string("\0\0\0\x02\x10\0\0\0\x03\x10\0\0\0\0\xfa\0\0\0\0\xf7\x0c\0\0\x04\x10", 25),
        std::string("\0\x50\x42\x01\x0a\0\0\0\x81\x0c\0\0\x01\x07\x03\0\0\0\x01\x04", 20)},
       CheckRadioFrames},
      {"ReplyRecord",
       {std::string("\0\x15\xa9\x38\x02\xff\x9c\x01\x04\0\0\0\0\0\0\0", 16)},
       CheckReplyRecord},
      {"MemoryFile",
       {"1,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0\r\n7,255,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n",
        "2,0,10,193,\r\n 40,5,255,6,5,128,0,0,0,0,0,3,0"},
       CheckMemoryFile},
      {"ScreenText", {"Main Freq = \b \b\t\x07 d58 r375 u58 l375 c4 U=x;"}, CheckScreenText},
      {"VocFile", VocSeeds(), CheckVocFile},
      {"WavFile",
       {WavFile({.channels = 2, .rate_hz = 22050}, Pcm16({1, 2, 3, 4, -5, -6})),
        WavFile({.bits = 8}, Bytes({0x80, 0xff, 0x00}), 0x7FFFF000)},
       CheckWavFile},
  };
  return targets;
}

class ParserFuzz : public testing::TestWithParam<size_t> {};

TEST_P(ParserFuzz, SurvivesMutatedInput) {
  const FuzzTarget& target = Targets()[GetParam()];
  std::mt19937 random(20261224 + static_cast<unsigned>(GetParam()));
  for (const std::string& seed : target.seeds) target.run(seed);
  for (int run = 0; run < kRunsPerTarget && !HasFatalFailure(); ++run) {
    const std::string& seed = target.seeds[run % target.seeds.size()];
    target.run(Mutate(seed, random));
  }
}

INSTANTIATE_TEST_SUITE_P(Parsers, ParserFuzz, testing::Range<size_t>(0, 10),
                         [](const testing::TestParamInfo<size_t>& info) {
                           return std::string(Targets()[info.param].name);
                         });

}  // namespace
}  // namespace pelmo
