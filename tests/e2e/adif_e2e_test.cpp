// The contact log through the pelmo binary's ADIF actions: written out, read back, refused.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/calldb/adif_checker.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/five_contacts.h"
#include "tests/support/xlog_export.h"

namespace pelmo::e2e {
namespace {

// The log's file name within a station directory. The tests put a log there before a run and read
// it back afterwards, comparing it byte for byte.
const std::string kLog = "CALSIGN.db";

// Each call is a process of its own on the station's directory, so whatever one run leaves for the
// next has to pass through files on disk.
BinaryRun Pelmo(const TempDir& station, const std::vector<std::string>& options) {
  std::vector<std::string> args = {PelmoBinary().string(), "--dir", station.path().string()};
  args.insert(args.end(), options.begin(), options.end());
  return RunBinary(args, "", 30);
}

// Counts newline characters, not pieces of text: a message without its closing newline gives 0, so
// expecting 1 also requires the line to be ended.
size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Two stations are needed because importing into the first would meet the five contacts already
// there; the second starts with no log at all.
TEST(AdifActions, FiveContactsExportedAndImportedIntoAnotherStationGiveTheSameLog) {
  TempDir first;
  TempDir second;
  TempDir files;
  first.Write(kLog, kFiveContacts);
  const std::string adif = (files.path() / "five.adi").string();

  const BinaryRun exported = Pelmo(first, {"--export-adif", adif});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_EQ(exported.out, "exported 5 contacts to " + adif + "\n");
  EXPECT_EQ(exported.err, "");
  const std::optional<std::string> text = files.Read("five.adi");
  ASSERT_TRUE(text);
  // Checked apart from the import, since a mistake shared by the writer and the reader would
  // survive the round trip unseen.
  EXPECT_EQ(adif_check::AdifRuleBreaks(*text), std::vector<std::string>{}) << *text;

  const BinaryRun imported = Pelmo(second, {"--import-adif", adif});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(imported.out, "imported 5 contacts from " + adif + "\n");
  EXPECT_EQ(second.Read(kLog), kFiveContacts);
  // Exporting must leave its source as it was, byte for byte.
  EXPECT_EQ(first.Read(kLog), kFiveContacts);
}

TEST(AdifActions, XlogsExportIsImportedWithOneLineOfWhatTheLogCouldNotKeep) {
  TempDir station;
  TempDir files;
  files.Write("xlog.adi", std::string(kXlogExport));
  const std::string adif = (files.path() / "xlog.adi").string();
  const BinaryRun imported = Pelmo(station, {"--import-adif", adif});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  // The whole line is compared, so the singular "contact", the order of the field names and the
  // count behind each are all fixed here.
  EXPECT_EQ(imported.out, "imported 1 contact from " + adif +
                              "; not kept: NAME (1), QTH (1), RST_RCVD (1), RST_SENT (1), "
                              "TIME_OFF (1), TX_PWR (1)\n");
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(station.Read(kLog), std::string(kXlogContact));
}

// Files as xlog and tlf wrote them (tests/e2e/loggers/README.md tells how): every contact is
// taken, and the one line names each field the log has no place for.
TEST(AdifActions, ExportsOfXlogAndTlfAreImportedWholeWithWhatTheLogCouldNotKeep) {
  struct Case {
    const char* file;
    // The tail of the success line, starting at the semicolon; the number behind a field is its
    // own count, so QTH (2) can stand beside three imported contacts.
    std::string not_kept;
    // The complete log expected afterwards, one row per contact ending in CR LF, with the mode
    // padded to five characters ("CW" plus three spaces).
    std::string log;
  };
  const Case cases[] = {
      {"xlog-2.0.24.adi", "; not kept: NAME (3), QTH (2), RST_RCVD (3), RST_SENT (3)",
       "\"DL1ABC\",\" 14.074\",\"FT8  \",\"14:02:00\",\"01-02-2027\",\"first FT8, 73 \xc3\xbc\"\r\n"
       "\"G4XYZ\",\" 7.03\",\"CW   \",\"21:25:00\",\"01-02-2027\",\"\"\r\n"
       "\"OH2BH/P\",\" 21.295\",\"SSB  \",\"00:15:00\",\"01-03-2027\",\"QSL via <bureau>\"\r\n"},
      {"tlf-1.4.1.adi", "; not kept: RST_RCVD (3), RST_SENT (3), SRX (3)",
       "\"DL1AB\",\" 7.1244\",\"SSB  \",\"03:49:00\",\"01-03-2027\",\"\"\r\n"
       "\"K1ABC\",\" 14.25\",\"SSB  \",\"03:49:00\",\"01-03-2027\",\"\"\r\n"
       "\"JA1XYZ\",\" 3.525\",\"CW   \",\"03:50:00\",\"01-03-2027\",\"\"\r\n"},
  };
  for (const Case& c : cases) {
    // A new station for each file, as the expected log holds that file's three contacts and no
    // others.
    TempDir station;
    const std::string adif = (SourceDir() / "tests/e2e/loggers" / c.file).string();
    const BinaryRun imported = Pelmo(station, {"--import-adif", adif});
    ASSERT_EQ(imported.exit_code, 0) << c.file << ": " << imported.err;
    EXPECT_EQ(imported.out, "imported 3 contacts from " + adif + c.not_kept + "\n") << c.file;
    EXPECT_EQ(imported.err, "") << c.file;
    EXPECT_EQ(station.Read(kLog), c.log) << c.file;
  }
}

TEST(AdifActions, AFailureIsOneLineOnStandardErrorWithExitCodeOneAndTheLogUntouched) {
  struct Case {
    const char* what;
    std::string adif;  // the file given, empty for none
    // The action first, then its path: the loop rewrites options[1] and leaves the rest alone. The
    // path here is relative, because the directories exist only once the case runs.
    std::vector<std::string> options;
    std::string error;  // the message besides the file's path
  };
  // In the bad record case the first contact is good and only the second has hour 25, so an
  // unchanged log shows that nothing is taken from a file that fails part way. The name calsign.DB
  // differs from the log's in case alone and must still be recognised as the log.
  const Case cases[] = {
      {"a bad record",
       "<CALL:2>K1 <QSO_DATE:8>19960101 <TIME_ON:4>1200 <EOR>\r\n"
       "<CALL:2>K2 <QSO_DATE:8>19960101 <TIME_ON:4>2500 <EOR>\r\n",
       {"--import-adif", "in.adi"},
       " line 2: TIME_ON '2500' is not a time HHMM or HHMMSS"},
      {"no such file", "", {"--import-adif", "missing.adi"}, "pelmo: there is no ADIF file "},
      {"the log itself",
       "",
       {"--export-adif", "STATION/calsign.DB"},
       " is one of the station's own files; name another file"},
      // Written over, each became a regular file (/dev/null too, for root).
      {"a FIFO", "", {"--export-adif", "fifo.adi"}, " is a FIFO; name another file"},
      {"a symlink to a device",
       "",
       {"--export-adif", "null.adi"},
       " is a symlink; name another file"},
      {"a symlink to nothing",
       "",
       {"--export-adif", "dangling.adi"},
       " is a symlink; name another file"},
  };
  for (const Case& c : cases) {
    TempDir station;
    TempDir work;
    station.Write(kLog, kFiveContacts);
    if (!c.adif.empty()) work.Write("in.adi", c.adif);
    // Opening a FIFO for writing normally blocks until a reader comes, so an export that merely
    // tried it could hang instead of reporting an error.
    ASSERT_EQ(mkfifo((work.path() / "fifo.adi").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", work.path() / "null.adi");
    // The link's target is never created by the test; a write that followed the link would make
    // "gone" appear, which the last check of the loop looks for.
    std::filesystem::create_symlink(work.path() / "gone", work.path() / "dangling.adi");
    std::vector<std::string> options = c.options;
    const std::string station_prefix = "STATION/";
    // rfind with position 0 tests for a prefix. "STATION/calsign.DB" becomes calsign.DB in the
    // station's directory, while a plain name such as "fifo.adi" lands in the work directory.
    if (options[1].rfind(station_prefix, 0) == 0) {
      options[1] = (station.path() / options[1].substr(station_prefix.size())).string();
    } else {
      options[1] = (work.path() / options[1]).string();
    }
    const BinaryRun run = Pelmo(station, options);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(Lines(run.err), 1u) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
    // The path is looked for separately from the message, since it contains a temporary directory
    // known only at run time.
    EXPECT_NE(run.err.find(options[1]), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(station.Read(kLog), kFiveContacts) << c.what;
    EXPECT_TRUE(std::filesystem::is_fifo(work.path() / "fifo.adi")) << c.what;
    // is_symlink looks at the link itself without following it, so a regular file put in its place
    // would fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(work.path() / "null.adi")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(work.path() / "gone")) << c.what;
  }
}

// The trace and the screenshot start their files anew: a FIFO, a device or a symlink (one that
// leads to a station file not there yet, too) is refused before anything runs.
TEST(OutputFiles, TheTraceAndTheScreenshotAreANewNameOrARegularFile) {
  struct Case {
    const char* option;
    const char* file;
    const char* fault;
  };
  const Case cases[] = {
      {"--trace", "fifo.log", "is a FIFO"},
      {"--trace", "dangling.log", "is a symlink"},
      {"--screenshot", "fifo.png", "is a FIFO"},
      {"--screenshot", "null.png", "is a symlink"},
  };
  for (const Case& c : cases) {
    TempDir station;
    TempDir work;
    ASSERT_EQ(mkfifo((work.path() / "fifo.log").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((work.path() / "fifo.png").c_str(), 0600), 0);
    // Points at a station file that does not exist yet, so opening the trace through the link
    // would create VOLK.CFG; its absence is checked at the end.
    std::filesystem::create_symlink(station.path() / "VOLK.CFG", work.path() / "dangling.log");
    std::filesystem::create_symlink("/dev/null", work.path() / "null.png");
    const std::string path = (work.path() / c.file).string();
    const BinaryRun run = Pelmo(station, {"--sim", "--ui", "headless", c.option, path});
    // Exit code 2 marks a refused command line, in contrast to the 1 of an ADIF action that
    // failed.
    EXPECT_EQ(run.exit_code, 2) << c.file;
    EXPECT_EQ(Lines(run.err), 1u) << c.file << ": " << run.err;
    EXPECT_NE(run.err.find(path + " " + c.fault + "; name another file"), std::string::npos)
        << c.file << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(station.path() / "VOLK.CFG")) << c.file;
  }
}

// The pair is refused as a whole with exit code 2, so neither action may report a result of its
// own: standard error holds exactly this one line.
TEST(AdifActions, BothActionsAtOnceAreAnOptionFault) {
  TempDir station;
  const BinaryRun run = Pelmo(station, {"--export-adif", "a.adi", "--import-adif", "b.adi"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err, "pelmo: --export-adif and --import-adif cannot be given together\n");
}

}  // namespace
}  // namespace pelmo::e2e
