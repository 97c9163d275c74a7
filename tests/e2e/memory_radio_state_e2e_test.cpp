// The memory files against the stand-alone simulated radio on a pseudo-terminal, whose state
// file shows what the radio holds once it has stopped: a save writes what the radio has, a
// programming leaves in the radio what the file says, and a save killed half-way leaves the
// earlier file as it was.

#include <signal.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/memory_e2e_support.h"
#include "tests/e2e/pane_support.h"

namespace pelmo::e2e {
namespace {

// The radio's channels at the start (the others are empty), as lines of a memory file.
const std::vector<std::string> kRadioChannels = {
    "1,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0",     // 14.250.00 USB
    "2,0,10,193,232,0,0,0,0,1,0,0,0,0,0,0,0",     // 7.050.00 LSB, 2.0 kHz
    "3,0,5,184,216,0,0,0,0,0,0,0,0,0,0,0,0",      // 3.750.00 LSB
    "4,0,15,66,64,0,0,0,3,0,0,0,0,0,0,0,0",       // 10.000.00 AM
    "5,0,21,116,48,0,0,0,2,2,0,0,0,0,0,0,0",      // 14.060.00 CW, 500 Hz
    "8,0,21,124,0,0,0,0,5,128,0,0,0,0,0,0,0",     // 14.080.00 RTTY, upper side
    "9,0,45,42,128,8,0,0,4,0,0,0,0,0,0,1,0",      // 29.600.00 FM, minus shift, SKIP
    "11,0,32,89,64,0,0,0,1,0,0,0,7,0,0,0,200",    // 21.200.00 USB, bytes 12 and 16 not zero
    "12,0,22,227,96,0,0,0,3,4,0,0,0,0,0,0,0",     // 15.000.00 AM, 2.4 kHz
    "13,128,21,131,208,0,0,0,1,0,0,0,0,0,0,0,0",  // byte 1 128: data to the view only
    "99,0,10,213,112,0,0,0,0,0,0,0,0,0,0,0,0",    // 7.100.00 LSB
};

// The simulator's state file with these channel lines.
std::string StateText(const std::vector<std::string>& lines) {
  std::string text = "# written by the test\n";
  for (const std::string& line : lines) text += "memory " + line + "\n";
  return text;
}

// The channel lines of a simulator state file, in its order.
std::vector<std::string> StateChannelLines(const std::string& state) {
  std::vector<std::string> lines;
  std::istringstream in(state);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("memory ", 0) == 0) lines.push_back(line.substr(7));
  }
  return lines;
}

// What the radio keeps of a channel written from its main VFO: whether it holds anything, and
// then the frequency, the clarifier and repeater switches, the offset, the mode, the filter and
// whether the memory scan passes it. The bytes the radio does not interpret are not among them.
struct StoredChannel {
  int channel = 0;
  bool empty = true;
  std::vector<int> bytes_2_to_9;
  bool skip = false;
  friend bool operator==(const StoredChannel&, const StoredChannel&) = default;
};

void PrintTo(const StoredChannel& c, std::ostream* out) {
  *out << "channel " << c.channel;
  if (c.empty) {
    *out << " empty";
    return;
  }
  *out << " bytes 2-9";
  for (const int byte : c.bytes_2_to_9) *out << " " << byte;
  *out << (c.skip ? " SKIP" : " SCAN");
}

constexpr int kSkipMarks[] = {1, 3, 5, 9, 17, 33, 65, 129};

// `empty_above` is 127 for a record in a file to be programmed, 128 for the radio's own.
StoredChannel Stored(const std::string& line, int empty_above) {
  const std::vector<int> n = LineNumbers(line).value_or(std::vector<int>(17, 0));
  StoredChannel c;
  c.channel = n.at(0);
  c.empty = n.at(1) > empty_above;
  if (c.empty) return c;
  c.bytes_2_to_9.assign(n.begin() + 2, n.begin() + 10);
  c.skip = std::set<int>(std::begin(kSkipMarks), std::end(kSkipMarks)).contains(n.at(15));
  return c;
}

class MemoriesOnTheStandAloneRadio : public TerminalTest {
 protected:
  void StartRadio(const std::string& state) {
    lines_.Write("radio.state", state);
    sim_ = std::make_unique<SimProcess>(
        RadioPath(), std::vector<std::string>{"--state", (lines_.path() / "radio.state").string(),
                                              "--frame-log", FrameLog()});
    ASSERT_TRUE(sim_->Ready(10)) << "ft1000d-sim did not start: " << SimBinary();
  }
  // The state the radio saves when it stops.
  std::string StopRadio() {
    sim_.reset();
    return lines_.Read("radio.state").value_or("");
  }

