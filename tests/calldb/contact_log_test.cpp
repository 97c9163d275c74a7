#include "calldb/contact_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calldb/record_syntax.h"
#include "tests/calldb/call_book_fixture.h"

namespace pelmo {
namespace {

// Five contacts of two years, as the log holds them.
const std::string kLog =
    "\"XY1Z\",\" 14.25\",\"USB  \",\"10:00:00\",\"01-02-1995\",\"RST 599\"\r\n"
    "\"K9AA\",\" 7.05\",\"LSB  \",\"11:00:00\",\"01-17-1994\",\"first\"\r\n"
    "\"XY1Z\",\" 21.2\",\"CW   \",\"12:00:00\",\"12-05-1995\",\"second\"\r\n"
    "\"W1AW\",\" 3.55\",\"CW   \",\"13:00:00\",\"02-02-1995\",\"\"\r\n"
    "\"JA1A\",\" 14.2\",\"USB  \",\"14:00:00\",\"12-24-1994\",\"xmas\"\r\n";

// The first printed line of a record of kLog, by its call and date.
std::string Contact(const std::string& call, const std::string& date) {
  for (size_t start = 0; start < kLog.size();) {
    const size_t end = kLog.find("\r\n", start);
    const std::vector<std::string> record = ParseRecord(kLog.substr(start, end - start));
    if (record[0] == call && record[4] == date) return PrintedLines(record)[0];
    start = end + 2;
  }
  return "no such record";
}

// Logs XY1Z from the call book: a look-up, L, F, the station information, Enter.
TEST(LogContact, AppendsOneRecordOfSixQuotedFieldsFromTheRadioAndTheClock) {
  CallBookFixture b;
  b.s.t.WriteFile(std::string(kLogFileName), "\"K9AA\",\" 7.05\",\"LSB  \",\"x\",\"y\",\"z\"\r\n");
  b.Run("xy1z\rlfRST 599\r" + kEscKey);
  const std::string log = b.s.t.ReadFile(std::string(kLogFileName));
  const std::string added = log.substr(log.find("\r\n") + 2);
  // The scripted radio shows 14.250.00 USB; the clock started at 12:00:00 on 12-31-1995 and has
  // run on for the keys.
  ASSERT_EQ(added.size(), 59u) << added;
  EXPECT_EQ(added.substr(0, 31), "\"XY1Z\",\" 14.25\",\"USB  \",\"12:00:");
  EXPECT_EQ(added.substr(33), "\",\"12-31-1995\",\"RST 599\"\r\n");
  EXPECT_EQ(log.substr(0, 6), "\"K9AA\"") << "the earlier record stays as it was";
}

TEST(LogContact, StationInformationWithACommaIsAskedForAgainAndAQuoteIsRefused) {
  CallBookFixture b;
  // Typed at the program's pace: the PC's type-ahead buffer holds 16 presses.
  b.s.Type("xy1z\rlf");
  for (const char key : std::string("RST, 599\r")) b.s.t.frontend.PushAt(20, CharKey(key));
  for (const char key : std::string("5\"9 9\r") + kEscKey) b.s.t.frontend.PushAt(40, CharKey(key));
  CallBook(b.s.session);
  const std::vector<std::string> record = ParseRecord(b.s.t.ReadFile(std::string(kLogFileName)));
  ASSERT_EQ(record.size(), 6u);
  EXPECT_EQ(record[5], "59 9");
  // One beep for the refused line, one for the quote.
  EXPECT_EQ(b.s.t.speaker.beeps(), 2);
}

TEST(LogContact, ALineCutShortByACrashKeepsItsTextAndTheNewRecordGetsALineOfItsOwn) {
  CallBookFixture b;
  b.s.t.WriteFile(std::string(kLogFileName), "\"K9AA\",\" 7.05\",\"LS");
  b.Run("xy1z\rlfok\r" + kEscKey);
  const std::string log = b.s.t.ReadFile(std::string(kLogFileName));
  EXPECT_EQ(log.substr(0, 20), "\"K9AA\",\" 7.05\",\"LS\r\n");
  EXPECT_EQ(ParseRecord(log.substr(20, log.find("\r\n", 20) - 20)).size(), 6u);
}

TEST(LogContact, DoneShowsOnlyOnceTheRecordIsOnTheDisk) {
  CallBookFixture b;
  bool done_before_written = false;
  const auto probe = b.s.probe;
  b.s.probe = [&] {
    probe();
    const bool done = b.s.t.Row(25).find("*** Done ***") != std::string::npos;
    const bool written = b.s.t.FileExists(std::string(kLogFileName)) &&
                         !b.s.t.ReadFile(std::string(kLogFileName)).empty();
    if (done && !written) done_before_written = true;
  };
  b.Run("xy1z\rlfok\r" + kEscKey);
  EXPECT_FALSE(done_before_written);
  EXPECT_EQ(b.s.t.Row(25).find("*** Done ***"), std::string::npos) << "the call book cleared it";
}

TEST(PrintLog, PrintsTheRecordsOfTheFilteredDates) {
  struct Case {
    std::string filter;
    std::vector<std::string> contacts;  // the printed records, in file order
  };
  const Case cases[] = {
      {"**-**-**",
       {Contact("XY1Z", "01-02-1995"), Contact("K9AA", "01-17-1994"), Contact("XY1Z", "12-05-1995"),
        Contact("W1AW", "02-02-1995"), Contact("JA1A", "12-24-1994")}},
      {"01-**-**", {Contact("XY1Z", "01-02-1995"), Contact("K9AA", "01-17-1994")}},
      {"01-02-95", {Contact("XY1Z", "01-02-1995")}},
      {"12-**-94", {Contact("JA1A", "12-24-1994")}},
      {"**-02-**", {Contact("XY1Z", "01-02-1995"), Contact("W1AW", "02-02-1995")}},
      {"00-**-**", {}},
      {"1-5-95", {}},  // without two digits a part the day is read from "-9"
  };
  for (const Case& c : cases) {
    CallBookFixture b;
    b.s.t.WriteFile(std::string(kLogFileName), kLog);
    b.Run("\r" + c.filter + "\r " + kEscKey);
    ASSERT_EQ(b.s.t.printer.jobs.size(), 1u) << c.filter;
    // The heading first, then three lines a matching record.
    const std::string& job = b.s.t.printer.jobs[0];
    EXPECT_EQ(job.substr(0, job.find('\n')), "     Log File Print " + c.filter) << c.filter;
    size_t printed = 0;
    for (const std::string& contact : c.contacts) {
      EXPECT_NE(job.find(contact + "\n"), std::string::npos) << c.filter << ": " << contact;
      ++printed;
    }
    EXPECT_EQ(static_cast<size_t>(std::count(job.begin(), job.end(), '\n')), 1 + 3 * printed)
        << c.filter;
  }
}

TEST(PrintLog, ARecordPrintsAsThreeLinesAndAMissingLogPrintsItsHeadingAlone) {
  CallBookFixture b;
  b.s.t.WriteFile(std::string(kLogFileName), kLog.substr(0, kLog.find("\r\n") + 2));
  b.Run("\r01-02-95\r " + kEscKey);
  ASSERT_EQ(b.s.t.printer.jobs.size(), 1u);
  EXPECT_EQ(b.s.t.printer.jobs[0],
            "     Log File Print 01-02-95\n"
            "    XY1Z     14.25 MHz    USB     at  10:00:00   on  01-02-1995        \n"
            "    Station Info: RST 599\n"
            " - \n");

  CallBookFixture empty;
  empty.Run("\r**-**-**\r " + kEscKey);
  ASSERT_EQ(empty.s.t.printer.jobs.size(), 1u);
  EXPECT_EQ(empty.s.t.printer.jobs[0], "     Log File Print **-**-**\n");
  EXPECT_FALSE(empty.s.t.FileExists("DUMMY.SCF")) << "a missing log is no failure";
}

TEST(PrintLog, WaitsForAKeyWithTheStatusAreaLiveAndComesBackToTheCallSign) {
  CallBookFixture b;
  b.s.t.WriteFile(std::string(kLogFileName), kLog);
  // The key after the filter comes thirty seconds later: the radio is polled all the while.
  b.s.Type("\r01-02-95\r");
  b.s.t.frontend.PushAt(30, CharKey(' '));
  b.s.t.frontend.PushAt(30, CharKey(kEscKey[0]));
  int polls_while_waiting = 0;
  const auto probe = b.s.probe;
  b.s.probe = [&] {
    probe();
    if (b.s.t.Row(25).find("Press Any Key To Continue") != std::string::npos) {
      ++polls_while_waiting;
    }
  };
  CallBook(b.s.session);
  EXPECT_GT(polls_while_waiting, 50);
  const Look& last = b.looks.back();
  EXPECT_EQ(last.Text(13, 1, 42), "Call Look-Up & Log Database:  Call Sign > ");
}

TEST(LogOptions, WrongKeysBeepAndEscReturnsToTheCallSign) {
  CallBookFixture b;
  b.Run("xy1z\rlq" + kEscKey + kEscKey);
  EXPECT_EQ(b.s.t.speaker.beeps(), 1);
  EXPECT_FALSE(b.s.t.FileExists(std::string(kLogFileName)));
  bool options_shown = false;
  for (const Look& look : b.looks) {
    if (look.Text(24, 16, 32) == "P  - Print Call Log File Options" &&
        look.Text(25, 15, 28) == "ESC - Return to Call Look-up") {
      options_shown = true;
    }
  }
  EXPECT_TRUE(options_shown);
}

}  // namespace
}  // namespace pelmo
