/*
 * Runs the vplay command against a test clock and an audio output that records what is queued, to
 * pin down where a prompt's sound comes from: a player program or voice file in the station
 * directory, the speech cache, or a synthesiser. The fixture's scripts take the synthesiser's
 * place and append to a log on every run, so a test can tell a fresh synthesis from a cached play.
 * Commands go through the console, and results are read back from the audio queue, the log, the
 * player's problem list and the clock. The fixture builds its player on first use, so a test that
 * wants another synthesiser must set it before its first command.
 */
#include "device/sound/voice_player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "device/command_line.h"
#include "device/sound/wav_file.h"
#include "tests/support/test_console.h"
#include "tests/support/voice_files.h"

namespace pelmo {
namespace {

using Samples = std::vector<int16_t>;

// The stream is a temporary, closed at the end of its own statement, so the script is complete on
// disk before it is made executable and run.
void WriteScript(const std::filesystem::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
}

// A station with the built-in player on a recording sound output, a speech cache of its own,
// and a stand-in synthesiser: a script that logs its arguments and writes a known WAV, half a
// second of a 1 kHz square wave at 8 kHz.
class VoicePlayerTest : public testing::Test {
 protected:
  VoicePlayerTest() {
    // Samples 0 to 3 are 8000 and 4 to 7 are -8000, so a period is 8 samples: 8000 / 8 = 1000 Hz,
    // and 4000 / 8000 = 0.5 s.
    for (int i = 0; i < 4000; ++i) speech_samples.push_back((i / 4) % 2 == 0 ? 8000 : -8000);
    std::string pcm;
    // The cast keeps the two's complement bits: -8000 is written as 57536.
    for (const int16_t s : speech_samples) pcm += LittleEndianBytes(static_cast<uint16_t>(s), 2);
    tools.Write("speech.wav", WavFile({.rate_hz = 8000}, pcm));
    // printf repeats its format for every argument, so the log gets a bar after each one, and the
    // echo then ends the line. The copy goes to "$3" because the player calls with -z, -w, the
    // output file and the text, in that order.
    WriteScript(tools.path() / "say", "printf '%s|' \"$@\" >>" + Tool("said") + "; echo >>" +
                                          Tool("said") + "; cp " + Tool("speech.wav") + " \"$3\"");
  }

  std::string Tool(const std::string& name) const { return (tools.path() / name).string(); }

  // The player, built on first use with the synthesiser given (the stand-in unless changed).
  VoicePlayer& Player() {
    // The settings take the synthesiser as it stands now; changing the member after this has no
    // effect on the player. The command is registered in the same step, once per test.
    if (!player) {
      player.emplace(t.console, audio, SpeechSettings{synthesiser, cache.path() / "pelmo"});
      t.console.RegisterBuiltinCommand("vplay", player->Command());
    }
    return *player;
  }

  int Vplay(const std::string& line) {
    // Needed before the first command, or vplay would not yet be registered with the console.
    Player();
    return t.console.RunCommand(line);
  }

  // Each run of the stand-in synthesiser: its arguments joined by "|".
  std::vector<std::string> Said() const {
    std::vector<std::string> lines;
    // A log that cannot be read counts as no runs.
    std::string text = tools.Read("said").value_or("");
    // Lines are counted by their newline, so a script that logs an empty line still counts as a
    // run; the failing synthesiser below relies on it.
    for (size_t end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) {
      lines.push_back(text.substr(0, end));
    }
    return lines;
  }

