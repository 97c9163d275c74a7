#include "link/link_trace.h"

#include <unistd.h>

#include <cstdio>

#include "device/device_error.h"
#include "device/host_file.h"
#include "device/visible_text.h"
#include "link/command_set.h"

namespace pelmo {

void LinkTrace::Start(const std::string& path, double now_s, std::string_view date_text,
                      std::string_view time_text) {
  const OutputFile file = OpenOutputFile(path);
  if (file.fd < 0) {
    throw DeviceError(kErrPathAccess,
                      "cannot write the link trace " + VisibleText(path) + ": " + file.fault);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = file.fd;
  start_s_ = now_s;
  Note("link trace from " + std::string(date_text) + " " + std::string(time_text) +
       ", seconds since then; > to the radio, < from it");
}

LinkTrace::~LinkTrace() {
  if (fd_ >= 0) ::close(fd_);
}

void LinkTrace::Note(std::string_view text) {
  if (fd_ < 0) return;
  Line("# " + std::string(text));
}

void LinkTrace::Bytes(char direction, std::span<const uint8_t> bytes, double now_s,
                      std::string_view what) {
  if (fd_ < 0) return;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%11.6f %c ", now_s - start_s_, direction);
  std::string line = stamp + HexBytes(bytes.data(), bytes.size());
  if (!what.empty()) line += "  " + std::string(what);
  Line(line);
}

void LinkTrace::Line(std::string_view text) {
  // Each line goes out whole at once, so a trace cut short by a crash ends on a line end; a
  // failing disk costs the trace, never the radio line.
  std::string line(text);
  line += '\n';
  [[maybe_unused]] const bool written = WriteAll(fd_, line);
}

}  // namespace pelmo
