/*
 * Runs the contact log's functions with scripted keys and checks what reaches the log on disk, the
 * print job and the screen. The calls run on the test's own thread and return when their keys have
 * taken them to an end, so the keys, the log's old content and any probe must be in place before
 * the call. Table tests that log or print build a new station for each case, so that the log, jobs
 * and beeps of one case do not leak into the next. The append tests also cover a write that stops
 * midway, a process killed while logging and a log whose last line was already cut.
 */
#include "calldb/contact_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "calldb/call_book_poll.h"
#include "common/record_syntax.h"
#include "device/device_error.h"
#include "program/error_handler.h"
#include "tests/calldb/call_book_fixture.h"
#include "tests/setup/file_size_limit.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

// Keys typed "later" arrive this far into a scenario, long after the keys typed at once are used.
constexpr double kLaterAtS = 5;

// For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
// erased and "" comes back.
std::string WithoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The log's functions on a blank main screen, on COM1 of a scripted radio showing 14.250.00 USB
// on the main VFO, polling as the call book does.
class ContactLogTest : public ::testing::Test {
 protected:
  void SetUp() override { s.OpenLinkOnBlankScreen(); }

  // The keys share one arrival time and are taken in the order they were pushed.
  void TypeLater(std::string_view keys, double at_s = kLaterAtS) {
    for (const char key : keys) s.t.frontend.PushAt(at_s, CharKey(key));
  }
  // Rows and columns count from 1 as on the screen; the string counts from 0, hence col - 1.
  std::string Text(int row, int col, size_t length) const {
    return s.t.Row(row).substr(static_cast<size_t>(col - 1), length);
  }
  std::string Log() const { return s.t.ReadFile("CALSIGN.db"); }

  // Must stay declared before poll, which is built from its session and has to be destroyed first.
  StationFixture s;
  CallBookPoll poll{s.session};
};

// ---- Logging a contact

TEST(LogContact, AppendsOneRecordOfSixQuotedFieldsWithTimeAndDateOfOneClockReading) {
  // An empty `before` means that no log file is written at all, so that case also shows that the
  // log gets created.
  struct Case {
    const char* name;
    LocalTime start;
    std::string before;  // the log as it was
    std::string after;
  };
  const std::string earlier = R"("K1ABC"," 7.05","LSB  ","09:15:00","12-30-1995","QSL via")"
                              "\r\n";
  // The expected times are the start plus the 5 s at which Enter arrives: 12:00:00 gives 12:00:05,
  // and 23:59:57 gives 00:00:02 on 01-01-1996. The record is thus stamped after the station
  // information is entered, not when LogContact starts.
  const Case cases[] = {
      {"first contact makes the log",
       {1995, 12, 31, 12, 0, 0, 0},
       "",
       R"("XY1Z"," 14.25","USB  ","12:00:05","12-31-1995","RST 599")"
       "\r\n"},
      {"earlier records stay",
       {1995, 12, 31, 12, 0, 0, 0},
       earlier,
       earlier + R"("XY1Z"," 14.25","USB  ","12:00:05","12-31-1995","RST 599")"
                 "\r\n"},
      {"midnight: the new day's date with the new day's time",
       {1995, 12, 31, 23, 59, 57, 0},
       "",
       R"("XY1Z"," 14.25","USB  ","00:00:02","01-01-1996","RST 599")"
       "\r\n"},
  };
  for (const Case& c : cases) {
    StationFixture s;
    s.t.clock.SetTime(c.start);
    s.OpenLinkOnBlankScreen();
    if (!c.before.empty()) s.t.WriteFile("CALSIGN.db", c.before);
    s.Type("RST 599");
    s.t.frontend.PushAt(kLaterAtS, CharKey('\r'));
    CallBookPoll poll(s.session);
    // Passed in lower case on purpose: the record must hold XY1Z.
    LogContact(poll, "xy1z");

    EXPECT_EQ(s.t.ReadFile("CALSIGN.db"), c.after) << c.name;
    // The prompt takes 19 characters and the entry 7, so the 27th is a blank that shows nothing
    // follows the text typed.
    EXPECT_EQ(s.t.Row(22).substr(14, 27), "Station Info ? > ? RST 599 ") << c.name;
    EXPECT_EQ(s.t.Row(25).substr(33, 12), "*** Done ***") << c.name;
  }
}