  // pelmo in the pane on the radio's line, up to its main screen. The pane's shell notes the
  // terminal's modes before pelmo and puts them back after it, as a user's shell script would
  // after a program that could not do it itself (kill -9), then keeps the pane with a prompt.
  void StartPelmo() {
    const std::string pelmo = ShellQuote(PelmoBinary().string()) + " --dir " +
                              ShellQuote(run_.station.path().string()) + " --com1 " +
                              ShellQuote(RadioPath());
    run_.tmux = std::make_unique<TmuxSession>(
        "cd " + ShellQuote(run_.work.path().string()) + " && stty -g >modes && stty -a >before; " +
        pelmo + "; echo $? >exit; stty \"$(cat modes)\"; printf '\\033[?1049l\\033[?25h';" +
        " stty -a >after; PS1='$ ' exec sh -i");
    ReachTheMainScreenUnderTheShell(run_, user_, pelmo_pid_);
  }

  void QuitFromTheMemoryMenu() {
    ASSERT_TRUE(user_.QuitFromTheMemoryMenu());
    ASSERT_EQ(run_.ExitCode(kMemoryScreenTimeoutS), 0);
  }

  // The channel records the radio has been asked for (nn 00 00 04 10).
  size_t ChannelRequests() const {
    size_t n = 0;
    for (const std::string& frame : FrameLogFrames(FrameLog())) {
      if (frame.ends_with("04 10")) ++n;
    }
    return n;
  }

  std::string RadioPath() const { return (lines_.path() / "ft1000d").string(); }
  std::string FrameLog() const { return (lines_.path() / "frames.log").string(); }

  TempDir lines_;
  std::unique_ptr<SimProcess> sim_;
  PelmoRun run_{ConfigLine("1")};
  MemoryUser user_{run_.tmux};
  int pelmo_pid_ = -1;
};

TEST_F(MemoriesOnTheStandAloneRadio, TheFileHoldsWhatTheRadioHasAndTheRadioWhatTheFileSays) {
  // As the error handler leaves it after the first listing that found no memory file.
  run_.station.Write("DUMMY.MEM", "");
  const std::vector<std::string> radio_lines = ChannelLines(kRadioChannels);
  ASSERT_NO_FATAL_FAILURE(StartRadio(StateText(radio_lines)));
  ASSERT_NO_FATAL_FAILURE(StartPelmo());
  ASSERT_TRUE(user_.OpenMemoryMenu());

  ASSERT_TRUE(user_.ChooseFile("s", "radio"));
  EXPECT_TRUE(user_.UntilShown(kTransferDone)) << "no DONE after the save";
  ASSERT_TRUE(user_.UntilMenu());
  const std::optional<std::string> saved = run_.station.Read("RADIO.MEM");
  ASSERT_TRUE(saved) << "no RADIO.MEM";
  // Every byte of every record as the radio gave it, those it does not interpret included.
  EXPECT_EQ(CrLfLines(*saved), radio_lines);

  // The file edited by hand: channel 2 emptied, 3 and 6 with clarifier offsets (the offset's
  // direction follows each record's own sign), 3 marked SKIP with a mark other than the radio's
  // own, 10 a repeater with its shift.
  std::vector<std::string> edited = CrLfLines(*saved).value_or(radio_lines);
  ASSERT_EQ(edited.size(), 99u);
  edited[1] = EmptyChannelLine(2);
  edited[2] = "3,0,27,158,80,2,0,250,1,1,0,0,0,0,0,3,0";     // 18.100.00 USB, RX clar +2.5
  edited[5] = "6,0,37,254,144,1,255,136,1,0,0,0,0,0,0,0,0";  // 24.900.00 USB, TX clar -1.2
  edited[9] = "10,0,45,50,80,8,0,0,4,0,0,0,0,0,0,0,0";       // 29.620.00 FM, minus shift
  run_.station.Write("EDITED.MEM", CrLfText(edited));
  ASSERT_TRUE(user_.ChooseFile("p", "edited"));
  EXPECT_TRUE(user_.UntilShown(kTransferDone)) << "no DONE after the programming";
  ASSERT_TRUE(user_.UntilMenu());

  // The view shows what the radio now holds.
  ASSERT_TRUE(user_.ViewChannel("03"));
  ASSERT_TRUE(user_.UntilShown(ViewHeader(3, false)));
  EXPECT_EQ(user_.Text(15, 15, 9), "18.100.00");
  EXPECT_EQ(user_.Text(15, 33, 13), "USB   2.0 Khz");
  EXPECT_EQ(user_.Text(17, 3, 10), " *   *  Rx");
  EXPECT_EQ(user_.Text(17, 25, 5), " 2.5 ");
  EXPECT_EQ(user_.Text(17, 40, 4), "SKIP");
  ASSERT_TRUE(user_.Keys({"+", "+"}, ViewHeader(5, false)));
  // The CW record keeps its own mode and filter, whatever channel 4 before it left in the VFO.
  EXPECT_TRUE(user_.Until([](const auto& s) {
    return TextAt(s, 15, 15, 9) == "14.060.00" && TextAt(s, 15, 33, 13) == "CW    500 Hz ";
  })) << "row 15: "
      << user_.Text(15, 1, 80);
  ASSERT_TRUE(user_.Keys({"+"}, ViewHeader(6, false)));
  EXPECT_EQ(user_.Text(15, 15, 9), "24.900.00");
  EXPECT_EQ(user_.Text(17, 3, 10), " *   Tx * ");
  EXPECT_EQ(user_.Text(17, 25, 5), "-1.2 ");
  EXPECT_EQ(user_.Text(17, 40, 4), "SCAN");
  ASSERT_TRUE(user_.Keys({"Escape"}, kMemoryMenuSave));
  ASSERT_TRUE(user_.ViewChannel("13"));
  EXPECT_TRUE(user_.UntilShown(ViewHeader(13, true))) << "byte 1 of 128 did not clear channel 13";
  ASSERT_TRUE(user_.Keys({"Escape"}, kMemoryMenuSave));
  ASSERT_NO_FATAL_FAILURE(QuitFromTheMemoryMenu());

  const std::vector<std::string> radio_after = StateChannelLines(StopRadio());
  ASSERT_EQ(radio_after.size(), 99u);
  for (size_t i = 0; i < edited.size(); ++i) {
    const StoredChannel expected = Stored(edited[i], 127);
    EXPECT_EQ(Stored(radio_after[i], 128), expected) << "file: " << edited[i];
  }
}

