/*
 * Checks the console's numbered file channels and its calls on whole files, working on real files
 * in a temporary station directory. A typical test plants files, opens a channel in input, output
 * or append mode, reads or writes through it, closes it, and then looks at the bytes left on the
 * disk. Failures arrive as DeviceError exceptions, which ErrorOf turns into numbers to compare.
 * Written text may stay buffered until a flush or close, so the disk is examined after one of
 * these. The name LPT1 leads to the printer instead of a file.
 */
#include "device/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "device/device_error.h"
#include "tests/setup/file_size_limit.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// The error number a call raises, or 0 when it raises none.
template <typename F>
int ErrorOf(F&& call) {
  // Only DeviceError is turned into a number. An exception of another type passes through and
  // fails the test, so it cannot be mistaken for success.
  try {
    call();
  } catch (const DeviceError& e) {
    return e.number();
  }
  return 0;
}

// The channel must be open for input. The end is tested before each read, because a read at the
// end raises an error instead of giving an empty field.
std::vector<std::string> ReadAllFields(Console& c, int channel) {
  std::vector<std::string> fields;
  while (!c.AtEndOfFile(channel)) fields.push_back(c.ReadField(channel));
  return fields;
}

TEST(DosFiles, FieldsAreReadAsInputHashReadsThem) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> fields;
  };
  // A comma or a line end closes a field, and the line end after the last field adds no empty one.
  // Thus ,a,"",b gives four fields: nothing before the first comma, a, the empty quotes, and b.
  // Blanks around a field are dropped, but those inside quotes stay, as in " 14.25". A quote left
  // open takes in commas but not the line end.
  const Case cases[] = {
      {"configuration line", "\"1\",\"3\",\"Y\",\"N\"\r\n", {"1", "3", "Y", "N"}},
      {"unquoted, blanks around", "  abc , def\r\nghi", {"abc", "def", "ghi"}},
      {"comma inside quotes", "\"a,b\",c\r\n", {"a,b", "c"}},
      {"numbers over lines", "1,2\r\n3,4\r\n", {"1", "2", "3", "4"}},
      {"blank after closing quote", "\"x\" ,y\r\n", {"x", "y"}},
      {"empty fields", ",a,\"\",b\r\n", {"", "a", "", "b"}},
      {"quote left open ends with its line", "\"open,x\r\n\"next\"\r\n", {"open,x", "next"}},
      {"line feeds only", "\"1\",\"2\"\n\"3\"\n", {"1", "2", "3"}},
      {"log record",
       "\"XY1Z\",\" 14.25\",\"USB  \",\"12:00:00\"\r\n",
       {"XY1Z", " 14.25", "USB  ", "12:00:00"}},
  };
  for (const Case& c : cases) {
    TestConsole t;
    t.WriteFile("f.txt", c.bytes);
    t.console.OpenFile(1, "f.txt", FileMode::kInput);
    EXPECT_EQ(ReadAllFields(t.console, 1), c.fields) << c.what;
    EXPECT_EQ(ErrorOf([&] { t.console.ReadField(1); }), kErrPastEndOfFile) << c.what;
    t.console.CloseFile(1);
  }
}

TEST(DosFiles, LinesComeWithoutTheirEndsAndStopAtTheEnd) {
  TestConsole t;
  t.WriteFile("f.txt", "first line\r\n\r\n \"quoted\", kept \r\nlf only\nlast");
  t.console.OpenFile(2, "F.TXT", FileMode::kInput);
  std::vector<std::string> lines;
  while (!t.console.AtEndOfFile(2)) lines.push_back(t.console.ReadLine(2));
  // A blank line comes back as an empty string, so only AtEndOfFile can tell it from the end.
  // Blanks and quotes stay, unlike in ReadField, and the last line counts even without a line end.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"first line", "", " \"quoted\", kept ", "lf only", "last"}));
  EXPECT_EQ(ErrorOf([&] { t.console.ReadLine(2); }), kErrPastEndOfFile);
}

TEST(DosFiles, TheRestOfAFileComesWithItsLineEndsAsTheyStand) {
  TestConsole t;
  t.WriteFile("f.txt", "first\r\nsecond\rthird\nlast");
  t.console.OpenFile(1, "f.txt", FileMode::kInput);
  EXPECT_EQ(t.console.ReadLine(1), "first");
  // ReadLine has taken the CR LF after first, so the rest begins at second. The lone CR is no line
  // end here and is handed over as it stands.
  EXPECT_EQ(t.console.ReadRest(1), "second\rthird\nlast");
  EXPECT_TRUE(t.console.AtEndOfFile(1));
  // At the end ReadRest gives an empty string, where ReadLine and ReadField raise an error.
  EXPECT_EQ(t.console.ReadRest(1), "");
  t.console.CloseFile(1);
  t.console.OpenFile(1, "f.txt", FileMode::kOutput);
  EXPECT_EQ(ErrorOf([&] { t.console.ReadRest(1); }), kErrBadFileMode);
}

