// The log's printout through a real print spooler: a private CUPS scheduler of the test's own on
// a loopback port, with one queue that writes what it is given into a file, and the `lp` that
// pelmo's --printer option names. Without a scheduler, `lp` refuses the job and the operator is
// told as for a printer out of paper. Last, a new station's whole first evening in a terminal:
// set-up, a look-up, the contact logged and the log printed.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/platform_options.h"
#include "calldb/call_book_poll.h"
#include "calldb/contact_log.h"
#include "common/session.h"
#include "device/command_line.h"
#include "device/console.h"
#include "device/printer.h"
#include "link/radio_link.h"
#include "link/station.h"
#include "program/error_handler.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pelmo_run.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/test_console.h"

namespace pelmo::e2e {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Generous: the scheduler starts and prints in real time, on machines with two cores too.
constexpr double kSchedulerDeadlineS = 60;

bool Expired(SteadyClock::time_point start, double timeout_s) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count() > timeout_s;
}

void PauseBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// A loopback port nobody listens on at the moment of asking.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    throw std::runtime_error("no free loopback port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

std::optional<std::filesystem::path> Tool(const std::string& name) {
  if (auto found = FindOnPath(name)) return found;
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin"}) {
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

// A queue that hands the job on unchanged: gziptoany passes plain text through as it is (CUPS
// runs no program at all for a filter "-", and then nothing reaches a file device).
constexpr const char* kPlainTextPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "CAPTURE.PPD"
*Manufacturer: "pelmo tests"
*Product: "(Capture)"
*ModelName: "Plain Text Capture"
*ShortNickName: "Plain Text Capture"
*NickName: "Plain Text Capture"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter: "text/plain 0 gziptoany"
*cupsFilter: "application/vnd.cups-raw 0 gziptoany"
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter: ""
*CloseUI: *PageSize
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
)ppd";

// A CUPS scheduler of the test's own: its configuration, spool, cache, state and logs in a
// directory of its own, listening on a free loopback port, open to every request from there,
// with file devices allowed. Stopped (by its process id) at the end.
class PrivateScheduler {
 public:
  PrivateScheduler() : port_(FreeLoopbackPort()) {
    // The scheduler's filters run as the user "lp" when it is started as root; they read the
    // job from the spool below this directory.
    std::filesystem::permissions(
        dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                         std::filesystem::perms::others_exec);
    for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log"}) {
      std::filesystem::create_directories(dir_.path() / sub);
    }
    dir_.Write("cupsd.conf", ServerConfig());
    dir_.Write("cups-files.conf", FilesConfig());
    dir_.Write("capture.ppd", kPlainTextPpd);
  }
  ~PrivateScheduler() {
    if (!child_) return;
    child_->Signal(SIGTERM);
    child_->Wait();
  }
  PrivateScheduler(const PrivateScheduler&) = delete;
  PrivateScheduler& operator=(const PrivateScheduler&) = delete;

  // Why it cannot run here, or nothing once it listens.
  std::optional<std::string> Start() {
    const std::optional<std::filesystem::path> cupsd = Tool("cupsd");
    if (!cupsd) return "cupsd is not installed";
    ChildSpec spec;
    spec.program = *cupsd;
    spec.argv = {"cupsd", "-f", "-c", Path("cupsd.conf"), "-s", Path("cups-files.conf")};
    spec.out = ChildStdio::kFile;
    spec.out_file = dir_.path() / "log" / "cupsd.out";
    std::optional<ChildProcess> started = ChildProcess::Start(spec);
    if (!started) return "cupsd cannot be started";
    child_ = std::make_unique<ChildProcess>(std::move(*started));
    const auto start = SteadyClock::now();
    while (!Accepts(port_)) {
      if (const std::optional<int> status = child_->TryWait()) {
        child_.reset();
        return "cupsd ended with status " + std::to_string(*status) + ": " + Log();
      }
      if (Expired(start, kSchedulerDeadlineS)) return "cupsd does not listen: " + Log();
      PauseBriefly();
    }
    return std::nullopt;
  }

  // Adds the queue `name` whose device is the file `path`; what went wrong, or nothing.
  std::optional<std::string> AddFileQueue(const std::string& name,
                                          const std::filesystem::path& path) const {
    const std::optional<std::filesystem::path> lpadmin = Tool("lpadmin");
    if (!lpadmin) return "lpadmin is not installed";
    const BinaryRun run = RunBinary({lpadmin->string(), "-h", Server(), "-p", name, "-E", "-v",
                                     "file:" + path.string(), "-P", Path("capture.ppd")},
                                    "", kSchedulerDeadlineS);
    if (run.exit_code != 0) return "lpadmin failed: " + run.err + run.out;
    return std::nullopt;
  }

  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Log() const {
    return dir_.Read("log/error_log").value_or("") + dir_.Read("log/cupsd.out").value_or("");
  }

 private:
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  std::string ServerConfig() const {
    return "Listen " + Server() +
           "\n"
           "LogLevel warn\n"
           "WebInterface No\n"
           "Browsing No\n"
           "DefaultAuthType None\n"
           "DefaultPolicy open\n"
           "<Policy open>\n"
           "  JobPrivateAccess all\n"
           "  JobPrivateValues none\n"
           "  SubscriptionPrivateAccess all\n"
           "  SubscriptionPrivateValues none\n"
           "  <Limit All>\n"
           "    Order deny,allow\n"
           "    Allow all\n"
           "  </Limit>\n"
           "</Policy>\n";
  }
  std::string FilesConfig() const {
    return "FileDevice Yes\n"
           "ServerRoot " +
           dir_.path().string() + "\nRequestRoot " + Path("spool") + "\nTempDir " +
           Path("spool/tmp") + "\nCacheDir " + Path("cache") + "\nStateDir " + Path("state") +
           "\nErrorLog " + Path("log/error_log") + "\nAccessLog " + Path("log/access_log") +
           "\nPageLog " + Path("log/page_log") + "\n";
  }

  TempDir dir_;
  int port_;
  std::unique_ptr<ChildProcess> child_;
};

