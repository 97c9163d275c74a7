// Long file: the table of loops and faults with the user's way into each loop, and the checks of
// how each case must end, are one matrix and read best together.
//
// The fault matrix: pelmo on the stand-alone simulated radio, on a real pseudo-terminal, in a
// tmux pane, with a fault landing while each polling loop runs (doc/fault-matrix.md lists the
// cases). Every case ends as the error handler says within 2 s of the fault: the link error
// screen and the program's end, or, for noise of the right length, the program going on. The
// transmitter, keyed before the fault, is unkeyed; the terminal's modes are those it had before
// pelmo; no file of the station is lost or half-written. A browser page that watches the screen
// is told the station stopped, and shows the link error screen where the terminal does.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/browser_support.h"
#include "tests/e2e/memory_e2e_support.h"
#include "tests/e2e/pane_support.h"

namespace pelmo::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFaultEndS = 2.0;
constexpr double kScreenTimeoutS = 30;
constexpr const char* kKeyed = "00 00 00 01 0F";
constexpr const char* kUnkeyed = "00 00 00 00 0F";

enum class Fault { kSilent, kLate, kShort, kGarbage, kKilled, kHangUp };

struct FaultRow {
  Fault fault;
  const char* name;
  const char* sim_kind;  // --fault KIND, or nullptr for the killed simulator
  const char* log_mark;  // what the frame log notes at a reply the fault hits
};

constexpr FaultRow kFaults[] = {
    {Fault::kSilent, "Silent", "silent", "(silent)"},
    {Fault::kLate, "Late", "late", "(late)"},  // 0.7 s late: after the deadline, within the drain
    {Fault::kShort, "Short", "short", "(short reply)"},
    {Fault::kGarbage, "Garbage", "garbage", "(garbage)"},
    {Fault::kKilled, "KilledRadio", nullptr, nullptr},
    {Fault::kHangUp, "ClosedPort", "hang-up", "fault starts"},
};

// The way into a loop: keys, each followed by the text it leads to ("" for none), then the sign
// that the loop runs: a text on the screen, or frames of an opcode in the frame log.
using Step = KeyStep;

enum class Loop {
  kMainLoop,
  kClarifierMenu,
  kModeSelect,
  kBandpass,
  kVfoFunctions,
  kFrequencyEntry,
  kScanMenu,
  kRunningScan,
  kMemoryMenu,
  kMemoryScan,
  kCallBook,
  kMemorySave,
  kProgramming,
  kScanWaitScreen,
  kMemoryMenuBySharing,
  kCallBookBySharing,
  kClarifierMenuBySharing,
  kMemoryMenuByFlrig,
};

// Where the transmitter is keyed: on the main screen before the loop, inside the loop by its own
// keys, or inside the loop by a sharing program (`T 1` on pelmo's share port, or
// `rig.set_ptt 1` on its flrig port) for a loop that cannot key it itself.
enum class KeyedBy { kMainScreen, kTheLoop, kSharingProgram, kFlrigProgram };

struct LoopRow {
  Loop loop;
  const char* name;
  std::vector<Step> steps;
  // The loop runs once the frame log holds this many frames ending so (after the keys).
  std::string frames_ending;
  int frames_needed = 0;
  // The fault starts at the first frame of this opcode (--fault-on-opcode), not on a signal.
  std::string opcode_trigger;
  // A file function of the memory menu and the name typed for it, after the keys.
  std::pair<std::string, std::string> file_function{};
  KeyedBy keyed_by = KeyedBy::kMainScreen;
  // With KeyedBy::kTheLoop: the loop's keys that key the transmitter, once the loop runs.
  std::vector<Step> keying_steps{};
};

const std::vector<Step>& kIntoScan = IntoARunningScan();

