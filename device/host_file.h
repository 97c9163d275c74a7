#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmo {

// What reading a file of the host (not of the station's DOS layer) gives.
struct HostFileRead {
  enum class Outcome { kRead, kMissing, kNotRegular, kTooLarge, kFailed };
  Outcome outcome = Outcome::kMissing;
  std::string text;    // kRead: the whole file
  std::string detail;  // kNotRegular: what it is ("a FIFO"); kTooLarge: its size; kFailed: the
                       // system's reason
  unsigned permissions = 0;  // kRead: the file's permission bits (0644)
};

// Reads a regular file whole, when it holds at most `max_bytes`. Anything else of that name once
// symlinks are followed (a directory, a FIFO, a device, a socket, a symlink to nothing) is
// kNotRegular and is not opened: opening a FIFO waits for a writer, and opening a device can
// change it. Something swapped in between the look and the open is caught too: the open does not
// wait, and the open file is looked at again before anything is read. A file longer than
// `max_bytes` (or one that grows past it while it is read) is kTooLarge, and no more of it than
// that is ever held.
HostFileRead ReadRegularFile(const std::filesystem::path& path, size_t max_bytes);

// What a thing of the file system is, for messages: "a FIFO", "a directory", "a symlink".
std::string FileKindText(const std::filesystem::path& path);

// Writes all of `text` to an open descriptor, going on after an interrupted write; false with
// errno set when the system refuses.
bool WriteAll(int fd, std::string_view text);

// A name for a temporary file beside `name` that no other process picks at the same time:
// NAME$PID-N, N counting the temporaries of this process. "$" is never a character of a name the
// operator types, so it can be no other station file, and no listing's pattern matches it.
std::string UniqueTemporaryName(std::string_view name);

// Creates a file that did not exist, never through an existing name or a symlink, for writing,
// with the permissions given (less the umask); the descriptor, or -1 with errno set.
int CreateNewFile(const std::filesystem::path& path, unsigned permissions = 0644);

// A temporary file created beside `path` under a UniqueTemporaryName: its descriptor and path,
// or a descriptor of -1 with errno set.
struct NewTemporary {
  int fd = -1;
  std::filesystem::path path;
};
NewTemporary CreateTemporaryBeside(const std::filesystem::path& path, unsigned permissions = 0644);

// Why `path` cannot be an output file of the program: it may be a new name or an existing
// regular file, nothing else (a FIFO would hold the program, a device would be written to, a
// symlink would lead the writing anywhere). Nothing when it may be written. The fault reads
// after the path, as "is a FIFO".
std::optional<std::string> OutputPathFault(const std::filesystem::path& path);

// Opens an output file to be written from its start: made new, or an existing regular file
// emptied. Whatever OutputPathFault refuses is refused here again at the open itself, which
// never waits and never follows a symlink. The descriptor, or -1 with the reason.
struct OutputFile {
  int fd = -1;
  std::string fault;
};
OutputFile OpenOutputFile(const std::filesystem::path& path);

// Writes `text` as the whole of the file at `path`, in place of what stood there: the text goes
// to a temporary file created new beside it, reaches the disk, and only then takes the name, so an
// older file of that name stays whole when the writing fails. A path that is there but no regular
// file is refused (OutputPathFault). The file has the permissions given from its making, so a
// private one (0600) is never readable by others, not even empty. Returns the reason of a failure.
std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, std::string_view text,
                                          unsigned permissions = 0644);

}  // namespace pelmo
