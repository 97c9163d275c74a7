/*
 * Converts text between UTF-8, printable ASCII and hexadecimal digits; no call leaves state behind
 * for the next. AsciiRendering walks its input one sequence at a time: Utf8CodePoint tells it the
 * code point and how many bytes to pass over, and where that finds no whole sequence one byte is
 * passed over alone, so the walk always moves on. HexOfBytes and BytesOfHex share one digit table,
 * so bytes turned into digits come back unchanged.
 */
#include "calldb/adif_text.h"

#include <algorithm>
#include <array>

#include "device/ascii_text.h"
#include "device/visible_text.h"

namespace pelmo {

namespace {

// The letters of Latin-1's upper half (U+00C0 to U+00FF) without their accents.
constexpr std::string_view kLatinLettersInAscii =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
constexpr char32_t kFirstLatinLetter = 0xC0;
constexpr char32_t kLastLatinLetter = 0xFF;

// The length of the UTF-8 sequence that starts with `lead`; 0 for a byte that starts none.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start two-byte forms of ASCII characters, which UTF-8 does not allow.
  if ((lead & 0xE0) == 0xC0) return lead >= 0xC2 ? 2 : 0;
  if ((lead & 0xF0) == 0xE0) return 3;
  // Leads from F5 up would stand for code points past U+10FFFF.
  if ((lead & 0xF8) == 0xF0) return lead <= 0xF4 ? 4 : 0;
  return 0;
}

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

}  // namespace

std::string JoinedText(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

std::string QuotedText(std::string_view text) { return JoinedText({"'", VisibleText(text), "'"}); }

bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::optional<std::pair<char32_t, size_t>> Utf8CodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = Utf8SequenceLength(lead);
  if (length == 0 || length > text.size()) return std::nullopt;
  if (length == 1) return std::pair<char32_t, size_t>{lead, 1};
  // Indexed by the sequence length; lengths 0 and 1 have returned above, so their entries only
  // fill the places.
  constexpr std::array<unsigned char, 5> kLeadBits = {0, 0, 0x1F, 0x0F, 0x07};
  auto code = static_cast<char32_t>(lead & kLeadBits[length]);
  for (size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!IsUtf8Continuation(c)) return std::nullopt;
    // Six bits a continuation byte: C3 A9 starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
    code = (code << 6) | (c & 0x3F);
  }
  return std::pair<char32_t, size_t>{code, length};
}

bool IsPrintableAscii(std::string_view text) {
  // A byte from 0x80 up fails whether char is signed (below ' ') or unsigned (above '~'); an empty
  // text passes.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

std::string AsciiRendering(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const auto code_point = Utf8CodePoint(text);
    const size_t length = code_point ? code_point->second : 1;
    const char32_t code = code_point ? code_point->first : U'?';
    if (code >= U' ' && code <= U'~') {
      out += static_cast<char>(code);
    } else if (code >= kFirstLatinLetter && code <= kLastLatinLetter) {
      // One table character a code point: U+00E9 is entry 0xE9 - 0xC0 = 41, an 'e'.
      out += kLatinLettersInAscii[code - kFirstLatinLetter];
    } else {
      out += '?';
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string HexOfBytes(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Unsigned before the shift, since a negative char would give an index outside the digits.
    const auto byte = static_cast<unsigned char>(c);
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
  }
  return out;
}

std::optional<std::string> BytesOfHex(std::string_view hex) {
  // An empty text passes and gives empty bytes, not none.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const size_t high = kHexDigits.find(UpperAscii(hex[i]));
    const size_t low = kHexDigits.find(UpperAscii(hex[i + 1]));
    if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
    out += static_cast<char>((high << 4) | low);
  }
  return out;
}

}  // namespace pelmo