TEST(DosFiles, EmptyFileIsAtItsEndAtOnce) {
  TestConsole t;
  t.WriteFile("DUMMY.SCF", "");
  t.console.OpenFile(1, "dummy.scf", FileMode::kInput);
  // With no bytes in the file the end is reached before the first read, so a loop that tests the
  // end first never runs its body.
  EXPECT_TRUE(t.console.AtEndOfFile(1));
  EXPECT_EQ(t.console.FileLength(1), 0);
  EXPECT_EQ(ErrorOf([&] { t.console.ReadLine(1); }), kErrPastEndOfFile);
}

TEST(DosFiles, NamesMatchWithoutCaseAndNewFilesGetTheExactName) {
  TestConsole t;
  t.WriteFile("volk.cfg", "\"2\"\r\n");
  t.console.OpenFile(1, "VOLK.CFG", FileMode::kInput);
  EXPECT_EQ(t.console.ReadField(1), "2");
  t.console.CloseFile(1);

  t.console.OpenFile(1, "Volk.Cfg", FileMode::kOutput);  // rewrites the existing file
  t.console.WriteText(1, "\"1\"", true);
  t.console.CloseFile(1);
  EXPECT_EQ(t.ReadFile("volk.cfg"), "\"1\"\r\n");
  // The file keeps the spelling it had on the disk; a second file beside it would make later
  // lookups ambiguous.
  EXPECT_FALSE(t.FileExists("Volk.Cfg"));

  // Opening for append creates a missing file even when nothing is written to it.
  t.console.OpenFile(1, "DUMMY.MEM", FileMode::kAppend);
  t.console.CloseFile(1);
  EXPECT_TRUE(t.FileExists("DUMMY.MEM"));
  EXPECT_EQ(t.console.ResolveFileName("dummy.mem"), t.dir.path() / "DUMMY.MEM");
}

TEST(DosFiles, TwoSpellingsPreferTheExactOne) {
  TestConsole t;
  // This needs a file system that tells upper from lower case, or the second write would overwrite
  // the first.
  t.WriteFile("a.mem", "lower");
  t.WriteFile("A.MEM", "upper");
  t.console.OpenFile(1, "A.MEM", FileMode::kInput);
  EXPECT_EQ(t.console.ReadLine(1), "upper");
}

TEST(DosFiles, FailuresCarryTheirErrorNumbers) {
  TestConsole t;
  std::filesystem::create_directory(t.dir.path() / "SUB");
  struct Case {
    const char* name;
    FileMode mode;
    int error;
  };
  // Names with a slash or a backslash are refused even when the directory exists, as SUB does for
  // sub/x.txt, so a station file cannot lie outside the station directory. LPT1 is known in any
  // case of letters and can only be written to.
  const Case cases[] = {
      {"MISSING.SCF", FileMode::kInput, kErrFileNotFound},
      {"../escape.txt", FileMode::kOutput, kErrPathAccess},
      {"..", FileMode::kInput, kErrPathAccess},
      {"sub/x.txt", FileMode::kOutput, kErrPathAccess},
      {"/etc/passwd", FileMode::kInput, kErrPathAccess},
      {"..\\x.txt", FileMode::kOutput, kErrPathAccess},
      {"", FileMode::kOutput, kErrPathAccess},
      {"sub", FileMode::kInput, kErrPathAccess},  // a directory, found without regard to case
      {"SUB", FileMode::kOutput, kErrPathAccess},
      {"lpt1", FileMode::kInput, kErrBadFileMode},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { t.console.OpenFile(3, c.name, c.mode); }), c.error) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(t.dir.path().parent_path() / "escape.txt"));
  // Channel 9 was never opened. Reading it gives the same number as reading channel 1 below, which
  // is open for output.
  EXPECT_EQ(ErrorOf([&] { t.console.ReadLine(9); }), kErrBadFileMode);
  t.console.OpenFile(1, "NEW.TXT", FileMode::kOutput);
  EXPECT_EQ(ErrorOf([&] { t.console.OpenFile(1, "OTHER.TXT", FileMode::kOutput); }),
            kErrFileAlreadyOpen);
  EXPECT_EQ(ErrorOf([&] { t.console.ReadLine(1); }), kErrBadFileMode);
}