// flrig's XML-RPC call that keys the transmitter, as one HTTP request on a connection kept open.
std::string FlrigPttOnRequest() {
  const std::string body =
      "<?xml version=\"1.0\"?><methodCall><methodName>rig.set_ptt</methodName><params><param>"
      "<value><int>1</int></value></param></params></methodCall>";
  return "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::vector<LoopRow>& Loops() {
  static const std::vector<LoopRow> rows = {
      {Loop::kMainLoop, "MainLoop", {}, "", 0, ""},
      {Loop::kClarifierMenu, "ClarifierMenu", {{"c", "      CLARIFIER"}}, "", 0, ""},
      {Loop::kModeSelect,
       "ModeSelect",
       {{"o", "Select Mode on Main or Sub VFO ( M or S )"}},
       "",
       0,
       ""},
      {Loop::kBandpass, "Bandpass", {{"b", "      BANDWIDTH       "}}, "", 0, ""},
      {Loop::kVfoFunctions, "VfoFunctions", {{"v", "     VFO FUNTIONS     "}}, "", 0, ""},
      {Loop::kFrequencyEntry,
       "FrequencyEntry",
       {{"f", " Set Freq on Main or Sub VFO ( M or S )"}},
       "",
       0,
       ""},
      {Loop::kScanMenu, "ScanMenu", {{"*", " S  - Scan Now"}}, "", 0, ""},
      // The scan sets the frequency at each step.
      {Loop::kRunningScan, "RunningScan", kIntoScan, "0A", 1, ""},
      {Loop::kMemoryMenu, "MemoryMenu", {{"m", kMemoryMenuSave.text}}, "", 0, ""},
      {Loop::kMemoryScan,
       "MemoryScan",
       {{"m", kMemoryMenuSave.text}, {"*", "> Scanning Radio Memory"}},
       "",
       0,
       ""},
      {Loop::kCallBook,
       "CallBook",
       {{"=", "Call Look-Up & Log Database:  Call Sign > "}},
       "",
       0,
       ""},
      {Loop::kMemorySave,
       "MemorySave",
       {{"m", kMemoryMenuSave.text}},
       "04 10",
       1,
       "0x10:0x04",
       {"s", "fm"}},
      {Loop::kProgramming, "Programming", {{"m", kMemoryMenuSave.text}}, "81", 10, "", {"p", "pr"}},
      // Keyed inside the loop: Space opens the scan's wait screen, Enter keys the radio there.
      {Loop::kScanWaitScreen,
       "ScanWaitScreen",
       kIntoScan,
       "0A",
       3,
       "",
       {},
       KeyedBy::kTheLoop,
       {{"Space", kScanWaitLine}, {"Enter", ""}}},
      {Loop::kMemoryMenuBySharing,
       "MemoryMenuBySharing",
       {{"m", kMemoryMenuSave.text}},
       "",
       0,
       "",
       {},
       KeyedBy::kSharingProgram},
      {Loop::kCallBookBySharing,
       "CallBookBySharing",
       {{"=", "Call Look-Up & Log Database:  Call Sign > "}},
       "",
       0,
       "",
       {},
       KeyedBy::kSharingProgram},
      {Loop::kClarifierMenuBySharing,
       "ClarifierMenuBySharing",
       {{"c", "      CLARIFIER"}},
       "",
       0,
       "",
       {},
       KeyedBy::kSharingProgram},
      {Loop::kMemoryMenuByFlrig,
       "MemoryMenuByFlrig",
       {{"m", kMemoryMenuSave.text}},
       "",
       0,
       "",
       {},
       KeyedBy::kFlrigProgram},
  };
  return rows;
}

struct MatrixCase {
  const LoopRow* loop;
  const FaultRow* fault;
};

void PrintTo(const MatrixCase& c, std::ostream* out) {
  *out << c.loop->name << " x " << c.fault->name;
}

std::string CaseName(const testing::TestParamInfo<MatrixCase>& info) {
  return std::string(info.param.loop->name) + "_" + info.param.fault->name;
}

std::vector<MatrixCase> AllCases() {
  std::vector<MatrixCase> cases;
  for (const LoopRow& loop : Loops()) {
    for (const FaultRow& fault : kFaults) cases.push_back({&loop, &fault});
  }
  return cases;
}