// The spooler command pelmo is given with --printer, as its option parser reads it.
std::vector<std::string> PrinterCommandOf(const std::string& option_value) {
  const std::vector<std::string> args = {"--printer", option_value};
  const OptionsResult result = ParsePlatformOptions(
      args, [](const std::filesystem::path&) { return IniText(std::optional<std::string>()); });
  if (const auto* error = std::get_if<OptionsError>(&result)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<PlatformOptions>(result).printer_command;
}

// A station whose "lpt1" is the spooler command, with scripted keys, a fake clock and a scripted
// radio on COM1 (14.250.00 USB), for the call book's log functions.
struct SpoolerStation {
  explicit SpoolerStation(std::vector<std::string> printer_command)
      : printer(std::move(printer_command)) {
    radio.SetLinePaced(true);
    // A scenario whose keys ran out would poll on for ever.
    radio.OnRead([this] {
      if (clock.MonotonicSeconds() > 600) throw std::runtime_error("the scenario ran away");
    });
    link.OpenLink("1");
    console.SetGraphicsMode();
    console.SetColor(15, 1);
    console.ClearScreen();
  }
  void Type(const std::string& keys) { frontend.PushText(keys); }
  std::string Row(int row) const { return console.screen().RowText(row); }

  FakeClock clock;
  ScriptedFrontend frontend{clock};
  RecordingSpeaker speaker{clock};
  SpoolerPrinter printer;
  TempDir dir;
  Console console{ConsoleParts{frontend, clock, speaker, printer, dir.path()}};
  ScriptedRadio radio{&clock};
  RadioLink link{console, ComPorts{}, radio.Opener()};
  Station station{console, link};
  Session session{station};
};

const std::string kTwoContacts =
    R"("XY1Z"," 14.25","USB  ","12:00:05","01-02-1995","RST 599")"
    "\r\n"
    R"("K1ABC"," 7.05","LSB  ","09:15:00","03-04-1995","QSL via bureau")"
    "\r\n";

std::string WithoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(Printing, TheLogPrintedThroughTheSpoolerReachesThePrinterLineForLine) {
  PrivateScheduler scheduler;
  if (const std::optional<std::string> why = scheduler.Start()) {
    GTEST_SKIP() << "no CUPS scheduler can run here: " << *why;
  }
  TempDir paper;
  const std::filesystem::path captured = paper.path() / "printed.txt";
  const std::optional<std::string> queue_fault = scheduler.AddFileQueue("q", captured);
  ASSERT_FALSE(queue_fault) << *queue_fault;

  SpoolerStation s(PrinterCommandOf("lp -h " + scheduler.Server() + " -d q"));
  s.dir.Write("CALSIGN.db", kTwoContacts);
  s.Type("**-**-**\rx");
  CallBookPoll poll(s.session);
  PrintLog(poll);
  EXPECT_EQ(s.Row(25).substr(26, 25), "Press Any Key To Continue");

  const std::string expected =
      "     Log File Print **-**-**\n"
      "    XY1Z     14.25 MHz    USB     at  12:00:05   on  01-02-1995        \n"
      "    Station Info: RST 599\n"
      " - \n"
      "    K1ABC     7.05 MHz    LSB     at  09:15:00   on  03-04-1995        \n"
      "    Station Info: QSL via bureau\n"
      " - \n";
  std::string printed;
  const auto start = SteadyClock::now();
  while ((printed = paper.Read("printed.txt").value_or("")) != expected &&
         !Expired(start, kSchedulerDeadlineS)) {
    PauseBriefly();
  }
  EXPECT_EQ(printed, expected) << scheduler.Log();
}

// `lp` of a system with no scheduler to take the job (and no default destination) fails; the
// operator sees the paper message, and after a key the call book starts again. The radio link is
// fine all along, so its error screen must not come.
TEST(Printing, WithNoSchedulerThePaperMessageShowsAndTheCallBookStartsAgain) {
  const std::optional<std::filesystem::path> lp = Tool("lp");
  if (!lp) GTEST_SKIP() << "lp is not installed";
  // Whatever the machine has, `lp` finds no scheduler: nothing listens there.
  const ScopedEnv no_scheduler("CUPS_SERVER", "127.0.0.1:" + std::to_string(FreeLoopbackPort()));

  SpoolerStation s(PrinterCommandOf("lp"));
  s.dir.Write("CALSIGN.db", kTwoContacts);
  s.Type("**-**-**\r");
  s.frontend.PushAt(5, CharKey('k'));
  int call_book_entries = 0;
  ErrorHandler handler(s.session);
  handler.Run(ErrorStage::kMainLoop, [&] {
    ++call_book_entries;
    if (call_book_entries == 1) {
      CallBookPoll poll(s.session);
      PrintLog(poll);
    }
  });

  EXPECT_EQ(call_book_entries, 2);
  EXPECT_EQ(WithoutTrailingBlanks(s.Row(25)),
            "     Printer is out of Paper ! Correct and Press Any Key when Ready ! 27");
  // What lp said stands above it.
  EXPECT_EQ(s.Row(24).substr(0, 38), "the print spooler lp failed: lp: Error") << s.Row(24);
  EXPECT_EQ(s.frontend.keys_left(), 0u);
  EXPECT_TRUE(s.link.is_open());
}

// Presses `keys` in the terminal and waits until it shows `next`.
::testing::AssertionResult PressAndSee(const PelmoRun& run, const std::vector<std::string>& keys,
                                       const PlacedText& next) {
  run.tmux->SendKeys(keys);
  if (run.tmux->WaitFor([&](const auto& screen) { return Shows(screen, next); }, 20)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no \"" << next.text << "\" at row " << next.row
                                       << ", col " << next.col << "; the screen:\n"
                                       << ::testing::PrintToString(run.tmux->Screen());
}

// From an empty directory, as a new user would: set-up with S, the main screen, "=" with a call
// sign located from the installed prefix file, L F logging it with the simulated radio's
// frequency and mode on the day --date set, and the log printed through the spooler.
TEST(StationStory, SetUpLookUpLogAndPrintFromAnEmptyDirectory) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  PrivateScheduler scheduler;
  if (const std::optional<std::string> why = scheduler.Start()) {
    GTEST_SKIP() << "no CUPS scheduler can run here: " << *why;
  }
  TempDir paper;
  const std::optional<std::string> queue_fault =
      scheduler.AddFileQueue("q", paper.path() / "printed.txt");
  ASSERT_FALSE(queue_fault) << *queue_fault;

  PelmoRun run("");
  const std::optional<std::string> prefixes = [] {
    std::ifstream in(BuildDir() / "calldb" / "calpre.pdb", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::optional<std::string>(bytes.str());
  }();
  ASSERT_TRUE(prefixes && !prefixes->empty()) << "no calldb/calpre.pdb in " << BuildDir();
  run.station.Write("calpre.pdb", *prefixes);
  run.Start(
      {"--sim", "--date", "12-24-2026", "--printer", "lp -h " + scheduler.Server() + " -d q"});
  ASSERT_TRUE(run.WaitForTitle());

  // Set-up: COM1, meter reset 3, no voice, no call-sign database, saved.
  ASSERT_TRUE(PressAndSee(run, {"S"}, {9, 5, "Enter Com Port (1 or 2) = "}));
  ASSERT_TRUE(PressAndSee(run, {"1", "3", "N", "N"}, {21, 12, "Save New Settings -"}));
  ASSERT_TRUE(PressAndSee(run, {"Y"}, {20, 1, "        Q    - Quit Program"}));
  EXPECT_EQ(run.station.Read("VOLK.CFG"), "\"1\",\"3\",\"N\",\"N\"\r\n");
  const std::string frequency = TextAt(run.tmux->Screen(), 3, 15, 9);

  // The look-up.
  ASSERT_TRUE(PressAndSee(run, {"="}, {13, 1, "Call Look-Up & Log Database:  Call Sign > "}));
  ASSERT_TRUE(PressAndSee(run, {"w", "1", "a", "w", "Enter"},
                          {15, 30, "W1AW Located: United States of America"}));
  ASSERT_TRUE(PressAndSee(run, {}, {17, 30, "W1AW Not Logged"}));

  // Logged with the radio's frequency and mode, on the day set.
  ASSERT_TRUE(PressAndSee(run, {"L"}, {24, 16, "P  - Print Call Log File Options"}));
  ASSERT_TRUE(PressAndSee(run, {"F"}, {22, 15, "Station Info ? > ? "}));
  run.tmux->SendText("RST 599");
  ASSERT_TRUE(PressAndSee(run, {"Enter"}, {13, 1, "Call Look-Up & Log Database:  Call Sign > "}));
  const std::optional<std::string> log = run.station.Read("CALSIGN.db");
  ASSERT_TRUE(log.has_value());
  // 14.195.00 on the screen is " 14.195" in the log: MHz with the blank of a sign, no trailing
  // zeros.
  std::string mhz = frequency.substr(0, 2) + "." + frequency.substr(3, 3) + frequency.substr(7, 2);
  mhz.erase(mhz.find_last_not_of('0') + 1);
  if (mhz.back() == '.') mhz.pop_back();
  if (mhz.front() == ' ') mhz.erase(0, 1);
  EXPECT_EQ(log->rfind("\"W1AW\",\" " + mhz + "\",\"USB  \",\"", 0), 0u)
      << *log << " (the radio showed " << frequency << ")";
  EXPECT_NE(log->find("\",\"12-24-2026\",\"RST 599\"\r\n"), std::string::npos) << *log;

  // Printed: Enter with no call sign, every date.
  ASSERT_TRUE(PressAndSee(run, {"Enter"}, {13, 31, "Date Log File Print"}));
  run.tmux->SendText("**-**-**");
  ASSERT_TRUE(PressAndSee(run, {"Enter"}, {25, 27, "Press Any Key To Continue"}));
  std::string printed;
  const auto start = SteadyClock::now();
  while ((printed = paper.Read("printed.txt").value_or("")).find(" - ") == std::string::npos &&
         !Expired(start, kSchedulerDeadlineS)) {
    PauseBriefly();
  }
  EXPECT_EQ(printed.substr(0, printed.find('\n')), "     Log File Print **-**-**") << printed;
  EXPECT_NE(printed.find("    W1AW     " + mhz + " MHz    USB     at  "), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("   on  12-24-2026        \n    Station Info: RST 599\n - \n"),
            std::string::npos)
      << printed;

  ASSERT_TRUE(PressAndSee(run, {"x"}, {13, 1, "Call Look-Up & Log Database:  Call Sign > "}));
  ASSERT_TRUE(PressAndSee(run, {"Escape"}, {20, 1, "        Q    - Quit Program"}));
  run.tmux->SendKeys({"Q", "y"});
  EXPECT_EQ(run.ExitCode(15), 0);
}

}  // namespace
}  // namespace pelmo::e2e
