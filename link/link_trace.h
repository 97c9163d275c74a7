#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelmo {

// The diagnosis file of the radio line: every byte each way with a time stamp, one line a
// burst: seconds since the trace began, ">" to the radio or "<" from it, the bytes in hex, for
// example "  12.345678 > 00 00 00 02 10  status update: main VFO" (a frame to the radio is followed
// by its command's name). Lines starting with "#" are notes (the port opening
// and closing, failures). Times come in as values (monotonic seconds), so the format is tested
// without a clock. Until Start nothing is written.
class LinkTrace {
 public:
  LinkTrace() = default;
  ~LinkTrace();
  LinkTrace(const LinkTrace&) = delete;
  LinkTrace& operator=(const LinkTrace&) = delete;

  // Starts the file anew, with a first note of the wall-clock date and time it began at. The
  // file is made new or is an existing regular file (see OpenOutputFile): DeviceError 75 for
  // anything else, or when it cannot be written.
  void Start(const std::string& path, double now_s, std::string_view date_text,
             std::string_view time_text);
  bool active() const { return fd_ >= 0; }
  // A line "# text".
  void Note(std::string_view text);
  // A burst of bytes; `what` (a command's name) follows them after two blanks.
  void Bytes(char direction, std::span<const uint8_t> bytes, double now_s,
             std::string_view what = {});

 private:
  void Line(std::string_view text);

  int fd_ = -1;
  double start_s_ = 0;
};

}  // namespace pelmo