// A name typed or read from a file may hold escape sequences: quoted in a message it is shown,
// not obeyed, and a long one is cut.
TEST(DosFiles, NamesInMessagesAreMadeVisibleAndCut) {
  TestConsole t;
  const std::string title = "\x1b]0;owned\x07";
  // Each call puts the name into a message by another route: a file that is not there, a pattern
  // without a match, and a read at the end of an empty file.
  const std::string calls[] = {"open", "list", "past end"};
  t.WriteFile(title + ".SCF", "");
  for (const std::string& call : calls) {
    std::string message;
    try {
      if (call == "open") t.console.OpenFile(1, title + std::string(10000, 'x'), FileMode::kInput);
      if (call == "list") t.console.ListFiles(title + "*.MEM");
      if (call == "past end") {
        t.console.OpenFile(2, title + ".SCF", FileMode::kInput);
        t.console.ReadLine(2);
      }
    } catch (const DeviceError& e) {
      message = e.what();
    }
    // ESC is shown as ^[ and BEL as ^G. The name in the open case has 10000 more characters after
    // the title, so the cut must keep the beginning of the name.
    EXPECT_NE(message.find("^[]0;owned^G"), std::string::npos) << call << ": " << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << call;
    EXPECT_LT(message.size(), 200u) << call;
  }
}

TEST(DosFiles, SystemFailuresBecomeThePcsFileErrorNumbers) {
  struct Case {
    int errno_value;
    int error;
  };
  // A full disk or any other file failure must not read as a fault of a device such as the
  // radio's line (57, 68), which ends the program on the link error screen.
  const Case cases[] = {
      {ENOENT, kErrFileNotFound}, {EACCES, kErrPathAccess}, {EISDIR, kErrPathAccess},
      {ENOSPC, kErrDiskFull},     {EDQUOT, kErrDiskFull},   {EFBIG, kErrDiskFull},
      {EIO, kErrDeviceIo},        {EMFILE, kErrPathAccess}, {EBUSY, kErrPathAccess},
  };
  // A used-up quota and a write past the file size limit (EFBIG) count as a full disk, since in
  // each case there is no more room for the file.
  for (const Case& c : cases) EXPECT_EQ(DosErrorNumber(c.errno_value), c.error) << c.errno_value;
}

TEST(DosFiles, WritingAppendingFlushingAndLength) {
  TestConsole t;
  t.console.OpenFile(1, "CALSIGN.db", FileMode::kAppend);
  t.console.WriteText(1, "\"XY1Z\",", false);
  t.console.WriteText(1, "\"RST 599\"", true);
  // The length includes text not yet flushed: 7 bytes for the quoted call sign and its comma, 9
  // for the quoted report and 2 for CR LF make 18.
  EXPECT_EQ(t.console.FileLength(1), 18);
  t.console.FlushFile(1);  // on the disk before the file is closed
  EXPECT_EQ(t.ReadFile("CALSIGN.db"), "\"XY1Z\",\"RST 599\"\r\n");
  t.console.CloseFile(1);

  t.console.OpenFile(1, "calsign.db", FileMode::kAppend);
  t.console.WriteText(1, "second", true);
  // Closing all channels must write out what is still buffered, just as closing a single one does.
  t.console.CloseAllFiles();
  EXPECT_EQ(t.ReadFile("CALSIGN.db"), "\"XY1Z\",\"RST 599\"\r\nsecond\r\n");

  t.console.OpenFile(1, "CALSIGN.DB", FileMode::kOutput);  // output empties it
  // The file is emptied by the opening itself, not by the first write or the close.
  EXPECT_EQ(t.console.FileLength(1), 0);
  t.console.CloseFile(1);
  EXPECT_EQ(t.ReadFile("CALSIGN.db"), "");
}

