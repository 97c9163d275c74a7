// The clock set with --time, seen from outside: the Time: field counts on from the given time,
// and on the given hour the chime runs the voice player in voice mode and nothing in beep mode.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

std::string TimeField(const std::vector<std::string>& s) { return TextAt(s, 1, 65, 8); }
std::string SoundLetter(const std::vector<std::string>& s) { return TextAt(s, 1, 55, 1); }

// "12:59:57" and the like: the field as "HH:MM:SS" text compares in time order.
bool ShowsATime(const std::vector<std::string>& s) {
  const std::string t = TimeField(s);
  return t.size() == 8 && t[2] == ':' && t[5] == ':' && t >= "00:00:00" && t <= "23:59:59";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// pelmo on the simulated radio with its clock set to 12:59:50 (ten seconds of margin for a slow
// start), on a station whose configuration allows voice and whose directory holds a voice player
// that only notes each command line's arguments, a line a run.
class ChimeOnTheSetHour : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    run_.station.Write("vplay",
                       "#!/bin/sh\necho \"$*\" >>" + ShellQuote(CallsFile().string()) + "\n");
    std::filesystem::permissions(run_.station.path() / "vplay", std::filesystem::perms::owner_all);
    run_.Start({"--sim", "--time", "12:59:50"});
    ASSERT_TRUE(run_.WaitForTitle());
  }

  std::filesystem::path CallsFile() const { return calls_dir_.path() / "vplay-calls"; }
  std::optional<std::string> Calls() const { return calls_dir_.Read("vplay-calls"); }

  // Past the title screen (with `keys` typed ahead, so that they reach the main loop's first
  // passes) to the main screen, whose time field must start from the set time, not from the
  // host's.
  void EnterMainScreen(const std::vector<std::string>& keys) {
    run_.tmux->SendKeys(keys);
    ASSERT_TRUE(run_.tmux->WaitFor(ShowsATime, 15))
        << "row 1: " << TextAt(run_.tmux->Screen(), 1, 1, 80);
    const std::string first = TimeField(run_.tmux->Screen());
    EXPECT_GE(first, "12:59:50");
    EXPECT_LT(first, "13:00:00") << "the start took more than ten seconds";
  }

  PelmoRun run_{ConfigLine("1", "3", "Y", "N")};
  TempDir calls_dir_;
};

TEST_F(ChimeOnTheSetHour, VoiceModeSpeaksOneOClock) {
  // From Beep, the start value, one "!" gives Voice where the configuration allows it.
  EnterMainScreen({"Enter", "!"});
  ASSERT_TRUE(run_.tmux->WaitFor([](const auto& s) { return SoundLetter(s) == "V"; }, 10));
  // Read the player's notes before the screen: a time on the screen a second short of the hour
  // then proves the notes were taken before it too (the field is written at the start of a
  // pass, the chime comes at its end).
  const std::optional<std::string> before = Calls();
  const std::string time_then = TimeField(run_.tmux->Screen());
  ASSERT_LT(time_then, "12:59:59") << "voice mode came on too close to the hour";
  EXPECT_EQ(before, "voice /q\n");

  ASSERT_TRUE(run_.tmux->WaitFor(
      [&](const auto&) {
        const std::optional<std::string> calls = Calls();
        return calls && calls->find("oclock") != std::string::npos;
      },
      30))
      << "no chime; the player noted: " << Calls().value_or("nothing") << "; time "
      << TimeField(run_.tmux->Screen());

  // Once the hour's second is over no pass chimes again; every pass inside it chimes once.
  ASSERT_TRUE(run_.tmux->WaitFor([](const auto& s) { return TimeField(s) >= "13:00:01"; }, 10));
  const std::vector<std::string> calls = Lines(Calls().value_or(""));
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "voice /q");
  EXPECT_EQ(calls.size() % 2, 1u) << Calls().value_or("");
  for (size_t i = 1; i + 1 < calls.size(); i += 2) {
    EXPECT_EQ(calls[i], "1 /q") << i;
    EXPECT_EQ(calls[i + 1], "oclock /q") << i;
  }
}

TEST_F(ChimeOnTheSetHour, BeepModeRunsNothingOnTheHour) {
  EnterMainScreen({"Enter"});
  ASSERT_TRUE(run_.tmux->WaitFor([](const auto& s) { return TimeField(s) >= "13:00:01"; }, 30))
      << "time " << TimeField(run_.tmux->Screen());
  // The chime of the hour's passes would have run its player before this screen was drawn.
  EXPECT_EQ(SoundLetter(run_.tmux->Screen()), "B");
  EXPECT_EQ(Calls(), std::nullopt);
  EXPECT_TRUE(run_.Running());
}

// A time or date the clock cannot be set to stops pelmo before it starts, on one line naming the
// option and the value.
TEST(ClockOptions, BadValuesAreRefusedWithExitCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string ini;
    std::string error;
  };
  const Case cases[] = {
      {{"--time", "24:00:00"}, "", "pelmo: --time: '24:00:00': the hour must be from 00 to 23\n"},
      {{"--date", "02-29-1995"},
       "",
       "pelmo: --date: '02-29-1995': the day must be from 01 to 28 in 02-1995\n"},
      {{"--time", "12:00:00\x1b[2J"},
       "",
       "pelmo: --time: '12:00:00^[[2J': the form is HH:MM:SS, 24-hour\n"},
      {{},
       "sim = yes\ndate = 12-31-2100\n",
       "pelmo: pelmo.ini line 2: date: '12-31-2100': the year must be from 1980 to 2099\n"},
  };
  for (const Case& c : cases) {
    TempDir station;
    station.Write("VOLK.CFG", ConfigLine("1"));
    if (!c.ini.empty()) station.Write("pelmo.ini", c.ini);
    std::vector<std::string> args = {PelmoBinary().string(), "--dir", station.path().string(),
                                     "--ui", "headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const BinaryRun run = RunBinary(args, "", 10);
    EXPECT_EQ(run.exit_code, 2) << c.error;
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace pelmo::e2e
