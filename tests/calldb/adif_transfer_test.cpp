/*
 * Carries ADIF in and out of the log as files on disk, first by calling ImportAdifIntoLog and
 * ExportLogAsAdif on a test console, then by the keys of the call book's log options. AdifRecord
 * and LogLine write the same contact in the two forms, so a test can build its input and the
 * expected log from one call sign. The rule under test is that an import adds all its contacts or
 * none, also when its process is killed. The key tests run an AdifKeysStory and then look at its
 * files and the screens it caught.
 */
#include "calldb/adif_transfer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "calldb/adif_screens.h"
#include "calldb/call_book_poll.h"
#include "calldb/contact_log.h"
#include "common/record_syntax.h"
#include "tests/calldb/adif_checker.h"
#include "tests/calldb/call_book_fixture.h"
#include "tests/support/test_console.h"
#include "tests/support/xlog_export.h"

namespace pelmo {
namespace {

const std::string kLog = "CALSIGN.db";
const std::string kOldLog =
    "\"K1ABC\",\" 7.05\",\"LSB  \",\"09:15:00\",\"12-30-1995\",\"QSL via\"\r\n";

// The length is taken from the call, as in CALL:4 for W1AW. The rest is fixed and must match
// LogLine, where 14.25 becomes ' 14.25', SSB with USB becomes 'USB  ' and 1200 becomes 12:00:00.
std::string AdifRecord(const std::string& call) {
  return "<CALL:" + std::to_string(call.size()) + ">" + call +
         " <QSO_DATE:8>19960101 <TIME_ON:4>1200 <FREQ:5>14.25 <MODE:3>SSB <SUBMODE:3>USB <EOR>\r\n";
}
std::string LogLine(const std::string& call) {
  return "\"" + call + "\",\" 14.25\",\"USB  \",\"12:00:00\",\"01-01-1996\",\"\"\r\n";
}

TEST(AdifTransfer, AnImportAppendsToTheLogOrMakesIt) {
  for (const bool old_log : {false, true}) {
    TestConsole t;
    if (old_log) t.WriteFile(kLog, kOldLog);
    const AdifImport imported =
        ImportAdifIntoLog(t.console, AdifHeaderText() + AdifRecord("W1AW") + AdifRecord("N0XX"));
    EXPECT_FALSE(imported.fault);
    EXPECT_EQ(imported.contacts, 2u);
    EXPECT_EQ(t.ReadFile(kLog), (old_log ? kOldLog : "") + LogLine("W1AW") + LogLine("N0XX"));
    EXPECT_EQ(t.TemporaryFiles(), std::vector<std::string>{});
  }
}

TEST(AdifTransfer, AFaultInAnyRecordLeavesTheLogAsItWasOrAbsent) {
  for (const bool old_log : {false, true}) {
    TestConsole t;
    if (old_log) t.WriteFile(kLog, kOldLog);
    const AdifImport imported = ImportAdifIntoLog(
        t.console, AdifHeaderText() + AdifRecord("W1AW") + "<CALL:4>N0XX <EOR>\r\n");
    EXPECT_EQ(imported.fault, "line 6: the record has no QSO_DATE");
    EXPECT_EQ(imported.contacts, 0u);
    // A failed import must not leave an empty log where there was none.
    EXPECT_EQ(t.FileExists(kLog), old_log);
    if (old_log) {
      EXPECT_EQ(t.ReadFile(kLog), kOldLog);
    }
    EXPECT_EQ(t.TemporaryFiles(), std::vector<std::string>{});
  }
}

TEST(AdifTransfer, AnImportTellsInOneLineWhatItAddedAndWhatItCouldNotKeep) {
  TestConsole t;
  const AdifImport imported = ImportAdifIntoLog(
      t.console, std::string(kXlogExport) + "<CALL:2>K1 <QSO_DATE:8>19960101 <TIME_ON:4>1200 " +
                     "<NAME:3>Ann <GRIDSQUARE:4>JO62 <EOR>\n");
  ASSERT_FALSE(imported.fault) << *imported.fault;
  EXPECT_EQ(t.ReadFile(kLog),
            std::string(kXlogContact) + "\"K1\",\"\",\"\",\"12:00:00\",\"01-01-1996\",\"\"\r\n");
  // NAME counts 2, once from each record, and the fields come in alphabetical order.
  EXPECT_EQ(ImportSummary(imported, "xlog.adi"),
            "imported 2 contacts from xlog.adi; not kept: GRIDSQUARE (1), NAME (2), QTH (1), "
            "RST_RCVD (1), RST_SENT (1), TIME_OFF (1), TX_PWR (1)");
  EXPECT_EQ(ImportSummary({1, {}, std::nullopt}, "one.adi"), "imported 1 contact from one.adi");
}

TEST(AdifTransfer, AnExportOfNoLogHoldsTheHeaderOnly) {
  TestConsole t;
  const AdifExport exported = ExportLogAsAdif(t.console);
  EXPECT_FALSE(exported.fault);
  EXPECT_EQ(exported.contacts, 0u);
  EXPECT_EQ(exported.text, AdifHeaderText());
  EXPECT_FALSE(t.FileExists(kLog));
}

// A station killed while it imports (power cut, kill -9) has the log as it was before one import
// or after it, never a part of one: the count of contacts tells.
TEST(AdifTransfer, AKillDuringImportsLeavesTheLogOfAWholeNumberOfImports) {
  constexpr size_t kContactsAnImport = 200;
  constexpr size_t kImportsBeforeTheKill = 3;
  std::string adif = AdifHeaderText();
  for (size_t n = 0; n < kContactsAnImport; ++n) adif += AdifRecord("K" + std::to_string(n));
  TestConsole t;
  t.WriteFile(kLog, kOldLog);
  // Counts finished lines by their line ends. It polls while the child writes, so a read that
  // gives nothing counts as 0 instead of failing the test.
  const auto contacts = [&] {
    const std::string log = t.dir.Read(kLog).value_or("");
    size_t count = 0;
    for (size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2)) {
      ++count;
    }
    return count;
  };
  const pid_t child = fork();
  // Must hold before the kill below: with the -1 of a failed fork, kill would signal every process
  // it may.
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The endless loop keeps the child from ever running on into the checks or the other tests.
    for (;;) ImportAdifIntoLog(t.console, adif);
  }
  // The loop waits for 1 + 3 * 200 = 601 lines, so that the kill falls into a running series of
  // imports; the deadline keeps a child that makes no progress from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (contacts() < 1 + kImportsBeforeTheKill * kContactsAnImport &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(child, SIGKILL);
  int status = 0;
  // Once this returns the child is gone, and nothing writes to the log while it is checked.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped importing before it was killed";