// A station file is opened only as a regular file and never waits to be: a FIFO (M P of a
// FIFO.MEM held the program with the radio keyed), a device (a symlink to /dev/zero fed it until
// memory ran out) or a directory is error 75, for reading and for appending alike.
TEST(DosFiles, OnlyARegularFileIsOpenedAndNothingWaits) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  };
  const Case cases[] = {
      {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"symlink to /dev/zero",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
  };
  for (const Case& c : cases) {
    // Opening a FIFO with nobody at its other end normally blocks, so a wait would show here as a
    // test that hangs. For the symlink it is the target that counts, not the link.
    for (const FileMode mode : {FileMode::kInput, FileMode::kAppend}) {
      TestConsole t;
      c.make(t.dir.path() / "ST.MEM");
      EXPECT_EQ(ErrorOf([&] { t.console.OpenFile(1, "ST.MEM", mode); }), kErrPathAccess) << c.what;
      // The channel was not taken.
      t.WriteFile("OTHER.MEM", "x");
      // The same channel is used again on purpose: had the failed open kept it, this one would
      // raise kErrFileAlreadyOpen.
      EXPECT_EQ(ErrorOf([&] { t.console.OpenFile(1, "OTHER.MEM", FileMode::kInput); }), 0)
          << c.what;
    }
  }
}

TEST(DosFiles, AFileLongerThanItsReaderTakesIsError75) {
  TestConsole t;
  t.WriteFile("T.SCF", std::string(1000, 'x'));
  // The limit itself is still allowed: 1000 bytes are refused with a limit of 999 and accepted
  // with 1000. The refusal also leaves channel 1 free for the second open.
  EXPECT_EQ(ErrorOf([&] { t.console.OpenFile(1, "T.SCF", FileMode::kInput, 999); }),
            kErrPathAccess);
  t.console.OpenFile(1, "T.SCF", FileMode::kInput, 1000);
  EXPECT_EQ(t.console.ReadLine(1).size(), 1000u);
}

// A failed append (the disk full half-way through a record) leaves the file as it was before it:
// the bytes that went out are taken off again, so no half record is left for the next append to
// run into; what an earlier flush put on the disk stays.
TEST(DosFiles, AFailedAppendLeavesTheFileAsItWas) {
  const std::string old_log = "\"W1AW\",\"1\"\r\n";
  const std::string record(30, 'r');
  // The buffered record can meet the full disk in a flush or in a close, and both must undo the
  // partial write.
  for (const bool fail_at_close : {false, true}) {
    TestConsole t;
    t.WriteFile("CALSIGN.db", old_log);
    t.console.OpenFile(1, "CALSIGN.db", FileMode::kAppend);
    t.console.WriteText(1, "flushed", true);
    t.console.FlushFile(1);
    // These are 12 + 9 = 21 bytes. The record with its CR LF needs 32 more, but the limit below
    // stands at 21 + 15 = 36, so the write breaks off part-way.
    const std::string kept = old_log + "flushed\r\n";
    {
      // Room for half the record.
      const FileSizeLimit disk_fills_up(kept.size() + record.size() / 2);
      // This call stands outside ErrorOf, so it must not raise: the text is only buffered, and the
      // failure comes with the flush or close.
      t.console.WriteText(1, record, true);
      const int number = ErrorOf([&] {
        if (fail_at_close) {
          t.console.CloseFile(1);
        } else {
          t.console.FlushFile(1);
        }
      });
      EXPECT_EQ(number, kErrDiskFull) << fail_at_close;
      EXPECT_EQ(t.ReadFile("CALSIGN.db"), kept) << fail_at_close;
    }
    // Nothing of the failed record comes out later either.
    t.console.CloseAllFiles();
    // The size limit ended with the block above, so there is room again. A record still held in
    // the buffer would have reached the file in this last close.
    EXPECT_EQ(t.ReadFile("CALSIGN.db"), kept) << fail_at_close;
  }
}

