#include "calldb/adif_scanner.h"

#include <algorithm>

#include "calldb/adif_text.h"
#include "device/ascii_text.h"

namespace pelmo {

namespace {

constexpr unsigned char kFirstByteBeyondAscii = 0x80;

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Tag(std::string_view tag_text) { return QuotedText(JoinedText({"<", tag_text, ">"})); }

bool IsFieldName(std::string_view name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c <= '~'; });
}

// The length of a digit text when it is no more than `left`.
std::optional<size_t> LengthWithin(std::string_view digits, size_t left) {
  size_t length = 0;
  for (const char c : digits) {
    length = length * 10 + static_cast<size_t>(c - '0');
    if (length > left) return std::nullopt;
  }
  return length;
}

}  // namespace

std::variant<AdifItem, AdifFault> AdifScanner::Next() {
  const size_t open = text_.find('<', pos_);
  MoveTo(open == std::string_view::npos ? text_.size() : open);
  if (open == std::string_view::npos) return AdifItem{"", "", line_};
  const size_t close = text_.find_first_of("<>\r\n", open + 1);
  if (close == std::string_view::npos || text_[close] != '>') {
    return AdifFault{line_, "a tag without its '>': " + QuotedText(text_.substr(open))};
  }
  const std::string_view tag_text = text_.substr(open + 1, close - open - 1);
  const size_t colon = tag_text.find(':');
  const std::string name = UpperedAscii(tag_text.substr(0, colon));
  if (!IsFieldName(name)) return AdifFault{line_, "a tag without a field name: " + Tag(tag_text)};
  if (name == kAdifEndOfHeader || name == kAdifEndOfRecord) {
    const size_t tag_line = line_;
    MoveTo(close + 1);
    return AdifItem{name, "", tag_line};
  }
  if (colon == std::string_view::npos) {
    return AdifFault{line_, "the field " + name + " has no length"};
  }
  std::string_view length_text = tag_text.substr(colon + 1);
  length_text = length_text.substr(0, length_text.find(':'));
  if (!AllDigits(length_text)) {
    return AdifFault{line_, "the length of " + name + " is not a number: " + Tag(tag_text)};
  }
  const size_t data_start = close + 1;
  const std::optional<size_t> length = LengthWithin(length_text, text_.size() - data_start);
  if (!length) return AdifFault{line_, "the data of " + name + " runs past the end of the file"};
  const std::optional<size_t> data_end = DataEnd(data_start, *length);
  if (!data_end) {
    return AdifFault{line_, "the length of " + name +
                                " ends inside a character and counts neither its bytes nor its "
                                "characters"};
  }
  AdifItem item{name, std::string(text_.substr(data_start, *data_end - data_start)), line_};
  MoveTo(*data_end);
  return item;
}

void AdifScanner::MoveTo(size_t pos) {
  line_ += static_cast<size_t>(std::count(text_.begin() + static_cast<long>(pos_),
                                          text_.begin() + static_cast<long>(pos), '\n'));
  pos_ = pos;
}

bool AdifScanner::IsBeyondAscii(size_t pos) const {
  return pos < text_.size() && static_cast<unsigned char>(text_[pos]) >= kFirstByteBeyondAscii;
}

// Where the data of `length` from `start` ends. ADIF counts the length in bytes, but some
// writers count UTF-8 characters: then the data read by bytes is followed at once by the rest of
// its characters, where ADIF has only blanks or the next tag. So the reading that ends where a
// field may end (a blank, the next tag, the end of the file) wins, bytes first; failing that, the
// bytes when they end before ASCII (text between fields is allowed), then the characters when
// they do; none when the bytes end inside a character and neither reading fits.
std::optional<size_t> AdifScanner::DataEnd(size_t start, size_t length) const {
  const size_t bytes_end = start + length;
  if (EndsAField(bytes_end)) return bytes_end;
  std::optional<size_t> chars_end = start;
  for (size_t n = 0; n < length && chars_end; ++n) {
    const auto code_point = Utf8CodePoint(text_.substr(*chars_end));
    chars_end = code_point ? std::optional<size_t>(*chars_end + code_point->second) : std::nullopt;
  }
  if (chars_end && EndsAField(*chars_end)) return chars_end;
  if (!IsBeyondAscii(bytes_end)) return bytes_end;
  if (chars_end && !IsBeyondAscii(*chars_end)) return chars_end;
  const bool cut = bytes_end > start && IsBeyondAscii(bytes_end - 1) &&
                   IsUtf8Continuation(static_cast<unsigned char>(text_[bytes_end]));
  if (cut) return std::nullopt;
  return bytes_end;
}

bool AdifScanner::EndsAField(size_t pos) const {
  if (pos >= text_.size()) return true;
  const char c = text_[pos];
  return c == '<' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace pelmo
