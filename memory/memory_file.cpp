/*
 * Formats channel records as lines of decimal numbers and parses such text back with checks on
 * every value. ReadMemoryFile loads the whole file into one string and hands it to a
 * MemoryRecordReader, which no longer needs the channel. Each Next call pulls its numbers through
 * NextNumber, which moves pos_ forward and leaves field_start_ on the number just read. Fail works
 * out line and field from field_start_ alone, so it must run before another number is read.
 */
#include "memory/memory_file.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "device/ascii_text.h"
#include "device/device_error.h"
#include "device/visible_text.h"

namespace pelmo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsSeparator(char c) { return c == ',' || IsLineEnd(c); }

// Digits beyond this many cannot be a channel or a byte; they are counted as too large without
// being converted.
constexpr size_t kMostDigits = 9;
// So much of a field that is no number is shown in the message: the message fits one row.
constexpr size_t kShownFieldChars = 12;

// The value of a field that holds an optional sign and digits only; nullopt for anything else.
std::optional<long> DecimalValue(std::string_view field) {
  // The sign is accepted so that -1 counts as a number and is refused for its range, not as text;
  // a sign alone is no number.
  bool negative = false;
  if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  // Leading zeros do not count towards the digit limit: 0000000000012 is 12.
  const size_t first = field.find_first_not_of('0');
  const std::string_view significant =
      first == std::string_view::npos ? std::string_view("0") : field.substr(first);
  long value = 0;
  if (significant.size() > kMostDigits) {
    // One more than nine digits can express, so the range checks in Next refuse it and the sum
    // below cannot overflow.
    value = 1'000'000'000L;
  } else {
    for (const char c : significant) value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::string MemoryFileLine(int channel, const MemoryChannelRecord& record) {
  std::string line = std::to_string(channel);
  for (const uint8_t byte : record) {
    line += ',';
    line += std::to_string(byte);
  }
  return line;
}

std::string MemoryFileName(std::string_view typed) { return UpperedAscii(typed) + ".MEM"; }

MemoryRecordReader::MemoryRecordReader(std::string text, std::string file_name)
    : text_(std::move(text)), file_name_(std::move(file_name)) {}

// The range is checked on the long before each narrowing cast; otherwise 256 would become byte 0.
// A throw leaves the numbers read so far consumed, so the record cannot be retried.
MemoryFileRecord MemoryRecordReader::Next() {
  MemoryFileRecord out;
  const long channel = NextNumber(0);
  if (channel < 1 || channel > kMemoryChannels) {
    Fail(kErrIllegalFunctionCall, "the channel is " + std::to_string(channel) + ", not 1 to " +
                                      std::to_string(kMemoryChannels));
  }
  out.channel = static_cast<int>(channel);
  for (size_t i = 0; i < out.record.size(); ++i) {
    const long byte = NextNumber(static_cast<int>(i) + 1);
    if (byte < 0 || byte > 255)
      Fail(kErrIllegalFunctionCall, std::to_string(byte) + " is not 0 to 255");
    out.record[i] = static_cast<uint8_t>(byte);
  }
  // Counted only once complete, so a text that stops after five numbers of the first record is
  // reported as record 1, after 5 of its 17.
  ++records_read_;
  return out;
}

bool MemoryRecordReader::AtEnd() const {
  for (size_t i = pos_; i < text_.size(); ++i) {
    if (!IsBlank(text_[i]) && !IsLineEnd(text_[i])) return false;
  }
  return true;
}

// Commas are not skipped here, so in "1,,2" the second field is empty and fails as no number.
long MemoryRecordReader::NextNumber(int index_in_record) {
  while (pos_ < text_.size() && (IsBlank(text_[pos_]) || IsLineEnd(text_[pos_]))) ++pos_;
  field_start_ = pos_;
  if (pos_ >= text_.size()) {
    throw DeviceError(kErrPastEndOfFile, VisibleText(file_name_) + " ends in record " +
                                             std::to_string(records_read_ + 1) + ", after " +
                                             std::to_string(index_in_record) + " of its " +
                                             std::to_string(kNumbersPerMemoryRecord) + " numbers");
  }
  size_t end = pos_;
  while (end < text_.size() && !IsSeparator(text_[end])) ++end;
  std::string_view field(text_.data() + pos_, end - pos_);
  while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);
  const std::optional<long> value = DecimalValue(field);
  if (!value) {
    Fail(kErrTypeMismatch,
         "\"" + VisibleText(std::string(field), kShownFieldChars) + "\" is not a number");
  }
  // The separator goes with the number; CR LF counts as one.
  pos_ = end;
  if (pos_ < text_.size()) {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
  }
  return *value;
}

void MemoryRecordReader::Fail(int number, const std::string& what) const {
  // Counted as an editor counts them: lines from 1, and the fields of the line from 1 at its
  // start, whichever record they belong to.
  int line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < field_start_; ++i) {
    const bool line_end =
        text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'));
    if (line_end) {
      ++line;
      line_start = i + 1;
    }
  }
  const auto field = 1 + std::count(text_.begin() + static_cast<std::ptrdiff_t>(line_start),
                                    text_.begin() + static_cast<std::ptrdiff_t>(field_start_), ',');
  throw DeviceError(number, VisibleText(file_name_) + " line " + std::to_string(line) + ", field " +
                                std::to_string(field) + ": " + what);
}

MemoryRecordReader ReadMemoryFile(Console& console, std::string_view name) {
  console.OpenFile(kMemoryFileChannel, name, FileMode::kInput, kSmallStationFile);
  std::string text;
  try {
    while (!console.AtEndOfFile(kMemoryFileChannel)) {
      // The added line end keeps the last number of a line apart from the first of the next, and
      // gives Fail its lines to count.
      text += console.ReadLine(kMemoryFileChannel);
      text += '\n';
    }
  } catch (const DeviceError&) {
    // The channel is freed before the error goes on, so that it can be opened again.
    console.CloseFile(kMemoryFileChannel);
    throw;
  }
  console.CloseFile(kMemoryFileChannel);
  return MemoryRecordReader(std::move(text), std::string(name));
}

}  // namespace pelmo
