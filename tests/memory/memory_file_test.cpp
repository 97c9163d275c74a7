/*
 * Pins down the text form of memory channel records: bytes to a comma-separated line, the line
 * into a file, and the file back to bytes. The record helpers are checked first on bare arrays,
 * then the reader on texts held in memory, where each Next call takes one record and leaves the
 * reader at the following one. The last tests go through a console's directory, where a writer's
 * lines reach the named file only at Commit. Failures arrive as DeviceError, checked by number or
 * by message.
 */
#include "memory/memory_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/device_error.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// Channel 1 on 14.250.00 MHz USB, every other byte 0.
constexpr MemoryChannelRecord kTwentyMetres = {0, 21, 190, 104, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
// The channel number comes first, so byte n of the record is field n + 2 of the line: the 21 in
// byte 1 is field 3.
constexpr char kTwentyMetresLine[] = "1,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0";

// Reads just one record, so the fault has to lie within the first 17 numbers. A result of 0 means
// that the record was read without an error.
int ErrorNumberOf(const std::string& text) {
  MemoryRecordReader reader(text, "T.MEM");
  try {
    reader.Next();
  } catch (const DeviceError& error) {
    return error.number();
  }
  return 0;
}

// The marks are bit 0 alone or bit 0 with one other bit: 1, then 1 + 2 = 3, 1 + 4 = 5, up to 1 +
// 128 = 129. Trying all 256 byte values also shows that nothing else passes, such as 7 with three
// bits set.
TEST(MemoryChannelRecordTest, SkipMarksAreExactlyTheEightValues) {
  std::vector<int> marks;
  for (int value = 0; value <= 255; ++value) {
    if (IsSkipMark(static_cast<uint8_t>(value))) marks.push_back(value);
  }
  EXPECT_EQ(marks, (std::vector<int>{1, 3, 5, 9, 17, 33, 65, 129}));
}

// Byte 0 alone decides. 128 is the one value on which the two tests disagree: still in use on the
// radio, already empty in the file. Exchanging the two functions would therefore misjudge a
// channel only at 128.
TEST(MemoryChannelRecordTest, EmptyMeansAbove128OnTheRadioAndAbove127InTheFile) {
  MemoryChannelRecord record{};
  record[0] = 128;
  EXPECT_FALSE(EmptyOnTheRadio(record));
  EXPECT_TRUE(EmptyInTheFile(record));
  record[0] = 129;
  EXPECT_TRUE(EmptyOnTheRadio(record));
  record[0] = 127;
  EXPECT_FALSE(EmptyInTheFile(record));
}

// The frequency is bytes 1 to 3, high byte first, in steps of 10 Hz: 21 * 65536 + 190 * 256 + 104
// = 1425000. The offset is bytes 5 and 6 as a signed 16-bit number: 255 * 256 + 6 = 65286, less
// 65536, gives -250.
TEST(MemoryChannelRecordTest, FrequencyAndSignedOffset) {
  EXPECT_EQ(RecordFrequency10Hz(kTwentyMetres), 1'425'000);
  MemoryChannelRecord record{};
  record[5] = 255;
  record[6] = 6;
  EXPECT_EQ(RecordOffset10Hz(record), -250);
  record[5] = 0;
  record[6] = 250;
  EXPECT_EQ(RecordOffset10Hz(record), 250);
}

// The line comes without its line end, so callers that build a whole file's text add "\r\n"
// themselves.
TEST(MemoryFileTest, LineIsTheChannelThenTheSixteenBytes) {
  EXPECT_EQ(MemoryFileLine(1, kTwentyMetres), kTwentyMetresLine);
  EXPECT_EQ(MemoryFileName("abc"), "ABC.MEM");
}

// A line break separates numbers as a comma does, and a comma followed by a break still counts as
// one separator, not as an empty field. Blanks around a number, blank lines and a plus sign are
// accepted. AtEnd must hold after the last line break, or a loop over the records would run into a
// past-end error.
TEST(MemoryFileTest, RecordsAreTheNext17NumbersWhateverTheLineBreaks) {
  const std::string one_line = std::string(kTwentyMetresLine) + "\r\n";
  const std::string split = "1,0,21,190,104,0,0,0,1\r\n0,0,0,0,0,0,0,0\r\n";
  const std::string spread = "  1 , 0,21,190\n\n104,0,0,0,1,\r\n0,0,0,0,0,0,0,+0\r";
  for (const std::string& text : {one_line, split, spread}) {
    MemoryRecordReader reader(text, "T.MEM");
    EXPECT_EQ(reader.Next(), (MemoryFileRecord{1, kTwentyMetres})) << text;
    EXPECT_TRUE(reader.AtEnd()) << text;
  }
}

TEST(MemoryFileTest, ChannelsNeedNotBeInOrder) {
  MemoryRecordReader reader(
      "7,255,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n" + std::string(kTwentyMetresLine) + "\r\n", "T.MEM");
  const MemoryFileRecord seven = reader.Next();
  EXPECT_EQ(seven.channel, 7);
  EXPECT_TRUE(EmptyInTheFile(seven.record));
  EXPECT_EQ(reader.Next().channel, 1);
}

// Text that is no whole number is a type mismatch, while a whole number out of range is an illegal
// function call, even one too large for an integer type. Sixteen numbers are a channel and only 15
// bytes, so the reader runs out of text looking for the last.
TEST(MemoryFileTest, BadRecordsFailWithTheirErrorNumbers) {
  struct Case {
    const char* name;
    std::string text;
    int error;
  };
  const std::vector<Case> cases = {
      {"empty file", "", kErrPastEndOfFile},
      {"sixteen numbers", "1,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0\r\n", kErrPastEndOfFile},
      {"a word", "1,0,21,190,104,0,USB,0,1,0,0,0,0,0,0,0,0", kErrTypeMismatch},
      {"empty field", "1,0,21,,104,0,0,0,1,0,0,0,0,0,0,0,0,0", kErrTypeMismatch},
      {"decimal point", "1,0,21.5,190,104,0,0,0,1,0,0,0,0,0,0,0,0", kErrTypeMismatch},
      {"byte 300", "1,0,21,300,104,0,0,0,1,0,0,0,0,0,0,0,0", kErrIllegalFunctionCall},
      {"byte -1", "1,0,21,190,104,0,0,0,-1,0,0,0,0,0,0,0,0", kErrIllegalFunctionCall},
      {"huge byte", "1,0,21,190,104,0,0,0,99999999999999999999,0,0,0,0,0,0,0,0",
       kErrIllegalFunctionCall},
      {"channel 0", "0,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0", kErrIllegalFunctionCall},
      {"channel 150", "150,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0", kErrIllegalFunctionCall},
      {"channel -1", "-1,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0", kErrIllegalFunctionCall},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberOf(c.text), c.error) << c.name;
}

// A hand-edited file is put right in an editor: the message names the line and the field there,
// counted from 1, whatever record the bad value belongs to.
TEST(MemoryFileTest, ABadValueIsNamedByItsLineAndField) {
  const std::string good = std::string(kTwentyMetresLine) + "\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"byte 300 in the second line", good + "2,0,21,300,104,0,0,0,1,0,0,0,0,0,0,0,0\r\n",
       "T.MEM line 2, field 4: 300 is not 0 to 255"},
      {"channel 150", "150,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0",
       "T.MEM line 1, field 1: the channel is 150, not 1 to 99"},
      {"a word", good + good + "3,0,21,190,104,0,USB,0,1,0,0,0,0,0,0,0,0",
       "T.MEM line 3, field 7: \"USB\" is not a number"},
      {"an empty field", "1,0,21,,104", "T.MEM line 1, field 4: \"\" is not a number"},
      // A record broken over two lines: the field counts from the start of its line.
      {"a record over two lines", "1,0,21,190,104,0,0,0,\n1,0,0,-1,0,0,0,0,0",
       "T.MEM line 2, field 4: -1 is not 0 to 255"},
      {"lines ended by CR alone", good + "\r2,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,999",
       "T.MEM line 3, field 17: 999 is not 0 to 255"},
      {"cut short", good + "2,0,21", "T.MEM ends in record 2, after 3 of its 17 numbers"},
  };
  // The reading loop ends only by an exception. A text without a bad value would still stop it,
  // with the past-end error, so a missed fault shows up as a wrong message and not as a hang.
  for (const Case& c : cases) {
    MemoryRecordReader reader(c.text, "T.MEM");
    std::string message;
    try {
      while (true) reader.Next();
    } catch (const DeviceError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.message) << c.name;
  }
}

