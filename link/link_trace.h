#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace pelmo {

// The diagnosis file of the radio line: every byte each way with a time stamp, one line a
// burst: seconds since the trace began, ">" to the radio or "<" from it, the bytes in hex, for
// example "  12.345678 > 00 00 00 02 10". Lines starting with "#" are notes (the port opening
// and closing, failures). Times come in as values (monotonic seconds), so the format is tested
// without a clock. Until Start nothing is written.
class LinkTrace {
 public:
  // Starts the file anew, with a first note of the wall-clock date and time it began at.
  // DeviceError 75 when the file cannot be written.
  void Start(const std::string& path, double now_s, std::string_view date_text,
             std::string_view time_text);
  bool active() const { return file_ != nullptr; }
  // A line "# text".
  void Note(std::string_view text);
  void Bytes(char direction, std::span<const uint8_t> bytes, double now_s);

 private:
  void Line(std::string_view text);

  std::unique_ptr<std::ofstream> file_;
  double start_s_ = 0;
};

}  // namespace pelmo
