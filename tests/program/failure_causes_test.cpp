// The failures a user with a real radio meets first, as the screen shows them: each names its
// cause on the screen itself, not only in the message printed after the program has ended.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/device_error.h"
#include "device/key_press.h"
#include "link/serial_port.h"
#include "link/termios_port.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

// The rows below the check-list as one text, the wrapped lines joined by single blanks.
std::string CauseRows(const TestConsole& t) {
  std::string joined;
  for (int row = kLinkErrorCauseFirstRow; row <= kLinkErrorCauseLastRow; ++row) {
    std::string text = t.Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    if (text.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += text.substr(kLinkErrorCauseColumn - 1);
  }
  return joined;
}

// Every row below the check-list keeps to its columns: column 1 and 80 stay blank.
void ExpectCauseWithinItsColumns(const TestConsole& t) {
  for (int row = kLinkErrorCauseFirstRow - 1; row <= ScreenModel::kRows; ++row) {
    EXPECT_EQ(t.Row(row).front(), ' ') << row;
    EXPECT_EQ(t.Row(row).back(), ' ') << row;
  }
  EXPECT_EQ(t.console.screen().layout_overruns().scrolls, 0u);
  EXPECT_EQ(t.console.screen().layout_overruns().wraps, 0u);
}

// An opener whose every port fails to open as the serial port does for this system error.
PortOpener FailingOpen(int error_number) {
  return [error_number](const std::string& name) -> std::unique_ptr<SerialPort> {
    throw DeviceError(kErrDeviceUnavailable, PortOpenFailure(name, error_number));
  };
}

struct StartUpCase {
  const char* name;
  std::optional<std::string> com_port;  // VOLK.CFG with this port; nothing: no VOLK.CFG
  ComPorts ports;
  PortOpener opener;  // nothing: the scripted radio
  std::function<void(StationFixture&)> arrange;
  std::vector<std::string> shown;  // what the cause rows say, in this order
};

TEST(FailureCauses, AtStartUpTheLinkErrorScreenNamesTheCauseBelowItsCheckList) {
  TempDir ports_dir;
  const std::string missing = (ports_dir.path() / "ttyUSB7").string();
  const auto silent = [](StationFixture& s) { s.radio.SetSilent(true); };
  const std::vector<StartUpCase> cases = {
      {"no VOLK.CFG",
       std::nullopt,
       {},
       {},
       {},
       {"Cause: the station directory ", " holds no VOLK.CFG; press S on the title screen"}},
      // The real serial port of the program, on a path where nothing is.
      {"a port that does not exist",
       "1",
       {missing, std::string(kDefaultCom2), {}},
       [](const std::string& name) { return OpenSerialPort(name, {}); },
       {},
       {"COM1 cannot be opened: there is no " + missing, "ls /dev/serial/by-id"}},
      {"a port without permission",
       "1",
       {"/dev/ttyUSB0", std::string(kDefaultCom2), {}},
       FailingOpen(EACCES),
       {},
       {"COM1 cannot be opened: no permission to open /dev/ttyUSB0",
        "must be in the dialout group"}},
      // Only COM1 is named, VOLK.CFG chooses COM2: its default port is there but silent.
      {"COM2 chosen while only COM1 is named",
       "2",
       {"/dev/ttyUSB0", std::string(kDefaultCom2), {}},
       {},
       silent,
       {"error 24",
        "VOLK.CFG chooses COM2, which nobody named (so it is /dev/ttyS1), but only COM1 "
        "is named (/dev/ttyUSB0): press S on the title screen to choose COM1, or name "
        "COM2 with --com2"}},
      {"COM2 chosen while only COM1 is named, and COM2 missing",
       "2",
       {"/dev/ttyUSB0", std::string(kDefaultCom2), {}},
       FailingOpen(ENOENT),
       {},
       {"COM2 cannot be opened: there is no /dev/ttyS1", "only COM1 is named (/dev/ttyUSB0)"}},
      {"a COM port other than 1 or 2", "3", {}, {}, {}, {"selects COM port \"3\""}},
      {"a radio that does not identify itself",
       "1",
       {},
       {},
       [](StationFixture& s) { s.radio.state().flags[4] = 0x01; },
       {"Cause: the radio on COM1 did not identify itself as an FT-1000"}},
  };
  for (const StartUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    StationFixture s(c.ports, c.opener);
    if (c.com_port) s.WriteConfig(*c.com_port);
    if (c.arrange) c.arrange(s);
    s.Type("\r");
    const ProgramEnd end = s.RunProgram();

    EXPECT_NE(end.exit_code, 0);
    EXPECT_EQ(s.t.Row(3).substr(4, 20), " *** COMM ERROR *** ");
    const std::string cause = CauseRows(s.t);
    ASSERT_EQ(cause.rfind("Cause: ", 0), 0u) << "no cause below the check-list: " << cause;
    size_t at = 0;
    for (const std::string& text : c.shown) {
      const size_t found = cause.find(text, at);
      EXPECT_NE(found, std::string::npos) << "\"" << text << "\" not in \"" << cause << "\"";
      if (found != std::string::npos) at = found + text.size();
    }
    // The same words follow the final screen after the end.
    EXPECT_EQ(end.message, "pelmo: " + cause.substr(std::string("Cause: ").size()));
    ExpectCauseWithinItsColumns(s.t);
  }
}

TEST(FailureCauses, ACauseTooLongForTheFreeRowsIsCutToThem) {
  TestConsole t;
  ScriptedRadio radio(&t.clock);
  RadioLink link(t.console, ComPorts{}, radio.Opener());
  std::string cause;
  for (int word = 0; word < 120; ++word) cause += "word" + std::to_string(word) + " ";
  cause += "/a/path/without/a/single/blank/" + std::string(100, 'p');
  EXPECT_THROW(link.ShowLinkError(cause), ProgramEnd);
  EXPECT_EQ(CauseRows(t).substr(0, 19), "Cause: word0 word1 ");
  EXPECT_NE(t.Row(kLinkErrorCauseLastRow).substr(1, 5), "     ");
  ExpectCauseWithinItsColumns(t);
}

// A function of the main loop that fails shows the failure's own words on the row below its
// error message, while the message stands.
struct LowerAreaCase {
  const char* name;
  std::function<void(StationFixture&)> arrange;
  std::string keys;     // typed after Enter on the title screen, a second apart
  std::string message;  // the error handler's message, as before
  int message_row;
  std::string cause;  // the row of the cause from its column 1
  int cause_row;
};

TEST(FailureCauses, AFailureInAFunctionShowsItsCauseBelowItsMessage) {
  const std::vector<LowerAreaCase> cases = {
      {"a memory file with a bad value",
       [](StationFixture& s) {
         std::string text;
         for (int channel = 1; channel <= 99; ++channel) {
           text += std::to_string(channel) + (channel == 3 ? ",0,21,300" : ",255,0,0") +
                   ",0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
         }
         s.t.WriteFile("BAD.MEM", text);
       },
       "Mpbad\r", "ERROR  5 ", 13, "BAD.MEM line 3, field 4: 300 is not 0 to 255", 14},
      {"a memory file with a word for a number",
       [](StationFixture& s) { s.t.WriteFile("WORD.MEM", "1,0,21,190,104,0,USB,0\r\n"); },
       "Mpword\r", "ERROR  13 ", 13, "WORD.MEM line 1, field 7: \"USB\" is not a number", 14},
      {"a print spooler that refuses the job",
       [](StationFixture& s) {
         s.t.printer.fail_with = kErrPrinterOutOfPaper;
         s.t.printer.refusal = "the print spooler lp failed: lp: Error - No default destination.";
       },
       "=\r**-**-**\r", "     Printer is out of Paper ! Correct and Press Any Key when Ready ! 27 ",
       25, "the print spooler lp failed: lp: Error - No default destination.", 24},
  };
  for (const LowerAreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    StationFixture s;
    s.WriteConfig("1");
    c.arrange(s);
    s.Type("\r");
    double at_s = 1;
    for (const char key : c.keys) s.t.frontend.PushAt(at_s += 1, CharKey(key));
    // Out again: a key for a message that waits, ESC back to the main loop, then quit.
    const std::string out = std::string(" ") + kEsc.ch() + kEsc.ch() + "Qy";
    at_s += 20;
    for (const char key : out) s.t.frontend.PushAt(at_s += 5, CharKey(key));
    std::optional<ScreenModel> shown;
    const auto look = [&] {
      const ScreenModel& screen = s.t.console.screen();
      if (!shown && screen.RowText(c.message_row).find(c.message) != std::string::npos) {
        shown = screen;
      }
    };
    s.t.frontend.on_present = [&](const ScreenModel&) { look(); };
    s.probe = look;
    s.RunProgram();

    ASSERT_TRUE(shown) << "the message never showed";
    std::string row = shown->RowText(c.cause_row);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.cause);
  }
}

}  // namespace
}  // namespace pelmo