// The inner block ends the first writer's life without a Commit, which must remove its temporary
// and leave the old file alone.
TEST(MemoryFileTest, WriterReplacesTheOldFileOnlyAtCommit) {
  TestConsole t;
  t.WriteFile("OLD.MEM", "the old backup\r\n");
  {
    MemoryFileWriter writer(t.console, "OLD.MEM");
    writer.Write(1, kTwentyMetres);
    // Dropped before Commit, as a link failure in the middle of a save would drop it.
  }
  EXPECT_EQ(t.ReadFile("OLD.MEM"), "the old backup\r\n");
  EXPECT_EQ(t.TemporaryFiles(), std::vector<std::string>{});

  MemoryFileWriter writer(t.console, "OLD.MEM");
  writer.Write(1, kTwentyMetres);
  writer.Write(2, kTwentyMetres);
  EXPECT_EQ(t.ReadFile("OLD.MEM"), "the old backup\r\n");
  writer.Commit();
  // Adding 1 to the pointer drops the leading channel digit, so the second expected line is the
  // same record under channel 2.
  EXPECT_EQ(t.ReadFile("OLD.MEM"),
            std::string(kTwentyMetresLine) + "\r\n2" + std::string(kTwentyMetresLine + 1) + "\r\n");
  EXPECT_EQ(t.TemporaryFiles(), std::vector<std::string>{});
}

