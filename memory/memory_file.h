#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/replacing_file.h"
#include "device/console.h"
#include "memory/memory_record.h"

namespace pelmo {

// The memory file NAME.MEM keeps the records of the radio's 99 channels: one line per channel,
// 1 to 99 in order, each the channel number and then the record's 16 bytes as 17 decimal numbers
// separated by single commas, ending in CR LF ("1,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0").
// Only one memory file is open at a time, on this file channel.
inline constexpr int kMemoryFileChannel = 11;
inline constexpr int kNumbersPerMemoryRecord = 17;

// One record of a memory file: the channel it belongs to and the channel's record.
struct MemoryFileRecord {
  int channel = 0;
  MemoryChannelRecord record{};
  friend bool operator==(const MemoryFileRecord&, const MemoryFileRecord&) = default;
};

// The line of one channel, without its CR LF.
std::string MemoryFileLine(int channel, const MemoryChannelRecord& record);

// The memory file name of the typed name characters: upper case with ".MEM" appended ("abc"
// gives "ABC.MEM").
std::string MemoryFileName(std::string_view typed);

// Reads the records of a memory file's text one at a time, each as the next 17 numbers whatever
// the line breaks: numbers are separated by commas or line ends, blanks and line ends before a
// number are passed over. Nothing else is relied on, neither the channels' order nor the lines.
// Each record is checked before it is handed out, since its values go into radio commands: the
// channel must be 1 to 99 and every byte 0 to 255. Failures are DeviceErrors with the PC's
// numbers: 62 when the text ends before the record's 17th number, 13 for a text where a number
// belongs (an empty field between two commas included), 5 for a number outside its range. Their
// text names the file, and the line and field of the bad value as an editor counts them.
class MemoryRecordReader {
 public:
  MemoryRecordReader(std::string text, std::string file_name);
  MemoryFileRecord Next();
  // Whether anything but blanks and line ends is left.
  bool AtEnd() const;

 private:
  long NextNumber(int index_in_record);
  [[noreturn]] void Fail(int number, const std::string& what) const;

  std::string text_;
  std::string file_name_;
  size_t pos_ = 0;
  // Where the number read last begins.
  size_t field_start_ = 0;
  int records_read_ = 0;
};

// The whole of an existing memory file, read through the memory file channel, which is closed
// again before this returns: error 53 when the file does not exist.
MemoryRecordReader ReadMemoryFile(Console& console, std::string_view name);

// Writes a new memory file line by line through a ReplacingFile on the memory file channel: the
// old file of that name is replaced only at Commit, and stays byte for byte as it was when the
// writer is dropped before.
class MemoryFileWriter {
 public:
  MemoryFileWriter(Console& console, std::string name)
      : file_(console, kMemoryFileChannel, std::move(name)) {}

  void Write(int channel, const MemoryChannelRecord& record) {
    file_.Write(MemoryFileLine(channel, record), true);
  }
  void Commit() { file_.Commit(); }

 private:
  ReplacingFile file_;
};

}  // namespace pelmo
