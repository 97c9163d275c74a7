#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pelmo {

// The texts of an ADIF file: the UTF-8 that other programs write, the ASCII that pelmo writes.

// Texts put together by appending: g++ 12 at -O2 and above warns (-Wrestrict, falsely: GCC bugs
// 105329 and 105651) where a string literal is put before a std::string with +.
std::string JoinedText(std::initializer_list<std::string_view> parts);

// A text of a file in a fault's message: in single quotes, what cannot be shown shown visibly.
std::string QuotedText(std::string_view text);

bool IsUtf8Continuation(unsigned char c);

// The code point of the UTF-8 sequence at the start of `text` and its length in bytes; none when
// the text does not start with a whole sequence.
std::optional<std::pair<char32_t, size_t>> Utf8CodePoint(std::string_view text);

bool IsPrintableAscii(std::string_view text);

// ADIF's String type is printable ASCII. A text for a standard field keeps its printable ASCII;
// a letter of UTF-8's Latin-1 range loses its accent ("Müller" gives "Muller"); any other
// character, and a byte that is no UTF-8 (the PC's code page), is shown as one '?'.
std::string AsciiRendering(std::string_view text);

// Bytes as hexadecimal digits, two a byte, in upper case ("\xC3\xA9" gives "C3A9"), and back
// (in either case); none for a text that is not pairs of hexadecimal digits.
std::string HexOfBytes(std::string_view bytes);
std::optional<std::string> BytesOfHex(std::string_view hex);

}  // namespace pelmo