// A double quote is refused as it is typed, while a comma gets into the line and makes Enter
// refuse the whole line. That is why a complete second line follows, and why its text is the one
// expected in the sixth field.
TEST_F(ContactLogTest, StationInformationWithACommaOrADoubleQuoteIsNeverStored) {
  s.Type("RST \"599\", ok\r");
  TypeLater("RST 599 ok\r");
  LogContact(poll, "XY1Z");

  const std::vector<std::string> fields = ParseRecord(Log());
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields[5], "RST 599 ok");
  // The two quotes, then the line with its comma.
  EXPECT_EQ(s.t.speaker.beeps(), 3);
}

// A disk that fills up half-way through a record: no "Done", and the log as it was before, so the
// next contact and every later export read whole records.
TEST_F(ContactLogTest, AWriteThatFailsShowsNoDoneAndLeavesTheLogAsItWas) {
  const std::string old_log = "\"W1AW\",\" 14.25\",\"USB  \",\"12:00:00\",\"01-01-1996\",\"\"\r\n";
  s.t.WriteFile("CALSIGN.db", old_log);
  s.Type("RST 599\r");
  {
    // The new record is 59 bytes long, so with 20 bytes of room the write stops right after "USB
    // inside the third field. The old log fits, so what is tested is a partial append and not a
    // failed open. The inner block ends the limit before the checks below.
    const FileSizeLimit disk_fills_up(old_log.size() + 20);
    try {
      LogContact(poll, "XY1Z");
      ADD_FAILURE() << "the write to a full disk went unnoticed";
    } catch (const DeviceError& error) {
      EXPECT_EQ(error.number(), kErrDiskFull);
    }
  }
  EXPECT_EQ(WithoutTrailingBlanks(s.t.Row(25)), "");
  EXPECT_EQ(s.t.ReadFile("CALSIGN.db"), old_log);
  // Closing a file can still write out bytes held in a buffer, and the limit is gone by now. The
  // second comparison shows that no rest of the failed record arrives late.
  s.t.console.CloseAllFiles();
  EXPECT_EQ(s.t.ReadFile("CALSIGN.db"), old_log);
}

// A station killed while it logs (power cut, kill -9) leaves every record it had finished whole,
// and no piece of a record for the next one to run into.
TEST(LogContact, AKillDuringTheAppendsLeavesEveryFinishedRecordWhole) {
  constexpr size_t kRecordsBeforeTheKill = 100;
  StationFixture s;
  s.OpenLinkOnBlankScreen();
  // The child gets its own copy of the fixture, with its own keys and clock, but writes to the
  // same directory on disk. The parent can therefore watch the log grow while its own station
  // stays idle.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Logs on and on until it is killed.
    try {
      CallBookPoll poll(s.session);
      // The number in the text lets the parent check later that no record was lost, doubled or put
      // out of order.
      for (int n = 0;; ++n) {
        s.Type("record " + std::to_string(n) + "\r");
        LogContact(poll, "XY1Z");
      }
    } catch (...) {
    }
    // Reached only if logging threw. _exit runs no destructors or exit handlers, so the child
    // neither tears down the fixture it copied nor carries on as a second test runner. Its
    // ordinary exit makes the WIFSIGNALED check below fail.
    _exit(2);
  }
  // Counts line ends, not lines, so a last record still without its CR LF is not counted. A log
  // that cannot be read yet counts as 0.
  const auto records = [&] {
    const std::string log = s.t.dir.Read("CALSIGN.db").value_or("");
    size_t count = 0;
    for (size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2)) {
      ++count;
    }
    return count;
  };
  // Real time, since the child is a real process. If the child is too slow, the loop ends here,
  // the child is killed all the same and the count check further down fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (records() < kRecordsBeforeTheKill && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(child, SIGKILL);
  int status = 0;
  // Besides collecting the status, this waits until the child is gone, so the log can no longer
  // change when it is read.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped logging before it was killed";

  const std::string log = s.t.ReadFile("CALSIGN.db");
  ASSERT_GE(records(), kRecordsBeforeTheKill);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << "a piece of a record was left";
  size_t at = 0;
  // `at` is the start of record n and moves past its CR LF each time. A torn record that ran into
  // the next one would show up as a wrong field count or a wrong number.
  for (int n = 0; at < log.size(); ++n) {
    const size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::vector<std::string> fields = ParseRecord(log.substr(at, end - at));
    ASSERT_EQ(fields.size(), 6u) << "record " << n;
    EXPECT_EQ(fields[5], "record " + std::to_string(n));
    at = end + 2;
  }
}

