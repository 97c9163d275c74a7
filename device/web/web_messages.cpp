/*
 * Builds the messages for the pages: JSON texts joined from raw string literals, and sound samples
 * packed byte by byte. Free text goes through JsonString and fractional numbers through
 * NumberText, so that neither can break the JSON around it. The functions share no state.
 */
#include "device/web/web_messages.h"

#include <charconv>
#include <cmath>

#include "device/cp437.h"
#include "device/screen_model.h"

namespace pelmo {
namespace {

constexpr uint8_t kSamplesKind = 2;

// The shortest text that reads back as the same number; 0 for what is not a finite one.
std::string NumberText(double value) {
  // JSON has no way to write an infinity or a NaN.
  if (!std::isfinite(value)) return "0";
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc{}) return "0";
  return {text, end};
}

}  // namespace

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto ch = static_cast<uint8_t>(c);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += c;
    } else if (ch < 0x20 || ch == 0x7F) {
      out += "\\u00";
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else if (ch >= 0x80) {
      AppendUtf8(out, Cp437ToUnicode(ch));
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string HelloMessage() {
  return R"({"type":"hello","width":)" + std::to_string(ScreenModel::kWidth) + R"(,"height":)" +
         std::to_string(ScreenModel::kHeight) + "}";
}

std::string ToneMessage(int hz, double seconds) {
  return R"({"type":"tone","hz":)" + std::to_string(hz) + R"(,"seconds":)" + NumberText(seconds) +
         "}";
}

std::string StoppedMessage(std::string_view message) {
  return R"({"type":"stopped","message":)" + JsonString(message) + "}";
}

std::vector<uint8_t> SamplesMessage(int rate_hz, std::span<const int16_t> samples) {
  std::vector<uint8_t> out;
  // One byte of kind, four of rate, two for each sample: 100 samples make 205 bytes.
  out.reserve(5 + 2 * samples.size());
  out.push_back(kSamplesKind);
  const auto rate = static_cast<uint32_t>(rate_hz);
  // 8000 (0x1F40) goes out as 40 1F 00 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(rate >> shift));
  for (const int16_t sample : samples) {
    // -2 becomes 0xFFFE and goes out as FE FF.
    const auto bits = static_cast<uint16_t>(sample);
    out.push_back(static_cast<uint8_t>(bits & 0xFF));
    out.push_back(static_cast<uint8_t>(bits >> 8));
  }
  return out;
}

}  // namespace pelmo