  const std::string log = t.ReadFile(kLog);
  ASSERT_GE(contacts(), 1 + kImportsBeforeTheKill * kContactsAnImport);
  // Less the one old line, the count must be a multiple of 200: 801 lines pass, while 750 would
  // leave 149.
  EXPECT_EQ((contacts() - 1) % kContactsAnImport, 0u) << "a part of an import was left";
  EXPECT_EQ(log.substr(0, kOldLog.size()), kOldLog);
  // contacts() does not count a last line without its line end, so a torn one shows only here.
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

// ---- The log options' ADIF keys

// The call book after a look-up of XY1Z: L for the log options, then the keys of a story.
struct AdifKeysStory {
  // The hook holds this, so a story must stay where it was made and not be copied or moved.
  AdifKeysStory() {
    // "*** Done ***" stands during a pause without polling: it is caught where the screen is shown.
    b.s.t.frontend.on_present = [this](const ScreenModel& screen) {
      // Offset 33 is column 34 counted from 1. A later match replaces the look kept before.
      if (screen.RowText(25).substr(33, 12) == "*** Done ***") done = TakeLook(screen);
    };
  }
  void Run(const std::string& keys) { b.Run("xy1z\rl" + keys + kEscKey); }
  // The screen at the last moment a row showed `text` from `col`.
  Look LastLookWith(int row, int col, const std::string& text) const {
    for (auto it = b.looks.rbegin(); it != b.looks.rend(); ++it) {
      if (it->Text(row, col, text.size()) == text) return *it;
    }
    ADD_FAILURE() << "never shown: " << text;
    return b.looks.back();
  }

