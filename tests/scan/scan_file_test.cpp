/*
 * Checks the text form of a scan entry, the rule for scan file names, and how a scan file on disk
 * behaves while it is read, written, replaced or deleted. The line tests work on strings alone,
 * while the disk tests each make a TestConsole and look at the bytes and names left in its
 * directory. TwentyMetrePhone and its fixed line anchor both halves, and Described varies the
 * description where entries must differ. WriteEntries and ReadAll run the order a ScanFile is used
 * in: open, append or read, then close.
 */
#include "scan/scan_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// 14.200.00 to 14.350.00 MHz by 5.00 kHz, USB, three passes.
ScanEntry TwentyMetrePhone() {
  return {{"1", "4", "2", "0", "0", "0", "0"},
          {"1", "4", "3", "5", "0", "0", "0"},
          {"0", "5", "0", "0"},
          "0500",
          "2",
          "3",
          "20M PHONE"};
}

// The 22 fields are 7 start digits, 7 stop digits, 4 step digits, three single fields and the
// description. CR LF ends the line and is part of what FormatScanLine returns.
constexpr char kTwentyMetrePhoneLine[] =
    "\"1\",\"4\",\"2\",\"0\",\"0\",\"0\",\"0\",\"1\",\"4\",\"3\",\"5\",\"0\",\"0\",\"0\","
    "\"0\",\"5\",\"0\",\"0\",\"0500\",\"2\",\"3\",\"20M PHONE\"\r\n";

ScanEntry Described(std::string description) {
  ScanEntry entry = TwentyMetrePhone();
  entry.description = std::move(description);
  return entry;
}

std::vector<std::string> FileNames(const TestConsole& t) {
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(t.dir.path())) {
    names.push_back(file.path().filename().string());
  }
  // directory_iterator gives names in no specified order, so they are sorted to compare equal to a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Reads until ReadNext gives nullopt, which marks the end of the file and not a blank line in it.
std::vector<ScanEntry> ReadAll(TestConsole& t, const std::string& name) {
  ScanFile file(t.console);
  file.OpenForReading(name);
  std::vector<ScanEntry> entries;
  while (std::optional<ScanEntry> entry = file.ReadNext()) entries.push_back(*entry);
  file.Close();
  return entries;
}

// With an empty list the file is opened and closed without one Append, the case of a scan left
// before its first entry.
void WriteEntries(TestConsole& t, const std::string& name, const std::vector<ScanEntry>& entries) {
  ScanFile file(t.console);
  file.OpenForWriting(name);
  EXPECT_TRUE(file.is_open());
  for (const ScanEntry& entry : entries) file.Append(entry);
  file.Close();
  EXPECT_FALSE(file.is_open());
}

TEST(ScanLine, TheTwentyMetrePhoneRangeIsWrittenByteForByte) {
  EXPECT_EQ(FormatScanLine(TwentyMetrePhone()), kTwentyMetrePhoneLine);
  EXPECT_EQ(ParseScanLine(kTwentyMetrePhoneLine), TwentyMetrePhone());
}

TEST(ScanLine, EntriesReadBackAsTheyWereWritten) {
  struct Case {
    const char* what;
    ScanEntry entry;
    ScanEntry read_back;
  };
  ScanEntry forty = TwentyMetrePhone();
  // Reads as 07.050.00 MHz; the leading 0 must survive because each digit has a fixed place in the
  // line.
  forty.start_digits = {"0", "7", "0", "5", "0", "0", "0"};
  forty.stop_digits = {"0", "7", "0", "5", "0", "0", "0"};
  const Case cases[] = {
      {"commas stay inside the quoted field", Described("CW, RTTY, PSK"),
       Described("CW, RTTY, PSK")},
      {"below 10 MHz the leading 0 is kept", forty, forty},
      {"an empty description", Described(""), Described("")},
      {"a double quote is never stored", Described("SAY \"HI\""), Described("SAY HI")},
  };
  for (const Case& c : cases) {
    const std::string line = FormatScanLine(c.entry);
    // Two quotes for each of the 22 fields make 44. A quote let through from a description would
    // raise the count and end its field early on reading.
    EXPECT_EQ(std::count(line.begin(), line.end(), '"'), 2 * kScanFileFields) << c.what;
    EXPECT_EQ(ParseScanLine(line), c.read_back) << c.what;
  }
  // Seven quoted digits of 3 characters and the 6 commas between them make 27.
  EXPECT_EQ(FormatScanLine(forty).substr(0, 27), "\"0\",\"7\",\"0\",\"5\",\"0\",\"0\",\"0\"");
}

