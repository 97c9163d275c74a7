#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmo {

// What reading a file of the host (not of the station's DOS layer) gives.
struct HostFileRead {
  enum class Outcome { kRead, kMissing, kNotRegular, kFailed };
  Outcome outcome = Outcome::kMissing;
  std::string text;    // kRead: the whole file
  std::string detail;  // kNotRegular: what it is ("a FIFO"); kFailed: the system's reason
};

// Reads a regular file whole. Anything else of that name once symlinks are followed (a
// directory, a FIFO, a device, a socket, a symlink to nothing) is kNotRegular and is not opened:
// opening a FIFO waits for a writer, and opening a device can change it. Something swapped in
// between the look and the open is caught too: the open does not wait, and the open file is
// looked at again before anything is read.
HostFileRead ReadRegularFile(const std::filesystem::path& path);

// Writes all of `text` to an open descriptor, going on after an interrupted write; false with
// errno set when the system refuses.
bool WriteAll(int fd, std::string_view text);

// Writes `text` as the whole of the file at `path`, in place of what stood there: the text goes
// to a temporary file beside it, reaches the disk, and only then takes the name, so an older file
// of that name stays whole when the writing fails. Returns the system's reason of a failure.
std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, std::string_view text);

}  // namespace pelmo