// ---- Printing the log

// Six contacts, one a line, as the log holds them.
const std::string kSixContacts = R"("K1A"," 14.25","USB  ","10:00:00","01-02-1995","first")"
                                 "\r\n"
                                 R"("K2B"," 7.05","LSB  ","10:00:00","01-15-1996","second")"
                                 "\r\n"
                                 R"("K3C"," 3.8","LSB  ","10:00:00","01-02-1994","third")"
                                 "\r\n"
                                 R"("K4D"," 21.3","CW   ","10:00:00","12-05-1995","fourth")"
                                 "\r\n"
                                 R"("K5E"," 28.5","USB  ","10:00:00","12-24-1994","fifth")"
                                 "\r\n"
                                 R"("K6F"," 14.07","RTTY ","10:00:00","03-02-1995","sixth")"
                                 "\r\n";

// The calls of the contacts a print job holds, in the job's order.
std::vector<std::string> PrintedCalls(const std::string& job) {
  std::vector<std::string> calls;
  size_t at = 0;
  // Takes the job line by line; text after the last line feed would be passed over.
  for (size_t end; (end = job.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = job.substr(at, end - at);
    // Four blanks and a K mark a contact's first line. The heading has five blanks, and the
    // information line goes on with an S. The calls in kSixContacts are three characters long,
    // which is what substr takes.
    if (line.rfind("    K", 0) == 0) calls.push_back(line.substr(4, 3));
  }
  return calls;
}

// These are the pieces that cutting a typed date at fixed places can yield, such as "5-" or "-9".
// "**" and "00" both give 0, yet as filters one matches everything and the other nothing, so a
// wildcard has to be recognised by its text and not by its value.
TEST(PrintLog, TheNumericValueOfAPartIsItsSignAndLeadingDigits) {
  struct Case {
    std::string_view text;
    int value;
  };
  const Case cases[] = {{"12", 12}, {"05", 5}, {" 7", 7}, {"-9", -9}, {"+3", 3}, {"5-", 5},
                        {"**", 0},  {"", 0},   {"a1", 0}, {"-", 0},   {"00", 0}};
  for (const Case& c : cases) EXPECT_EQ(NumericValue(c.text), c.value) << c.text;
}

TEST(PrintLog, PrintsTheRecordsOfTheDateTypedWithWildcardsForAnyPart) {
  struct Case {
    std::string filter;
    std::vector<std::string> calls;
  };
  // 01-02-95 leaves out K3C, which has the same month and day but is from 1994. 12-5-95 still
  // finds its 1995 contact although its year stands one place further left than in 12-05-95.
  const Case cases[] = {
      {"**-**-**", {"K1A", "K2B", "K3C", "K4D", "K5E", "K6F"}},
      {"01-**-**", {"K1A", "K2B", "K3C"}},
      {"01-02-95", {"K1A"}},
      {"**-02-**", {"K1A", "K3C", "K6F"}},
      {"**-**-94", {"K3C", "K5E"}},
      // The year is compared: 12-05-1995 is not printed.
      {"12-**-94", {"K5E"}},
      {"12-05-95", {"K4D"}},
      // Parts are taken where they stand: the day of 12-5-95 is "5-", whose value is 5 ...
      {"12-5-95", {"K4D"}},
      // ... but the day of 1-2-95 is "-9", which no record has.
      {"1-2-95", {}},
      {"00-**-**", {}},
      {"00", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    StationFixture s;
    s.OpenLinkOnBlankScreen();
    s.t.WriteFile("CALSIGN.db", kSixContacts);
    // The x answers the key wait that follows the printing; without it PrintLog would go on
    // waiting.
    s.Type(c.filter + "\r" + "x");
    CallBookPoll poll(s.session);
    PrintLog(poll);
    // One job is expected even when no record matches.
    ASSERT_EQ(s.t.printer.jobs.size(), 1u) << c.filter;
    EXPECT_EQ(PrintedCalls(s.t.printer.jobs[0]), c.calls) << c.filter;
  }
}

// Fields are printed with the blanks they were logged with. Four blanks and " 14.25" make the five
// seen after the call, and "USB  " adds two to the three before "at", where "RTTY " adds one.
TEST_F(ContactLogTest, PrintsTheHeadingAndThreeLinesForEachRecordExactlyAsLogged) {
  s.t.WriteFile("CALSIGN.db", kSixContacts);
  s.Type("**-02-95\rx");
  PrintLog(poll);

  ASSERT_EQ(s.t.printer.jobs.size(), 1u);
  EXPECT_EQ(s.t.printer.jobs[0],
            "     Log File Print **-02-95\n"
            "    K1A     14.25 MHz    USB     at  10:00:00   on  01-02-1995        \n"
            "    Station Info: first\n"
            " - \n"
            "    K6F     14.07 MHz    RTTY    at  10:00:00   on  03-02-1995        \n"
            "    Station Info: sixth\n"
            " - \n");
  EXPECT_EQ(Text(13, 31, 19), "Date Log File Print");
  EXPECT_EQ(Text(19, 14, 48), " Use ** for a Wildcard for either MM , DD or YR ");
  EXPECT_EQ(Text(20, 26, 27), "* You Must Use The Dash - *");
  EXPECT_EQ(WithoutTrailingBlanks(s.t.Row(17)),
            "            Enter Date You Wish to Print ( Enter as MM-DD-YR )? **-02-95");
  EXPECT_EQ(Text(25, 27, 25), "Press Any Key To Continue");
}

TEST(PrintLog, ALogThatIsMissingOrEmptyPrintsTheHeadingOnly) {
  for (const bool log_exists : {false, true}) {
    StationFixture s;
    s.OpenLinkOnBlankScreen();
    if (log_exists) s.t.WriteFile("CALSIGN.db", "");
    s.Type("**-**-**\rx");
    CallBookPoll poll(s.session);
    PrintLog(poll);
    EXPECT_EQ(s.t.printer.jobs, std::vector<std::string>{"     Log File Print **-**-**\n"})
        << (log_exists ? "empty log" : "no log");
    EXPECT_FALSE(s.t.FileExists("DUMMY.SCF"));
  }
}

// The filter is all wildcards, so a record without a date still matches. The blank line leaves no
// trace in the job, and absent fields print as nothing between the fixed texts: K7G has seven
// blanks between MHz and "at", four before the empty mode and three after it.
TEST_F(ContactLogTest, HandEditedLinesShortOfFieldsOrBlankPrintSafely) {
  s.t.WriteFile("CALSIGN.db",
                "\r\n"
                R"("K7G"," 7.05")"
                "\r\n"
                R"("K8H","1","CW","1","1")"
                "\r\n");
  s.Type("**-**-**\rx");
  PrintLog(poll);
  ASSERT_EQ(s.t.printer.jobs.size(), 1u);
  EXPECT_EQ(s.t.printer.jobs[0],
            "     Log File Print **-**-**\n"
            "    K7G     7.05 MHz       at     on          \n"
            "    Station Info: \n"
            " - \n"
            "    K8H    1 MHz    CW   at  1   on  1        \n"
            "    Station Info: \n"
            " - \n");
}

TEST_F(ContactLogTest, AfterPrintingTheNoticeStaysAndTheStatusAreaKeepsUpdatingUntilAKey) {
  s.t.WriteFile("CALSIGN.db", kSixContacts);
  s.Type("01-02-95\r");
  TypeLater("x", 30);
  bool moved_the_dial = false;
  std::string row3_while_waiting;
  std::string row25_while_waiting;
  // A job in the printer marks the start of the final key wait, so earlier looks are ignored. The
  // first look after that retunes the radio to 700,000 x 10 Hz, and later looks overwrite the
  // rows, leaving the last ones before the key. Row 3 can only read 7.000.00 if polling went on
  // during the wait.
  s.probe = [&] {
    if (s.t.printer.jobs.empty()) return;
    if (!moved_the_dial) {
      s.radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 700'000, .mode = 1});
      moved_the_dial = true;
    }
    row3_while_waiting = Text(3, 15, 9);
    row25_while_waiting = s.t.Row(25);
  };
  PrintLog(poll);

  EXPECT_EQ(row3_while_waiting, " 7.000.00");
  EXPECT_EQ(WithoutTrailingBlanks(row25_while_waiting),
            "                          Press Any Key To Continue");
  // The x arrives at 30 s, so an earlier return would mean that the wait had ended without a key.
  EXPECT_GE(s.t.clock.MonotonicSeconds(), 30);
  EXPECT_EQ(s.t.frontend.keys_left(), 0u);
}

// A spooler that cannot take the job is shown as a printer out of paper; after a key the call
// book, which the main loop called, starts again, and the program goes on.
TEST_F(ContactLogTest, APrinterThatFailsShowsThePaperMessageAndTheCallBookStartsAgain) {
  s.t.WriteFile("CALSIGN.db", kSixContacts);
  s.t.printer.fail_with = kErrPrinterOutOfPaper;
  s.Type("**-**-**\r");
  TypeLater("k");
  std::string row25_while_waiting;
  s.probe = [&] { row25_while_waiting = s.t.Row(25); };
  int call_book_entries = 0;
  ErrorHandler handler(s.session);
  // The call book's Enter on an empty call sign, and nothing more once it starts again.
  handler.Run(ErrorStage::kMainLoop, [&] {
    ++call_book_entries;
    if (call_book_entries == 1) PrintLog(poll);
  });

  EXPECT_EQ(call_book_entries, 2);
  EXPECT_EQ(WithoutTrailingBlanks(s.t.Row(25)),
            "     Printer is out of Paper ! Correct and Press Any Key when Ready ! 27");
  EXPECT_EQ(s.t.frontend.keys_left(), 0u);
  EXPECT_TRUE(s.link.is_open());
}

// ---- The log options

TEST_F(ContactLogTest, TheOptionsShowTheirThreeLines) {
  // The texts are read after LogOptions has returned, so ESC must leave them standing; clearing
  // the area is up to the caller.
  s.Type("\x1b");
  LogOptions(poll, "XY1Z");
  EXPECT_EQ(Text(25, 15, 28), "ESC - Return to Call Look-up");
  EXPECT_EQ(WithoutTrailingBlanks(s.t.Row(23)),
            "               F  - Log Call to File with Current Info From Radio");
  EXPECT_EQ(Text(24, 16, 32), "P  - Print Call Log File Options");
}

TEST(LogOptions, FLogsTheCallPPrintsTheLogEscGoesBackOtherKeysBeep) {
  struct Case {
    const char* name;
    std::string keys;
    bool logged;
    bool printed;
    int beeps;
  };
  // The first letter picks the option and the rest is typed into it. The F and P cases have no ESC
  // at the end, so the options must return by themselves after one action. L opens this menu from
  // the call book but is a wrong key inside it, hence two beeps for "qL".
  const Case cases[] = {
      {"ESC", "\x1b", false, false, 0},      {"F", "FRST 599\r", true, false, 0},
      {"f", "fRST 599\r", true, false, 0},   {"P", "P**-**-**\rx", false, true, 0},
      {"p", "p**-**-**\rx", false, true, 0}, {"wrong keys first", "qL\x1b", false, false, 2},
  };
  for (const Case& c : cases) {
    StationFixture s;
    s.OpenLinkOnBlankScreen();
    s.Type(c.keys);
    CallBookPoll poll(s.session);
    LogOptions(poll, "XY1Z");
    EXPECT_EQ(s.t.FileExists("CALSIGN.db"), c.logged) << c.name;
    EXPECT_EQ(s.t.printer.jobs.size(), c.printed ? 1u : 0u) << c.name;
    EXPECT_EQ(s.t.speaker.beeps(), c.beeps) << c.name;
    EXPECT_EQ(s.t.frontend.keys_left(), 0u) << c.name;
  }
}

TEST(LogContact, ALineCutShortByACrashKeepsItsTextAndTheNewRecordGetsALineOfItsOwn) {
  CallBookFixture b;
  b.s.t.WriteFile(std::string(kLogFileName), "\"K9AA\",\" 7.05\",\"LS");
  // Looks up xy1z, then l opens the log options, f logs, "ok" with Enter is the station
  // information, and ESC leaves the call book from its start.
  b.Run("xy1z\rlfok\r" + kEscKey);
  const std::string log = b.s.t.ReadFile(std::string(kLogFileName));
  // The cut line is 18 characters long, and the CR LF put after it makes 20, so the new record
  // starts at offset 20.
  EXPECT_EQ(log.substr(0, 20), "\"K9AA\",\" 7.05\",\"LS\r\n");
  EXPECT_EQ(ParseRecord(log.substr(20, log.find("\r\n", 20) - 20)).size(), 6u);
}

}  // namespace
}  // namespace pelmo