TEST(ScanLine, HandEditedLinesAreTakenAsTheyAre) {
  struct Case {
    const char* line;
    std::optional<ScanEntry> entry;
  };
  ScanEntry short_entry;
  // The line stops after two fields, so the other five start digits stay empty strings and the
  // remaining members keep their defaults.
  short_entry.start_digits = {"1", "4", "", "", "", "", ""};
  ScanEntry unquoted = TwentyMetrePhone();
  unquoted.description = "20M";
  // Blank lines give no entry, short lines leave the rest empty, blanks around unquoted fields are
  // dropped, and fields after the 22nd are ignored.
  const Case cases[] = {
      {"", std::nullopt},
      {"   \r", std::nullopt},
      {"\"1\",\"4\"", short_entry},
      {"1 , 4", short_entry},
      {"1,4,2,0,0,0,0,1,4,3,5,0,0,0,0,5,0,0,0500,2,3, 20M \r", unquoted},
      {"1,4,2,0,0,0,0,1,4,3,5,0,0,0,0,5,0,0,0500,2,3,\"20M\",\"more\",\"fields\"", unquoted},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseScanLine(c.line), c.entry) << c.line;
}

TEST(ScanFileName, IsTheTypedCharactersInUpperCaseWithTheExtension) {
  struct Case {
    const char* typed;
    std::optional<std::string> name;
  };
  // One to eight characters pass: 12345678 is accepted and 123456789 refused. A dot, blank or
  // slash is refused too, so a typed name cannot bring its own extension or a path.
  const Case cases[] = {
      {"ab_1", "AB_1.SCF"},         {"z", "Z.SCF"},        {"dx-40m", "DX-40M.SCF"},
      {"12345678", "12345678.SCF"}, {"", std::nullopt},    {"123456789", std::nullopt},
      {"a.b", std::nullopt},        {"a b", std::nullopt}, {"..", std::nullopt},
      {"a/b", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanFileName(c.typed), c.name) << c.typed;
}

TEST(ScanDescription, RefusesTheDoubleQuoteAndControlKeys) {
  EXPECT_TRUE(IsDescriptionCharacter('A'));
  EXPECT_TRUE(IsDescriptionCharacter(','));
  EXPECT_TRUE(IsDescriptionCharacter(' '));
  EXPECT_FALSE(IsDescriptionCharacter('"'));
  EXPECT_FALSE(IsDescriptionCharacter('\r'));
  EXPECT_FALSE(IsDescriptionCharacter('\x1b'));
  EXPECT_FALSE(IsDescriptionCharacter('\b'));
}

// Only the size decides: TEN.SCF holds no valid entry line yet counts as usable at exactly 10
// bytes, while 9 bytes fail. LOWER.SCF is found as lower.scf.
TEST(ScanFileUsable, NeedsTenBytesAndCreatesNothing) {
  TestConsole t;
  t.WriteFile("DUMMY.SCF", "");
  t.WriteFile("NINE.SCF", "123456789");
  t.WriteFile("TEN.SCF", "1234567890");
  t.WriteFile("lower.scf", kTwentyMetrePhoneLine);
  const std::vector<std::string> before = FileNames(t);
  struct Case {
    const char* name;
    bool usable;
  };
  const Case cases[] = {
      {"DUMMY.SCF", false}, {"NINE.SCF", false}, {"TEN.SCF", true},
      {"LOWER.SCF", true},  {"NONE.SCF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanFileUsable(t.console, c.name), c.usable) << c.name;
  // Asking about the missing NONE.SCF must not leave an empty file behind.
  EXPECT_EQ(FileNames(t), before);
}

TEST(ScanFile, OneEntryGivesOneLineOfTwentyTwoQuotedFields) {
  TestConsole t;
  WriteEntries(t, "AB_1.SCF", {TwentyMetrePhone()});
  EXPECT_EQ(t.ReadFile("AB_1.SCF"), kTwentyMetrePhoneLine);
  // No second name may remain after the close, such as a temporary file.
  EXPECT_EQ(FileNames(t), std::vector<std::string>{"AB_1.SCF"});
}

TEST(ScanFile, TenEntriesGiveTenLinesReadBackInOrder) {
  TestConsole t;
  std::vector<ScanEntry> entries;
  for (int i = 0; i < kMostScanFileEntries; ++i) {
    entries.push_back(Described("ENTRY " + std::to_string(i)));
  }
  WriteEntries(t, "TEN.SCF", entries);
  const std::string bytes = t.ReadFile("TEN.SCF");
  // The literal 10 also pins kMostScanFileEntries, which sets how many entries the loop made.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 10);
  EXPECT_EQ(ReadAll(t, "TEN.SCF"), entries);
}

TEST(ScanFile, WritingUnderAnExistingNameReplacesItAtTheClose) {
  TestConsole t;
  const std::string old_bytes =
      FormatScanLine(Described("OLD 1")) + FormatScanLine(Described("OLD 2"));
  t.WriteFile("BAND.SCF", old_bytes);
  ScanFile file(t.console);
  file.OpenForWriting("BAND.SCF");
  file.Append(Described("NEW"));
  EXPECT_EQ(t.ReadFile("BAND.SCF"), old_bytes);  // the old file stays whole until the close
  file.Close();
  // The old file had two lines and the new one has one, so nothing of the longer content may
  // remain.
  EXPECT_EQ(t.ReadFile("BAND.SCF"), FormatScanLine(Described("NEW")));
  EXPECT_EQ(FileNames(t), std::vector<std::string>{"BAND.SCF"});
}

TEST(ScanFile, LeavingBeforeTheFirstEntryKeepsTheOldFileByteForByte) {
  const std::string old_bytes = FormatScanLine(Described("KEEP, ME"));
  {
    TestConsole t;
    t.WriteFile("BAND.SCF", old_bytes);
    WriteEntries(t, "BAND.SCF", {});
    EXPECT_EQ(t.ReadFile("BAND.SCF"), old_bytes);
    // Under a new name, a close with no entries must not create a file either.
    WriteEntries(t, "NEW.SCF", {});
    EXPECT_EQ(FileNames(t), std::vector<std::string>{"BAND.SCF"});
  }
  {
    // A failure that unwinds the scan in the middle of a write drops the write as well.
    TestConsole t;
    t.WriteFile("BAND.SCF", old_bytes);
    try {
      // Declared inside the try block so that its destructor runs during unwinding, before the
      // checks below; Close is never called here.
      ScanFile file(t.console);
      file.OpenForWriting("BAND.SCF");
      file.Append(Described("HALF DONE"));
      throw std::runtime_error("the link failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(t.ReadFile("BAND.SCF"), old_bytes);
    EXPECT_EQ(FileNames(t), std::vector<std::string>{"BAND.SCF"});
  }
}

TEST(ScanFile, BlankLinesAndAnExtraLineEndAtTheEndReadFine) {
  TestConsole t;
  // The blank lines stand before, between and after the entries, one of them holding only spaces.
  // ReadNext has to skip them, since giving nullopt there would end ReadAll before TWO.
  t.WriteFile("EDITED.SCF", "\r\n" + FormatScanLine(Described("ONE")) + "\r\n  \r\n" +
                                FormatScanLine(Described("TWO")) + "\r\n");
  const std::vector<ScanEntry> expected = {Described("ONE"), Described("TWO")};
  EXPECT_EQ(ReadAll(t, "edited.scf"), expected);
}

TEST(ScanFile, ReadingAgainStartsFromTheFirstEntry) {
  TestConsole t;
  WriteEntries(t, "LOOP.SCF", {Described("FIRST"), Described("SECOND")});
  ScanFile file(t.console);
  file.OpenForReading("LOOP.SCF");
  EXPECT_EQ(file.ReadNext(), Described("FIRST"));
  EXPECT_EQ(file.ReadNext(), Described("SECOND"));
  EXPECT_EQ(file.ReadNext(), std::nullopt);
  file.Close();
  // The same object is opened again after its Close, and reading starts at the first entry
  // although the last pass had reached the end.
  file.OpenForReading("LOOP.SCF");
  EXPECT_TRUE(file.is_open());
  EXPECT_EQ(file.ReadNext(), Described("FIRST"));
  // Opening another use of the file closes this one first.
  file.OpenForReading("LOOP.SCF");
  EXPECT_EQ(file.ReadNext(), Described("FIRST"));
}

// The name is matched without regard to case, but only that one file goes; STAYS.SCF shows that
// others are left alone.
TEST(ScanFile, DeleteRemovesTheFileWhateverItsCase) {
  TestConsole t;
  t.WriteFile("gone.scf", kTwentyMetrePhoneLine);
  t.WriteFile("STAYS.SCF", kTwentyMetrePhoneLine);
  DeleteScanFile(t.console, "GONE.SCF");
  EXPECT_EQ(FileNames(t), std::vector<std::string>{"STAYS.SCF"});
}

}  // namespace
}  // namespace pelmo