// A channel as the radio writes it from its main VFO: 14.000.00 MHz plus the channel in kHz,
// the switches of byte 5, the offset (10 Hz steps), the mode and filter bytes and the skip mark.
std::string RadioChannelLine(int channel, int mode, int filter, int switches = 0, int offset = 0,
                             int skip = 0) {
  const int freq = 1'400'000 + 100 * channel;
  const int c = offset < 0 ? 65536 + offset : offset;
  const int bytes[] = {0,          freq >> 16, (freq >> 8) & 255,
                       freq & 255, switches,   c >> 8,
                       c & 255,    mode,       filter,
                       0,          0,          0,
                       0,          0,          skip,
                       0};
  std::string line = std::to_string(channel);
  for (const int byte : bytes) line += "," + std::to_string(byte);
  return line;
}

// Every mode with every filter the radio gives it, in an order where each channel follows one
// of another mode or filter, and the clarifier, repeater and skip settings among them.
std::vector<std::string> EveryKindOfChannel() {
  struct Kind {
    int mode;
    int filter;
    int switches = 0;
    int offset = 0;
    int skip = 0;
  };
  const Kind kinds[] = {
      {3, 0},
      {2, 2},
      {2, 0},
      {2, 3},
      {3, 4},
      {2, 1},
      {0, 0},
      {0, 1},
      {0, 2},
      {0, 3},
      {1, 3},
      {1, 2},
      {1, 1},
      {1, 0},
      {5, 0},
      {5, 131},
      {5, 1},
      {5, 130},
      {5, 2},
      {5, 129},
      {5, 3},
      {5, 128},
      {6, 0},
      {6, 128},
      {6, 1},
      {6, 2},
      {6, 3},
      {4, 0, 4},
      {4, 0, 8, 0, 1},
      {2, 2, 2, 250},
      {5, 128, 1, -120},
      {6, 3, 3, 999, 1},
      {1, 1, 0, 0, 1},
      {3, 0, 2, -999},
  };
  std::vector<std::string> lines;
  int channel = 1;
  for (const Kind& k : kinds) {
    lines.push_back(RadioChannelLine(channel++, k.mode, k.filter, k.switches, k.offset, k.skip));
  }
  // The last channel with data, so that the programming ends with its DONE.
  lines.push_back(RadioChannelLine(99, 2, 3));
  return ChannelLines(lines);
}