// A temporary is made new beside its file under a name of this process alone: nothing planted
// at such a name is written through, and a file that is no regular file is not replaced.
TEST(DosFiles, ATemporaryIsMadeNewAndReplacesOnlyARegularFile) {
  TestConsole t;
  TempDir outside;
  outside.Write("victim", "precious");
  // The link has the plain name a temporary might be given. Were that name used, the writes below
  // would go through the link and destroy victim.
  std::filesystem::create_symlink(outside.path() / "victim", t.dir.path() / "SV.MEM$");
  const std::string first = t.console.OpenTemporaryFile(1, "SV.MEM");
  const std::string second = t.console.OpenTemporaryFile(2, "SV.MEM");
  // Both temporaries belong to the same file and are open at once, so they need names of their
  // own, or one would overwrite the other.
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind("SV.MEM$", 0), 0u) << first;
  EXPECT_NE(first, "SV.MEM$");
  t.console.WriteText(1, "one", true);
  t.console.WriteText(2, "two", true);
  t.console.CloseAllFiles();
  // SV.MEM does not exist yet, so this first call just puts the file in place; the second one
  // replaces a file that is there.
  t.console.ReplaceFile(first, "SV.MEM");
  EXPECT_EQ(t.ReadFile("SV.MEM"), "one\r\n");
  t.console.ReplaceFile(second, "SV.MEM");
  EXPECT_EQ(t.ReadFile("SV.MEM"), "two\r\n");
  EXPECT_EQ(outside.Read("victim"), "precious");

  ASSERT_EQ(mkfifo((t.dir.path() / "FIFO.MEM").c_str(), 0600), 0);
  // The refusal comes when the temporary is opened, before any text is written, and not as late as
  // ReplaceFile.
  EXPECT_EQ(ErrorOf([&] { t.console.OpenTemporaryFile(1, "FIFO.MEM"); }), kErrPathAccess);
  std::filesystem::create_symlink("/dev/null", t.dir.path() / "NULL.ADI");
  EXPECT_EQ(ErrorOf([&] { t.console.OpenTemporaryFile(1, "NULL.ADI"); }), kErrPathAccess);
  EXPECT_TRUE(std::filesystem::is_symlink(t.dir.path() / "NULL.ADI"));
}

TEST(DosFiles, SizeOfAFileWithoutCreatingIt) {
  TestConsole t;
  // A missing file gives nullopt rather than a length of 0, and asking must not create it as
  // opening for append would.
  EXPECT_EQ(t.console.FileSize("NAME.SCF"), std::nullopt);
  EXPECT_FALSE(t.FileExists("NAME.SCF"));
  t.WriteFile("name.scf", "0123456789");
  EXPECT_EQ(t.console.FileSize("NAME.SCF"), 10);
}

TEST(DosFiles, ReplaceFilePutsTheNewFileInPlaceOfTheOld) {
  TestConsole t;
  t.WriteFile("save.mem", "old");
  t.console.OpenFile(1, "SAVE.TMP", FileMode::kOutput);
  t.console.WriteText(1, "new", true);
  t.console.CloseFile(1);
  // The new contents take over the old file's spelling, save.mem, and the temporary name is gone
  // afterwards. The channel is closed first so that the whole text is in the file.
  t.console.ReplaceFile("SAVE.TMP", "SAVE.MEM");
  EXPECT_EQ(t.ReadFile("save.mem"), "new\r\n");
  EXPECT_FALSE(t.FileExists("SAVE.TMP"));
  EXPECT_FALSE(t.FileExists("SAVE.MEM"));
}

TEST(DosFiles, ListFilesWritesColumnsAndTheFreeSpaceLine) {
  TestConsole t;
  for (const char* name : {"b.scf", "A.SCF", "C.SCF", "X.MEM", "D.SCF", "E.SCF", "F.SCF"}) {
    t.WriteFile(name, "");
  }
  std::filesystem::create_directory(t.dir.path() / "DIR.SCF");  // not a file: not listed
  t.console.Locate(15, 1);
  t.console.ListFiles("*.scf");
  std::string row15;
  // The names are sorted without regard to case, so b stands between A and C. Five columns of 16
  // fill the 80 characters of the row, and the sixth name starts the next one.
  for (const char* name : {"A.SCF", "b.scf", "C.SCF", "D.SCF", "E.SCF"}) {
    row15 += name + std::string(11, ' ');  // columns 16 characters wide
  }
  EXPECT_EQ(t.Row(15), row15);
  EXPECT_EQ(t.Row(16), "F.SCF" + std::string(75, ' '));
  const std::string free_line = t.Row(17);
  // The amount of free space depends on the machine, so only its form is checked: some digits from
  // the first column on, then the words.
  const size_t digits = free_line.find_first_not_of("0123456789");
  EXPECT_GT(digits, 0u);
  EXPECT_EQ(free_line.substr(digits, 11), " Bytes free");
  EXPECT_EQ(t.Row(18), std::string(80, ' '));
}

TEST(DosFiles, ListFilesStopsByRow23) {
  TestConsole t;
  for (int i = 100; i < 160; ++i)
    t.WriteFile(std::string(1, 'F').append(std::to_string(i)) + ".MEM", "");
  t.console.Locate(15, 1);
  t.console.ListFiles("*.MEM");
  // Rows 15 to 23 hold 9 * 5 = 45 names, F100 to F144, and the last one starts at offset 4 * 16 =
  // 64. F145 to F159 are left out, which keeps row 24 for the free space and row 25 untouched.
  EXPECT_EQ(t.Row(23).substr(64, 7), "F144.ME");  // 9 rows of 5 names
  EXPECT_NE(t.Row(24).find(" Bytes free"), std::string::npos);
  EXPECT_EQ(t.Row(25), std::string(80, ' '));
}