  CallBookFixture b;
  std::optional<Look> done;  // the screen showing "*** Done ***", once it did
};

TEST(AdifKeys, AWritesTheLogAsTheNamedAdifFile) {
  AdifKeysStory story;
  CallBookFixture& b = story.b;
  b.s.t.WriteFile(kLog, kOldLog);
  story.Run("alog_95\r");
  const std::string adif = b.s.t.ReadFile("LOG_95.ADI");
  EXPECT_EQ(adif_check::AdifRuleBreaks(adif), std::vector<std::string>{});
  EXPECT_EQ(adif, AdifOfLogText(kOldLog).text);
  ASSERT_TRUE(story.done);
  // The blank in the 46th place shows that .ADI is added to the file's name but not to the name on
  // the screen.
  EXPECT_EQ(story.done->Text(22, 15, 46), "Export Log to ADIF File (.ADI added) > LOG_95 ");
}

TEST(AdifKeys, IAppendsTheNamedAdifFileToTheLog) {
  AdifKeysStory story;
  CallBookFixture& b = story.b;
  b.s.t.WriteFile(kLog, kOldLog);
  b.s.t.WriteFile("w1aw.adi", AdifHeaderText() + AdifRecord("W1AW"));
  // The option's key works as a capital too, and a name shown in capitals still finds the file
  // w1aw.adi.
  story.Run("Iw1aw\r");
  EXPECT_EQ(b.s.t.ReadFile(kLog), kOldLog + LogLine("W1AW"));
  ASSERT_TRUE(story.done);
  EXPECT_EQ(story.done->Text(22, 15, 45), "Add to Log from ADIF File (.ADI added) > W1AW");
}

// The import's line stands on rows 23 and 24 over the options' lines while "*** Done ***" shows;
// one too long for the two rows ends in "...".
TEST(AdifKeys, AnImportShowsWhatItAddedAndCouldNotKeepAboveDone) {
  struct Case {
    std::string adif;
    std::string row_23;
    std::string row_24;
  };
  std::string many_fields = "<CALL:2>K1 <QSO_DATE:8>19960101 <TIME_ON:4>1200";
  for (const char* field :
       {"ANT_AZ", "ANT_EL", "CONT", "CQZ", "DXCC", "GRIDSQUARE", "ITUZ", "MY_GRIDSQUARE", "NAME",
        "OPERATOR", "QTH", "RST_RCVD", "RST_SENT", "SRX", "STX", "TX_PWR"}) {
    many_fields += std::string(" <") + field + ":1>1";
  }
  // Rows break between fields, not inside one. In the last case row 24 has 74 columns up to 'NAME
  // (1),'; OPERATOR would take it to 88, past the 80 there are, so '...' follows.
  const Case cases[] = {
      {std::string(kXlogExport),
       " imported 1 contact from XLOG.ADI; not kept: NAME (1), QTH (1), RST_RCVD (1),",
       " RST_SENT (1), TIME_OFF (1), TX_PWR (1)"},
      {AdifHeaderText() + AdifRecord("W1AW"), " imported 1 contact from XLOG.ADI", ""},
      {AdifHeaderText() + many_fields + " <EOR>\r\n",
       " imported 1 contact from XLOG.ADI; not kept: ANT_AZ (1), ANT_EL (1), CONT (1),",
       " CQZ (1), DXCC (1), GRIDSQUARE (1), ITUZ (1), MY_GRIDSQUARE (1), NAME (1),..."},
  };
  for (const Case& c : cases) {
    AdifKeysStory story;
    story.b.s.t.WriteFile("XLOG.ADI", c.adif);
    story.Run("ixlog\r");
    ASSERT_TRUE(story.done) << c.row_23;
    // All 80 columns are compared, so nothing of the options' lines may be left beside the text.
    EXPECT_EQ(story.done->Text(23, 1, 80), ToRowEnd(c.row_23, 1));
    EXPECT_EQ(story.done->Text(24, 1, 80), ToRowEnd(c.row_24, 1));
    EXPECT_EQ(story.done->Text(25, 34, 12), "*** Done ***");
  }
}

TEST(AdifKeys, AFaultIsShownUntilAKeyAndTheLogStaysAsItWas) {
  struct Case {
    std::string keys;
    std::string fault;
  };
  const Case cases[] = {
      {"inone\rx", "NONE.ADI is not in the station directory"},
      {"ibad\rx", "BAD.ADI line 5: the record has no TIME_ON"},
  };
  for (const Case& c : cases) {
    AdifKeysStory test;
    test.b.s.t.WriteFile(kLog, kOldLog);
    test.b.s.t.WriteFile("BAD.ADI", AdifHeaderText() + "<CALL:2>K1 <QSO_DATE:8>19960101 <EOR>");
    test.Run(c.keys);
    EXPECT_EQ(test.b.s.t.ReadFile(kLog), kOldLog) << c.keys;
    const Look fault = test.LastLookWith(25, 27, "Press Any Key To Continue");
    EXPECT_EQ(fault.Text(24, 2, c.fault.size() + 1), c.fault + " ") << c.keys;
    EXPECT_EQ(fault.Text(23, 1, 80), std::string(80, ' ')) << c.keys;
    EXPECT_FALSE(test.done) << c.keys;
  }
  // A log line that is no contact stops the export, and no file is written.
  AdifKeysStory test;
  test.b.s.t.WriteFile(kLog, kOldLog + "\"K2\",\"\",\"\",\"9:00\",\"01-02-1995\",\"\"\r\n");
  test.Run("acopy\rx");
  EXPECT_FALSE(test.b.s.t.FileExists("COPY.ADI"));
  const std::string fault = "CALSIGN.db line 2: the time '9:00' is not HH:MM:SS";
  EXPECT_EQ(test.LastLookWith(25, 27, "Press Any Key To Continue").Text(24, 2, fault.size() + 1),
            fault + " ");
}

TEST(AdifKeys, EscAtTheFileNameGoesBackAndTheOptionsLinesStayAsTheyWere) {
  AdifKeysStory story;
  CallBookFixture& b = story.b;
  b.s.t.WriteFile(kLog, kOldLog);
  // The first Esc leaves the options, l opens them again, and the second Esc is pressed at the
  // import's file name.
  story.Run(kEscKey + "l" + "i" + kEscKey);
  EXPECT_EQ(b.s.t.ReadFile(kLog), kOldLog);
  // Only .db files may be there, so an ADIF or temporary file made before a name was given would
  // show.
  for (const auto& entry : std::filesystem::directory_iterator(b.s.t.dir.path())) {
    EXPECT_EQ(entry.path().extension(), ".db") << entry.path();
  }
  const Look options = story.LastLookWith(24, 16, "P  - Print Call Log File Options");
  EXPECT_EQ(options.Text(23, 1, 80),
            "               F  - Log Call to File with Current Info From Radio          "
            "     ");
}

}  // namespace
}  // namespace pelmo