TEST_F(MemoriesOnTheStandAloneRadio, ASaveProgrammedBackAndSavedAgainIsTheSameFile) {
  run_.station.Write("DUMMY.MEM", "");
  const std::vector<std::string> radio_lines = EveryKindOfChannel();
  ASSERT_NO_FATAL_FAILURE(StartRadio(StateText(radio_lines)));
  ASSERT_NO_FATAL_FAILURE(StartPelmo());
  ASSERT_TRUE(user_.OpenMemoryMenu());

  ASSERT_TRUE(user_.ChooseFile("s", "backup"));
  EXPECT_TRUE(user_.UntilShown(kTransferDone)) << "no DONE after the save";
  ASSERT_TRUE(user_.UntilMenu());
  const std::optional<std::string> backup = run_.station.Read("BACKUP.MEM");
  ASSERT_TRUE(backup) << "no BACKUP.MEM";
  EXPECT_EQ(CrLfLines(*backup), radio_lines);

  ASSERT_TRUE(user_.ChooseFile("p", "backup"));
  EXPECT_TRUE(user_.UntilShown(kTransferDone)) << "no DONE after the programming";
  ASSERT_TRUE(user_.UntilMenu());

  ASSERT_TRUE(user_.ChooseFile("s", "again"));
  EXPECT_TRUE(user_.UntilShown(kTransferDone)) << "no DONE after the second save";
  ASSERT_TRUE(user_.UntilMenu());
  const std::optional<std::string> again = run_.station.Read("AGAIN.MEM");
  ASSERT_TRUE(again) << "no AGAIN.MEM";
  // Line by line first, for a readable failure; then every byte.
  const std::vector<std::string> backup_lines = CrLfLines(*backup).value_or(radio_lines);
  const std::vector<std::string> again_lines = CrLfLines(*again).value_or(radio_lines);
  ASSERT_EQ(again_lines.size(), backup_lines.size());
  for (size_t i = 0; i < backup_lines.size(); ++i) {
    EXPECT_EQ(again_lines[i], backup_lines[i]) << "channel " << i + 1;
  }
  EXPECT_EQ(*again, *backup);
  ASSERT_NO_FATAL_FAILURE(QuitFromTheMemoryMenu());
}

TEST_F(MemoriesOnTheStandAloneRadio, ASaveKilledHalfWayLeavesTheEarlierFileAsItWas) {
  const std::string earlier = CrLfText(ChannelLines(
      {"1,0,15,66,64,0,0,0,3,0,0,0,0,0,0,0,0", "50,0,45,50,80,0,0,0,4,0,0,0,0,0,0,0,0"}));
  run_.station.Write("KEEP.MEM", earlier);
  ASSERT_NO_FATAL_FAILURE(StartRadio(StateText(ChannelLines(kRadioChannels))));
  ASSERT_NO_FATAL_FAILURE(StartPelmo());
  ASSERT_TRUE(user_.OpenMemoryMenu());
  ASSERT_TRUE(user_.ChooseFile("s", "keep"));
  ASSERT_TRUE(user_.UntilShown(kTransferWait));
  // A third of the way through the 99 channels.
  ASSERT_TRUE(WaitUntil([&] { return ChannelRequests() >= 33; }, kMemoryScreenTimeoutS))
      << ChannelRequests() << " channels read";
  ASSERT_EQ(kill(pelmo_pid_, SIGKILL), 0);
  EXPECT_LT(ChannelRequests(), 99u) << "the save was over before the kill";
  ASSERT_EQ(run_.ExitCode(15), 128 + SIGKILL);

  EXPECT_EQ(run_.station.Read("KEEP.MEM"), earlier);
  // Killed, the program could not remove the temporary file it was filling, so KEEP.MEM$PID-N
  // may be left beside the earlier file: "*.MEM" does not list it. Nothing else is new.
  for (const auto& entry : std::filesystem::directory_iterator(run_.station.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "VOLK.CFG" || name == "KEEP.MEM" || name.starts_with("KEEP.MEM$")) << name;
  }

  // The terminal is the shell's again, in the modes it had before.
  ASSERT_TRUE(run_.tmux->WaitForText("$ ", 10)) << "no shell prompt";
  EXPECT_EQ(run_.work.Read("after"), run_.work.Read("before")) << "the terminal's modes differ";
  const std::optional<PaneModes> modes = PaneModesOf(*run_.tmux);
  ASSERT_TRUE(modes);
  EXPECT_FALSE(modes->alternate_screen);
  EXPECT_TRUE(modes->cursor_shown);
  run_.tmux->SendText("echo ok-$((40+2))");
  run_.tmux->SendKeys({"Enter"});
  EXPECT_TRUE(run_.tmux->WaitForText("ok-42", 10));
}

}  // namespace
}  // namespace pelmo::e2e
