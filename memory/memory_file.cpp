#include "memory/memory_file.h"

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

// The value of a field that holds an optional sign and digits only; nullopt for anything else.
std::optional<long> DecimalValue(std::string_view field) {
  bool negative = false;
  if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const size_t first = field.find_first_not_of('0');
  const std::string_view significant =
      first == std::string_view::npos ? std::string_view("0") : field.substr(first);
  long value = 0;
  if (significant.size() > kMostDigits) {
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

MemoryFileRecord MemoryRecordReader::Next() {
  MemoryFileRecord out;
  const long channel = NextNumber(0);
  if (channel < 1 || channel > kMemoryChannels) {
    Fail(kErrIllegalFunctionCall, "channel " + std::to_string(channel) + " is not 1 to 99");
  }
  out.channel = static_cast<int>(channel);
  for (size_t i = 0; i < out.record.size(); ++i) {
    const long byte = NextNumber(static_cast<int>(i) + 1);
    if (byte < 0 || byte > 255) {
      Fail(kErrIllegalFunctionCall,
           "byte " + std::to_string(i + 1) + " is " + std::to_string(byte) + ", not 0 to 255");
    }
    out.record[i] = static_cast<uint8_t>(byte);
  }
  ++records_read_;
  return out;
}

bool MemoryRecordReader::AtEnd() const {
  for (size_t i = pos_; i < text_.size(); ++i) {
    if (!IsBlank(text_[i]) && !IsLineEnd(text_[i])) return false;
  }
  return true;
}

long MemoryRecordReader::NextNumber(int index_in_record) {
  while (pos_ < text_.size() && (IsBlank(text_[pos_]) || IsLineEnd(text_[pos_]))) ++pos_;
  if (pos_ >= text_.size()) {
    Fail(kErrPastEndOfFile,
         "the file ends after " + std::to_string(index_in_record) + " of its 17 numbers");
  }
  size_t end = pos_;
  while (end < text_.size() && !IsSeparator(text_[end])) ++end;
  std::string_view field(text_.data() + pos_, end - pos_);
  while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);
  const std::optional<long> value = DecimalValue(field);
  if (!value) {
    Fail(kErrTypeMismatch, "number " + std::to_string(index_in_record + 1) + " reads \"" +
                               VisibleText(std::string(field)) + "\"");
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
  throw DeviceError(number, VisibleText(file_name_) + ", record " +
                                std::to_string(records_read_ + 1) + ": " + what);
}

MemoryRecordReader ReadMemoryFile(Console& console, std::string_view name) {
  console.OpenFile(kMemoryFileChannel, name, FileMode::kInput, kSmallStationFile);
  std::string text;
  try {
    while (!console.AtEndOfFile(kMemoryFileChannel)) {
      text += console.ReadLine(kMemoryFileChannel);
      text += '\n';
    }
  } catch (const DeviceError&) {
    console.CloseFile(kMemoryFileChannel);
    throw;
  }
  console.CloseFile(kMemoryFileChannel);
  return MemoryRecordReader(std::move(text), std::string(name));
}

}  // namespace pelmo