TEST(DosFiles, ListFilesWithNoMatchIsError53AndWritesNothing) {
  TestConsole t;
  t.WriteFile("A.SCF", "");
  t.console.Locate(15, 1);
  EXPECT_EQ(ErrorOf([&] { t.console.ListFiles("*.MEM"); }), kErrFileNotFound);
  EXPECT_EQ(t.Row(15), std::string(80, ' '));
  // The search for matches must come before any output: on an error even the cursor stays where it
  // was.
  EXPECT_EQ(t.console.screen().cursor_row(), 15);
  EXPECT_EQ(t.console.screen().cursor_col(), 1);
}

TEST(DosFiles, DeleteFilesRemovesTheMatchingFilesOnly) {
  TestConsole t;
  for (const char* name : {"KEEP.MEM", "gone.mem", "A.SCF", "B.SCF", "A.SCX"})
    t.WriteFile(name, "x");
  t.console.DeleteFiles("GONE.MEM");
  EXPECT_FALSE(t.FileExists("gone.mem"));
  EXPECT_TRUE(t.FileExists("KEEP.MEM"));
  t.console.DeleteFiles("*.scf");
  EXPECT_FALSE(t.FileExists("A.SCF"));
  EXPECT_FALSE(t.FileExists("B.SCF"));
  EXPECT_TRUE(t.FileExists("A.SCX"));
  EXPECT_EQ(ErrorOf([&] { t.console.DeleteFiles("GONE.MEM"); }), kErrFileNotFound);
  // A pattern that leads out of the station directory is refused as a path error, before it can
  // match a file there.
  EXPECT_EQ(ErrorOf([&] { t.console.DeleteFiles("../*"); }), kErrPathAccess);
}

TEST(DosFiles, WildcardsMatchWithoutCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // A star may stand for nothing, so *.SCF matches .SCF, while a question mark needs exactly one
  // character, so T?ST does not match tst. The whole name must be used up, which rules out
  // TEST.SCFX.
  const Case cases[] = {
      {"*.SCF", "test.scf", true},  {"*.SCF", "TEST.SCFX", false}, {"*.SCF", ".SCF", true},
      {"T?ST.*", "test.mem", true}, {"T?ST.*", "tst.mem", false},  {"*", "anything", true},
      {"A*B*C", "aXXbYYc", true},   {"A*B*C", "aXXbYY", false},    {"DUMMY.MEM", "dummy.mem", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST(DosFiles, PrinterCollectsOneJobUntilClose) {
  TestConsole t;
  t.console.OpenFile(2, "LPT1", FileMode::kOutput);
  t.console.WriteText(2, "     Log File Print 12-31-95", true);
  t.console.WriteText(2, "XY1Z", false);
  t.console.WriteText(2, " 14.25", true);
  // Text for the printer is held back until the close, so that pieces written one by one arrive as
  // a single job. Its lines end in LF alone, not in CR LF as in files.
  EXPECT_TRUE(t.printer.jobs.empty());
  t.console.CloseFile(2);
  ASSERT_EQ(t.printer.jobs.size(), 1u);
  EXPECT_EQ(t.printer.jobs[0], "     Log File Print 12-31-95\nXY1Z 14.25\n");
  EXPECT_FALSE(t.FileExists("LPT1"));
}

TEST(DosFiles, PrinterFailureComesAtCloseAndFreesTheChannel) {
  TestConsole t;
  t.printer.fail_with = kErrDeviceUnavailable;
  t.console.OpenFile(2, "lpt1", FileMode::kAppend);
  t.console.WriteText(2, "line", true);
  // The close raises the printer's error but must still give up the channel, or the open of the
  // retry would fail with kErrFileAlreadyOpen.
  EXPECT_EQ(ErrorOf([&] { t.console.CloseFile(2); }), kErrDeviceUnavailable);
  t.printer.fail_with.reset();
  t.console.OpenFile(2, "lpt1", FileMode::kOutput);  // the retry can open it again
  t.console.WriteText(2, "line", true);
  t.console.CloseFile(2);
  // Only the retry has produced a job; the text of the failed one is not sent again.
  EXPECT_EQ(t.printer.jobs.size(), 1u);
}

}  // namespace
}  // namespace pelmo