// Channels the radio holds at the start, so the memory scan has somewhere to stop.
const std::vector<std::string> kRadioChannels = {
    "1,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0",  // 14.250.00 USB
    "2,0,10,193,232,0,0,0,0,1,0,0,0,0,0,0,0",  // 7.050.00 LSB
    "5,0,21,116,48,0,0,0,2,2,0,0,0,0,0,0,0",   // 14.060.00 CW
};

std::string PrefixFileFromTheBuild() {
  std::ifstream in(BuildDir() / "calldb" / "calpre.pdb", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::map<std::string, std::string> FilesOf(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

std::vector<std::string> LogLines(const fs::path& log) {
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t FramesEnding(const fs::path& log, const std::string& end) {
  size_t n = 0;
  for (const std::string& frame : FrameLogFrames(log)) {
    if (frame.ends_with(end)) ++n;
  }
  return n;
}

class FaultMatrix : public TerminalTest, public testing::WithParamInterface<MatrixCase> {
 protected:
  const LoopRow& loop() const { return *GetParam().loop; }
  const FaultRow& fault() const { return *GetParam().fault; }

  void StartRadio() {
    std::string state = "# written by the test\n";
    for (const std::string& line : ChannelLines(kRadioChannels)) state += "memory " + line + "\n";
    lines_.Write("radio.state", state);
    std::vector<std::string> options = {"--state", (lines_.path() / "radio.state").string(),
                                        "--frame-log", FrameLog().string()};
    if (fault().sim_kind) {
      options.insert(options.end(), {"--fault", fault().sim_kind});
      if (fault().fault == Fault::kLate) options.insert(options.end(), {"--late-ms", "700"});
      if (loop().opcode_trigger.empty()) {
        // Started by SIGUSR1 once the loop runs; the hour is never reached.
        options.insert(options.end(), {"--fault-after-s", "3600"});
      } else {
        options.insert(options.end(), {"--fault-on-opcode", loop().opcode_trigger});
      }
    }
    // Taken before the simulator starts its clock, so that times from its log are not early.
    sim_started_ = Clock::now();
    sim_ = std::make_unique<SimProcess>(RadioPath(), options);
    ASSERT_TRUE(sim_->Ready(10)) << "ft1000d-sim did not start: " << SimBinary();
  }

  void PrepareStation() {
    run_.station.Write("DUMMY.SCF", "");
    // An earlier save that a failed one must leave as it was, and a file to program from.
    run_.station.Write("FM.MEM", CrLfText(ChannelLines({"1,0,15,66,64,0,0,0,3,0,0,0,0,0,0,0,0"})));
    run_.station.Write("PR.MEM", CrLfText(ChannelLines(kRadioChannels)));
    run_.station.Write("calpre.pdb", PrefixFileFromTheBuild());
  }

  // pelmo in the pane. The pane's shell notes the terminal's modes before and after pelmo and
  // puts nothing back itself, so the two notes tell whether pelmo restored them.
  void StartPelmo() {
    std::string pelmo = ShellQuote(PelmoBinary().string()) + " --dir " +
                        ShellQuote(run_.station.path().string()) + " --com1 " +
                        ShellQuote(RadioPath());
    if (loop().keyed_by == KeyedBy::kSharingProgram) {
      share_port_ = FreeLocalPort();
      pelmo += " --share " + std::to_string(share_port_);
    }
    if (loop().keyed_by == KeyedBy::kFlrigProgram) {
      share_port_ = FreeLocalPort();
      pelmo += " --share-flrig " + std::to_string(share_port_);
    }
    // A browser page watches every case: the screen goes to it as well.
    web_port_ = FreeLocalPort();
    pelmo += " --web " + std::to_string(web_port_);
    run_.tmux = std::make_unique<TmuxSession>(
        "cd " + ShellQuote(run_.work.path().string()) + " && stty -g >before; " + pelmo +
        " 2>err; echo $? >exit; stty -g >after; exec sleep 600");
    ReachTheMainScreenUnderTheShell(run_, user_, pelmo_pid_);
    ASSERT_NO_FATAL_FAILURE(OpenThePage());
  }

  // Standard error is no terminal here: the page's address with its token is in the station's
  // pelmo-web.url.
  void OpenThePage() {
    std::string token;
    ASSERT_TRUE(WaitUntil(
        [&] {
          token = TokenIn(run_.station.Read("pelmo-web.url").value_or(""), web_port_).value_or("");
          return !token.empty();
        },
        kScreenTimeoutS))
        << "no address for the page: " << run_.work.Read("err").value_or("");
    page_ = std::make_unique<PageWatcher>(web_port_, token);
    ASSERT_TRUE(page_->WaitForPicture(kScreenTimeoutS)) << page_->error();
  }

  // The page was told that the station stopped, and shows what the terminal showed at the end.
  void ExpectThePageStopped(bool with_error_screen) {
    EXPECT_TRUE(page_->WaitForStopped(5)) << "the page was not told the station stopped";
    EXPECT_EQ(page_->error(), "");
    const std::string text = page_->Text();
    EXPECT_EQ(text.find(kLinkErrorScreen[0].text) != std::string::npos, with_error_screen)
        << "the page shows:\n"
        << text;
  }

  // The transmitter keyed where the row says; the radio must have heard it before the fault.
  // On the main screen CR keys it, before the loop.
  void KeyTheTransmitter() {
    switch (loop().keyed_by) {
      case KeyedBy::kMainScreen:
        run_.tmux->SendKeys({"Enter"});
        break;
      case KeyedBy::kTheLoop:
        for (const Step& step : loop().keying_steps) {
          run_.tmux->SendKeys({step.key});
          if (!step.then_shown.empty()) {
            ASSERT_TRUE(run_.tmux->WaitForText(step.then_shown, kScreenTimeoutS))
                << "after " << step.key << " no " << step.then_shown << "\n"
                << ScreenText();
          }
        }
        break;
      case KeyedBy::kSharingProgram:
        // The program stays connected: one that leaves takes its carrier with it.
        sharer_ = std::make_unique<ShareClient>(share_port_);
        ASSERT_EQ(sharer_->Ask("T 1"), "RPRT 0") << "the sharing program was refused";
        break;
      case KeyedBy::kFlrigProgram: {
        // It keeps its connection open after the answer, as flrig's clients do.
        sharer_ = std::make_unique<ShareClient>(share_port_);
        const std::string answer = sharer_->AskUntil(FlrigPttOnRequest(), "</methodResponse>");
        ASSERT_NE(answer.find("</methodResponse>"), std::string::npos) << answer;
        ASSERT_EQ(answer.find("<fault>"), std::string::npos) << answer;
        break;
      }
    }
    ASSERT_TRUE(WaitUntil([&] { return FramesEnding(FrameLog(), "01 0F") > 0; }, kScreenTimeoutS))
        << "the transmitter was not keyed";
  }

  void EnterTheLoop() {
    for (const Step& step : loop().steps) {
      run_.tmux->SendKeys({step.key});
      if (!step.then_shown.empty()) {
        ASSERT_TRUE(run_.tmux->WaitForText(step.then_shown, kScreenTimeoutS))
            << "after " << step.key << " no " << step.then_shown << "\n"
            << ScreenText();
      }
    }
    if (!loop().file_function.first.empty()) {
      ASSERT_TRUE(user_.ChooseFile(loop().file_function.first, loop().file_function.second))
          << ScreenText();
    }
    // A fault on an opcode starts by itself at the loop's first frame.
    if (loop().frames_needed > 0 && loop().opcode_trigger.empty()) {
      ASSERT_TRUE(WaitUntil(
          [&] {
            return FramesEnding(FrameLog(), loop().frames_ending) >=
                   static_cast<size_t>(loop().frames_needed);
          },
          kScreenTimeoutS))
          << "the loop sent no " << loop().frames_ending << " frames\n"
          << ScreenText();
    }
  }

  // Starts the fault and returns when it has landed: for a fault of the replies, when the frame
  // log shows the first reply it hit.
  Clock::time_point StartTheFault() {
    if (fault().fault == Fault::kKilled) {
      if (!loop().opcode_trigger.empty()) WaitForFrames();
      sim_->Signal(SIGKILL);
      return Clock::now();
    }
    if (loop().opcode_trigger.empty()) sim_->Signal(SIGUSR1);
    const std::optional<Clock::time_point> landed = WaitUntilLanded();
    EXPECT_TRUE(landed) << "the fault did not land\n" << ScreenText();
    return landed.value_or(Clock::now());
  }

  void WaitForFrames() {
    EXPECT_TRUE(WaitUntil([&] { return FramesEnding(FrameLog(), loop().frames_ending) > 0; },
                          kScreenTimeoutS));
  }

  // When the fault landed: when the frame log noted it, or, for a reply, when its request had
  // reached the radio by the line's clock, whichever is later. The log's times count from the
  // simulator's start, so a request queued behind others (a programming run writes faster than
  // the line carries) lands when the line has brought it.
  std::optional<Clock::time_point> WaitUntilLanded() {
    const auto deadline = Clock::now() + std::chrono::duration<double>(kScreenTimeoutS);
    while (Clock::now() < deadline) {
      for (const std::string& line : LogLines(FrameLog())) {
        if (line.find(fault().log_mark) == std::string::npos) continue;
        const Clock::time_point seen = Clock::now();
        if (fault().fault == Fault::kHangUp) return seen;
        const double stamp_s = std::stod(line.substr(line.find_first_of("0123456789")));
        const auto on_the_line = sim_started_ + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(stamp_s));
        return std::max(seen, on_the_line);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

  std::optional<double> SecondsUntilExit(Clock::time_point since, double limit_s) const {
    const auto deadline = since + std::chrono::duration<double>(limit_s);
    while (Clock::now() < deadline + std::chrono::seconds(3)) {
      if (!run_.Running()) return std::chrono::duration<double>(Clock::now() - since).count();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

  std::string ScreenText() const {
    std::string text;
    for (const std::string& line : run_.tmux->Screen()) text += line + "\n";
    return text;
  }

  std::string LogTail() const {
    constexpr size_t kTailLines = 20;
    const std::vector<std::string> lines = LogLines(FrameLog());
    std::string tail;
    for (size_t i = lines.size() > kTailLines ? lines.size() - kTailLines : 0; i < lines.size();
         ++i) {
      tail += lines[i] + "\n";
    }
    return tail;
  }

  fs::path RadioPath() const { return lines_.path() / "ft1000d"; }
  fs::path FrameLog() const { return lines_.path() / "frames.log"; }

  TempDir lines_;
  std::unique_ptr<SimProcess> sim_;
  Clock::time_point sim_started_;
  PelmoRun run_{ConfigLine("1", "3", "N", "Y")};
  MemoryUser user_{run_.tmux};
  int pelmo_pid_ = -1;
  int share_port_ = 0;
  std::unique_ptr<ShareClient> sharer_;
  int web_port_ = 0;
  std::unique_ptr<PageWatcher> page_;
};

// A memory file as a save writes it whole: 99 lines of 17 numbers, each with CR LF.
bool WholeMemoryFile(const std::string& text) {
  const std::optional<std::vector<std::string>> lines = CrLfLines(text);
  if (!lines || lines->size() != 99) return false;
  for (const std::string& line : *lines) {
    const std::optional<std::vector<int>> numbers = LineNumbers(line);
    if (!numbers || numbers->size() != 17) return false;
  }
  return true;
}

TEST_P(FaultMatrix, EndsAsTheErrorHandlerSaysWithTheRadioUnkeyedAndNothingLost) {
  PrepareStation();
  ASSERT_NO_FATAL_FAILURE(StartRadio());
  ASSERT_NO_FATAL_FAILURE(StartPelmo());
  if (loop().keyed_by == KeyedBy::kMainScreen) {
    ASSERT_NO_FATAL_FAILURE(KeyTheTransmitter());
    ASSERT_NO_FATAL_FAILURE(EnterTheLoop());
  } else {
    ASSERT_NO_FATAL_FAILURE(EnterTheLoop());
    ASSERT_NO_FATAL_FAILURE(KeyTheTransmitter());
  }
  const std::map<std::string, std::string> files_before = FilesOf(run_.station.path());

  const Clock::time_point landed = StartTheFault();
  if (fault().fault == Fault::kGarbage) {
    // Noise of the right length is no failure of the line: the program goes on with it.
    std::this_thread::sleep_for(std::chrono::duration<double>(kFaultEndS));
    EXPECT_TRUE(run_.Running()) << "ended on noise\n" << ScreenText();
    EXPECT_FALSE(run_.tmux->WaitForText("*** COMM ERROR ***", 0.1)) << ScreenText();
    if (loop().loop == Loop::kMemorySave) {
      EXPECT_TRUE(user_.UntilShown(kTransferDone)) << "the save did not finish\n" << ScreenText();
    }
    // Ended by the user's stop signal, the program unkeys the radio on its way out.
    ASSERT_EQ(kill(pelmo_pid_, SIGTERM), 0);
    EXPECT_TRUE(SecondsUntilExit(Clock::now(), 10)) << "no end after SIGTERM";
    ExpectThePageStopped(false);
  } else {
    const std::optional<double> ended_s = SecondsUntilExit(landed, kFaultEndS);
    ASSERT_TRUE(ended_s) << "still running\n" << ScreenText();
    EXPECT_LE(*ended_s, kFaultEndS) << "the end came late; the frame log ends:\n" << LogTail();
    EXPECT_NE(run_.ExitCode(1).value_or(0), 0);
    EXPECT_TRUE(run_.tmux->WaitForText(kLinkErrorScreen[0].text, 5)) << "no link error screen\n"
                                                                     << ScreenText();
    ExpectThePageStopped(true);
  }

  // The terminal as it was before pelmo.
  const std::optional<std::string> before = WaitForFile(run_.work.path() / "before", 5);
  const std::optional<std::string> after = WaitForFile(run_.work.path() / "after", 5);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(*after, *before) << "the terminal's modes differ";

  // A radio still listening heard the transmitter go off after it was keyed, and not keyed
  // again after that.
  const std::vector<std::string> frames = FrameLogFrames(FrameLog());
  if (fault().fault != Fault::kKilled && fault().fault != Fault::kHangUp) {
    EXPECT_TRUE(FrameFollows(frames, kKeyed, kUnkeyed)) << "the transmitter stayed keyed";
    EXPECT_EQ(LastTransmitFrame(frames), kUnkeyed) << "the transmitter was left keyed";
  }

  // Every file of the station as it was, but the save's own; a save cut short leaves at most
  // its temporary file beside the earlier one.
  const std::map<std::string, std::string> files_after = FilesOf(run_.station.path());
  for (const auto& [name, bytes] : files_before) {
    if (name.starts_with("FM.MEM$")) continue;
    const auto now = files_after.find(name);
    ASSERT_NE(now, files_after.end()) << name << " was lost";
    if (name == "FM.MEM" && fault().fault == Fault::kGarbage) {
      EXPECT_TRUE(WholeMemoryFile(now->second)) << "FM.MEM half-written";
      continue;
    }
    EXPECT_EQ(now->second, bytes) << name << " changed";
  }
  for (const auto& [name, bytes] : files_after) {
    if (files_before.contains(name)) continue;
    EXPECT_TRUE(name.starts_with("FM.MEM$") || name == "FM.MEM") << "new file " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(LoopByFault, FaultMatrix, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace pelmo::e2e