  // The order of these members matters: audio is built on t's clock and synthesiser on the path of
  // tools, so both must follow what they use. The player comes last and so is destroyed before the
  // console and output it was given.
  TestConsole t;
  ClockedAudio audio{t.clock};
  TempDir cache;
  TempDir tools;
  Samples speech_samples;
  std::optional<std::filesystem::path> synthesiser = tools.path() / "say";
  std::optional<VoicePlayer> player;
};

TEST_F(VoicePlayerTest, APromptWithoutAVoiceFileIsSpokenOnceAndThenPlayedFromTheCache) {
  EXPECT_EQ(Vplay("vplay rptp /q"), 0);
  const std::string cached = (cache.path() / "pelmo" / "repeater_plus.wav").string();
  ASSERT_EQ(Said().size(), 1u);
  // The synthesiser writes to a hidden .part name holding the process id, not to the cache name
  // itself, so an unfinished file is never taken for a cached prompt. The blank of the spoken text
  // becomes an underscore in the file name.
  EXPECT_EQ(Said()[0], "-z|-w|" + (cache.path() / "pelmo" / ".repeater_plus.wav.").string() +
                           std::to_string(getpid()) + ".part|repeater plus|");
  ASSERT_EQ(audio.queued.size(), 1u);
  EXPECT_EQ(audio.queued[0].samples, speech_samples);
  EXPECT_EQ(audio.queued[0].rate_hz, 8000);
  EXPECT_TRUE(std::filesystem::exists(cached));

  // Upper case must lead to the same cache entry. The log is not cleared between plays, so a count
  // still at 1 means no second run.
  EXPECT_EQ(Vplay("VPLAY RPTP /q"), 0);
  EXPECT_EQ(Said().size(), 1u) << "the second play comes from the cache";
  ASSERT_EQ(audio.queued.size(), 2u);
  EXPECT_EQ(audio.queued[1].samples, speech_samples);
  EXPECT_TRUE(Player().problems().empty());
}

TEST_F(VoicePlayerTest, TheHourChimesNumberIsTheNameWhateverTheBlanks) {
  EXPECT_EQ(Vplay("vplay  1  /q"), 0);
  EXPECT_EQ(Vplay("vplay 12 /q"), 0);
  EXPECT_EQ(Vplay("vplay oclock /q"), 0);
  ASSERT_EQ(Said().size(), 3u);
  // The bars on both sides make this match a whole argument, not a part of the file name.
  EXPECT_NE(Said()[0].find("|one|"), std::string::npos) << Said()[0];
  EXPECT_NE(Said()[1].find("|twelve|"), std::string::npos) << Said()[1];
  EXPECT_NE(Said()[2].find("|o'clock|"), std::string::npos) << Said()[2];
}

TEST_F(VoicePlayerTest, AVoiceFileOfTheStationPlaysInsteadOfSpeech) {
  // Any case of the name, as DOS matched it; the .VOC before the .WAV.
  t.WriteFile("Rptp.voc", VocFile({VocBlock(1, Bytes({TimeConstant(10000), 0, 0x80, 0xff}))}));
  // Every file here holds different samples, so the queue shows which one was chosen.
  t.WriteFile("RPTP.WAV", WavFile({}, Pcm16({1, 2})));
  t.WriteFile("RPTS.WAV", WavFile({.rate_hz = 11025}, Pcm16({3, 4, 5})));
  EXPECT_EQ(Vplay("vplay rptp /q"), 0);
  EXPECT_EQ(Vplay("vplay rpts /q"), 0);
  ASSERT_EQ(audio.queued.size(), 2u);
  // An unsigned 8-bit sample b becomes (b - 128) * 256: 0x80 gives 0 and 0xff gives 127 * 256 =
  // 32512.
  EXPECT_EQ(audio.queued[0].samples, (Samples{0, 32512}));
  EXPECT_EQ(audio.queued[0].rate_hz, 10000);
  EXPECT_EQ(audio.queued[1].samples, (Samples{3, 4, 5}));
  EXPECT_EQ(audio.queued[1].rate_hz, 11025);
  EXPECT_TRUE(Said().empty()) << "nothing was synthesised";
}

TEST_F(VoicePlayerTest, ABadVoiceFileIsSilentAndToldOnce) {
  const std::string good = VocFile({VocBlock(1, Bytes({TimeConstant(8000), 0, 1, 2, 3, 4}))});
  // Without its last three bytes the file ends before the length its sound block declares.
  t.WriteFile("RPTP.VOC", good.substr(0, good.size() - 3));
  // The second byte of the block is the codec: 0 in the playable files, 1 here for 4-bit ADPCM.
  t.WriteFile("TXON.VOC", VocFile({VocBlock(1, Bytes({TimeConstant(8000), 1, 0x12, 0x34}))}));
  // Two rounds make four failures, which must still leave just two problems.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Vplay("vplay rptp /q"), 1);
    EXPECT_EQ(Vplay("vplay txon /q"), 1);
  }
  EXPECT_TRUE(audio.queued.empty());
  EXPECT_TRUE(Said().empty()) << "a bad voice file is not spoken over";
  ASSERT_EQ(Player().problems().size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the message and leaves its details open.
  EXPECT_EQ(Player().problems()[0].rfind("voice file RPTP.VOC: truncated: ", 0), 0u)
      << Player().problems()[0];
  EXPECT_EQ(Player().problems()[1],
            "voice file TXON.VOC: 4-bit Creative ADPCM sound data is not played (only 8-bit "
            "unsigned and 16-bit signed PCM)");
  EXPECT_EQ(t.Row(1), std::string(80, ' ')) << "nothing on the screen";
}

TEST_F(VoicePlayerTest, WithoutSynthesiserOrVoiceFileThePromptIsSilentWithoutComplaint) {
  // Must come before the first command, which builds the player.
  synthesiser.reset();
  EXPECT_EQ(Vplay("vplay rptp /q"), 1);
  EXPECT_EQ(Vplay("vplay"), 1);
  EXPECT_EQ(Vplay("vplay /q"), 1);
  EXPECT_TRUE(audio.queued.empty());
  EXPECT_TRUE(Player().problems().empty());
}

TEST_F(VoicePlayerTest, NamesThatAreNoPlainWordPlayNothing) {
  // The file is real and playable, so silence shows that the name was refused and not that nothing
  // was found.
  tools.Write("x.voc", VocFile({VocBlock(1, Bytes({TimeConstant(8000), 0, 1}))}));
  const std::string outside = "../" + tools.path().filename().string() + "/x";
  for (const std::string& name : {outside, std::string("a/b"), std::string("rpt+")}) {
    EXPECT_EQ(Vplay("vplay " + name + " /q"), 1) << name;
  }
  EXPECT_TRUE(audio.queued.empty());
  EXPECT_TRUE(Said().empty());
}

TEST_F(VoicePlayerTest, AFailingSynthesiserIsToldAndTriedAgainNextTime) {
  WriteScript(tools.path() / "broken", "echo >>" + Tool("said") + "; exit 3");
  synthesiser = tools.path() / "broken";
  EXPECT_EQ(Vplay("vplay rptp /q"), 1);
  EXPECT_EQ(Vplay("vplay rptp /q"), 1);
  // Two runs in the log: a failure is not remembered in place of the sound, though the problem is
  // listed once.
  EXPECT_EQ(Said().size(), 2u);
  ASSERT_EQ(Player().problems().size(), 1u);
  EXPECT_EQ(Player().problems()[0],
            "speaking the prompt rptp: broken ended with status 3 saying \"repeater plus\"");
  // is_empty throws for a missing path, so this also requires that the cache directory was made.
  EXPECT_TRUE(std::filesystem::is_empty(cache.path() / "pelmo")) << "no half file is kept";
}

TEST_F(VoicePlayerTest, TheCommandWaitsForTheSoundAndKeepsTheKeysTypedMeanwhile) {
  int served = 0;
  t.console.DefineKeyEvent(19, kShiftNumLock | kShiftCursorBlock, scan::kPgUp, [&] { ++served; });
  t.console.EnableKeyEvent(19);
  // Both presses fall inside the half second of sound, at 0.2 s and 0.3 s on the test clock.
  t.frontend.PushAt(0.2, CharKey('x'));
  t.frontend.PushAt(0.3, StepKey(scan::kPgUp));
  EXPECT_EQ(Vplay("vplay rptp /q"), 0);
  EXPECT_GE(t.clock.MonotonicSeconds(), 0.5) << "half a second of sound";
  EXPECT_LT(t.clock.MonotonicSeconds(), 0.52);
  EXPECT_EQ(t.console.PollKey(), Key('x'));
  // The step key is neither served nor left behind as an ordinary key.
  EXPECT_EQ(t.console.PollKey(), std::nullopt);
  EXPECT_EQ(served, 0) << "a step key pressed during a prompt is not served";
}

TEST(VoicePlayer, APromptTakesItsTimeWhereNothingIsHeard) {
  TestConsole t;
  SilentAudio audio;
  VoicePlayer player(t.console, audio, {});
  t.console.RegisterBuiltinCommand("vplay", player.Command());
  // 250 samples at 1000 Hz last 0.25 s; 0x80 is the zero level of 8-bit sound.
  t.WriteFile("TEST.WAV", WavFile({.rate_hz = 1000, .bits = 8}, std::string(250, '\x80')));
  EXPECT_EQ(t.console.RunCommand("vplay test /q"), 0);
  EXPECT_NEAR(t.clock.MonotonicSeconds(), 0.25, 0.011);
}

// A sound output whose queue never empties once something is queued.
class StuckAudio : public ClockedAudio {
 public:
  using ClockedAudio::ClockedAudio;
  // An empty queue reports 0, so the output looks idle until the prompt is queued.
  double QueuedSeconds() const override { return queued.empty() ? 0 : 5; }
};

TEST(VoicePlayer, AnOutputThatNeverDrainsIsWaitedForTheSoundAndASecondMore) {
  TestConsole t;
  StuckAudio audio{t.clock};
  VoicePlayer player(t.console, audio, {});
  t.console.RegisterBuiltinCommand("vplay", player.Command());
  t.WriteFile("TEST.WAV", WavFile({.rate_hz = 1000, .bits = 8}, std::string(500, '\x80')));
  EXPECT_EQ(t.console.RunCommand("vplay test /q"), 0);
  // 500 samples at 1000 Hz are 0.5 s, and the extra second makes 1.5 s, far below the 5 s the
  // output goes on claiming.
  EXPECT_NEAR(t.clock.MonotonicSeconds(), 1.5, 0.02);
}

TEST_F(VoicePlayerTest, APlayerInTheStationDirectoryRunsInsteadOfTheBuiltIn) {
  t.WriteFile("vplay", "#!/bin/sh\necho \"$*\" > played\n");
  chmod((t.dir.path() / "vplay").c_str(), 0755);
  // A playable voice file for the same prompt: had the built-in player run, the queue would not be
  // empty.
  t.WriteFile("RPTP.VOC", VocFile({VocBlock(1, Bytes({TimeConstant(8000), 0, 1}))}));
  EXPECT_EQ(Vplay("vplay rptp /q"), 0);
  EXPECT_EQ(t.ReadFile("played"), "rptp /q\n");
  EXPECT_TRUE(audio.queued.empty());
  EXPECT_TRUE(Said().empty());
}

// The real synthesiser, through a wrapper that counts its runs.
TEST_F(VoicePlayerTest, EspeakSaysRepeaterPlusOnceForTwoPlays) {
  const std::optional<std::filesystem::path> espeak = FindOnPath("espeak-ng");
  if (!espeak) GTEST_SKIP() << "espeak-ng is not installed";
  // One newline is logged per run, and exec then hands over to the real program, whose exit status
  // reaches the player unchanged.
  WriteScript(tools.path() / "espeak-ng",
              "echo >>" + Tool("runs") + "; exec " + espeak->string() + " \"$@\"");
  synthesiser = tools.path() / "espeak-ng";
  EXPECT_EQ(Vplay("vplay rptp /q"), 0);
  EXPECT_EQ(Vplay("vplay rptp /q"), 0);
  EXPECT_EQ(tools.Read("runs"), "\n") << "synthesised once";
  ASSERT_EQ(audio.queued.size(), 2u);
  const ClockedAudio::Queued& spoken = audio.queued[0];
  const double spoken_s = static_cast<double>(spoken.samples.size()) / spoken.rate_hz;
  // "repeater plus" at espeak-ng's usual pace: four syllables, under a second and a half.
  EXPECT_GT(spoken_s, 0.5);
  EXPECT_LT(spoken_s, 1.5);
  EXPECT_GT(PeakLevel(spoken.samples), 4000) << "speech, not silence";
  EXPECT_EQ(audio.queued[1].samples, spoken.samples);
  EXPECT_GE(t.clock.MonotonicSeconds(), 2 * spoken_s) << "each play was waited for";
  // The message is evaluated only when the check fails, so the first problem is not read from an
  // empty list.
  EXPECT_TRUE(Player().problems().empty()) << Player().problems()[0];
}

}  // namespace
}  // namespace pelmo