// A save follows nothing planted at the names its temporary went by (ln -s ../victim SV.MEM$),
// and a second pelmo saving the same name at the same time writes a temporary of its own: each
// save puts its own 99 lines in place, never a mixture.
TEST(MemoryFileTest, ASaveWritesATemporaryOfItsOwn) {
  TestConsole t;
  TempDir outside;
  outside.Write("victim", "precious");
  std::filesystem::create_symlink(outside.path() / "victim", t.dir.path() / "SV.MEM$");
  // The second console works in the same directory, so both writers aim at one SV.MEM. Both are
  // open before either commits.
  Console other_pelmo(ConsoleParts{t.frontend, t.clock, t.speaker, t.printer, t.dir.path()});
  MemoryChannelRecord forty_metres = kTwentyMetres;
  // One differing byte marks every line with the save it came from, so a single line from the
  // wrong save breaks the comparison.
  forty_metres[1] = 7;
  MemoryFileWriter first(t.console, "SV.MEM");
  MemoryFileWriter second(other_pelmo, "SV.MEM");
  std::string first_text;
  std::string second_text;
  for (int channel = 1; channel <= kMemoryChannels; ++channel) {
    first.Write(channel, kTwentyMetres);
    second.Write(channel, forty_metres);
    first_text += MemoryFileLine(channel, kTwentyMetres) + "\r\n";
    second_text += MemoryFileLine(channel, forty_metres) + "\r\n";
  }
  first.Commit();
  EXPECT_EQ(t.ReadFile("SV.MEM"), first_text);
  second.Commit();
  EXPECT_EQ(t.ReadFile("SV.MEM"), second_text);
  EXPECT_EQ(outside.Read("victim"), "precious");
  // The planted link is itself listed as a temporary. Finding it alone shows that both writers'
  // own temporaries are gone and that the link was left in place.
  EXPECT_EQ(t.TemporaryFiles(), std::vector<std::string>{"SV.MEM$"});
}

// A memory file that is no regular file is refused at once: a FIFO would hold the programming
// with the radio keyed, a device would feed it without end.
TEST(MemoryFileTest, OnlyARegularFileOfAFewLinesIsRead) {
  TestConsole t;
  ASSERT_EQ(mkfifo((t.dir.path() / "FIFO.MEM").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", t.dir.path() / "ZERO.MEM");
  // A regular file, but 1048576 bytes long: this one is refused for its size, with the same error
  // number as the two that are no regular files.
  t.WriteFile("HUGE.MEM", std::string(size_t{1} << 20, '1'));
  for (const char* name : {"FIFO.MEM", "ZERO.MEM", "HUGE.MEM"}) {
    try {
      ReadMemoryFile(t.console, name);
      ADD_FAILURE() << name << " was read";
    } catch (const DeviceError& error) {
      EXPECT_EQ(error.number(), kErrPathAccess) << name;
    }
  }
}

TEST(MemoryFileTest, ReadMemoryFileReadsWhatTheWriterWrote) {
  TestConsole t;
  MemoryFileWriter writer(t.console, "RT.MEM");
  for (int channel = 1; channel <= kMemoryChannels; ++channel) writer.Write(channel, kTwentyMetres);
  writer.Commit();
  // 3555 bytes is the shortest 99-line file, with each byte a single digit: 9 lines of 35
  // characters and 90 of 36, line ends included. These records have longer numbers, so the file is
  // larger.
  EXPECT_GE(t.ReadFile("RT.MEM").size(), 3555u);
  // The name is given in lower case on purpose: it must find the file written as RT.MEM.
  MemoryRecordReader reader = ReadMemoryFile(t.console, "rt.mem");
  for (int channel = 1; channel <= kMemoryChannels; ++channel) {
    EXPECT_EQ(reader.Next(), (MemoryFileRecord{channel, kTwentyMetres}));
  }
  EXPECT_TRUE(reader.AtEnd());
}

// A missing file has an error number of its own, distinct from the path error for a file that
// exists but is refused.
TEST(MemoryFileTest, MissingFileIsFileNotFound) {
  TestConsole t;
  try {
    ReadMemoryFile(t.console, "NONE.MEM");
    FAIL() << "no error";
  } catch (const DeviceError& error) {
    EXPECT_EQ(error.number(), kErrFileNotFound);
  }
}

}  // namespace
}  // namespace pelmo
