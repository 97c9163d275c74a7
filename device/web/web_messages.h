#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// The messages pelmo sends the pages (see doc/web-protocol.md), made here in one place.

// {"type":"hello","width":640,"height":350}
std::string HelloMessage();
// {"type":"tone","hz":800,"seconds":0.25}
std::string ToneMessage(int hz, double seconds);
// {"type":"stopped","message":"..."}: the message as a JSON string, its upper-half bytes read
// as the PC's characters (code page 437).
std::string StoppedMessage(std::string_view message);
// Kind 2: the rate, then the samples, all little-endian.
std::vector<uint8_t> SamplesMessage(int rate_hz, std::span<const int16_t> samples);

// `text` as a JSON string with its quotes.
std::string JsonString(std::string_view text);

}  // namespace pelmo
