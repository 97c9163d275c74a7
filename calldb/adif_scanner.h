#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "calldb/adif_file.h"

namespace pelmo {

// The tags that end the header and a record; they have no data.
inline constexpr std::string_view kAdifEndOfHeader = "EOH";
inline constexpr std::string_view kAdifEndOfRecord = "EOR";

// One tag of an ADIF text and the data its length takes.
struct AdifItem {
  std::string name;  // upper case; empty at the end of the text
  std::string data;
  size_t line = 0;
};

// The tags of an ADIF text one by one, with the line (from 1) each stands on.
class AdifScanner {
 public:
  explicit AdifScanner(std::string_view text) : text_(text) {}

  // The next tag, an item without a name at the end of the text, or the fault of a broken tag;
  // after a fault the scanner stands at the tag's '<'.
  std::variant<AdifItem, AdifFault> Next();

  // Passes over the '<' of the tag that Next found broken, as text that is no tag.
  void PassOverTag() { MoveTo(pos_ + 1); }

 private:
  void MoveTo(size_t pos);
  bool IsBeyondAscii(size_t pos) const;
  // Whether a field's data may end at `pos`: a blank, the next tag or the end of the text.
  bool EndsAField(size_t pos) const;
  std::optional<size_t> DataEnd(size_t start, size_t length) const;

  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 1;
};

}  // namespace pelmo
