/*
 * Writes a text log of the link's traffic, one line per note or run of bytes. Until Start has
 * succeeded, Note and Bytes do nothing.
 */
#include "link/link_trace.h"

#include <cstdio>

#include "device/device_error.h"
#include "device/visible_text.h"
#include "link/command_set.h"

namespace pelmo {

void LinkTrace::Start(const std::string& path, double now_s, std::string_view date_text,
                      std::string_view time_text) {
  // Opened in a local first, so a failed start leaves a running trace as it was.
  auto file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
  if (!*file) {
    throw DeviceError(kErrPathAccess, "cannot write the link trace " + VisibleText(path));
  }
  file_ = std::move(file);
  start_s_ = now_s;
  // Must come after file_ is set, or Note would drop the heading.
  Note("link trace from " + std::string(date_text) + " " + std::string(time_text) +
       ", seconds since then; > to the radio, < from it");
}

void LinkTrace::Note(std::string_view text) {
  if (!file_) return;
  Line("# " + std::string(text));
}

void LinkTrace::Bytes(char direction, std::span<const uint8_t> bytes, double now_s) {
  if (!file_) return;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%11.6f %c ", now_s - start_s_, direction);
  Line(stamp + HexBytes(bytes.data(), bytes.size()));
}

void LinkTrace::Line(std::string_view text) {
  *file_ << text << '\n';
  // Flushed at each line so that the trace survives a sudden end of the program.
  file_->flush();
}

}  // namespace pelmo
