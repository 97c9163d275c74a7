/*
 * Reads and replaces whole files of the host with POSIX calls, reporting failures as values. A
 * read narrows down what the name stands for with lstat, stat, open and fstat before it takes any
 * bytes. A write goes through WriteAll into a sibling file, which is synced, closed and then
 * renamed over the target. Fd owns each descriptor, and error texts are taken from errno before a
 * later call can change it.
 */
#include "device/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelmo {
namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other than a file";
}

// Callers return this directly, so errno is read before Fd's destructor runs close.
HostFileRead Failed() { return {HostFileRead::Outcome::kFailed, {}, std::strerror(errno)}; }

HostFileRead NotRegular(std::string what) {
  return {HostFileRead::Outcome::kNotRegular, {}, std::move(what)};
}

// Closes the descriptor on every path out.
struct Fd {
  explicit Fd(int descriptor) : fd(descriptor) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

}  // namespace

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the text: if 4096 of 10000 bytes go out, the next round starts
    // at the remaining 5904.
    text.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

HostFileRead ReadRegularFile(const std::filesystem::path& path) {
  struct stat info {};
  // lstat looks at the link itself, so ENOENT here means that no such name exists. ENOENT from the
  // stat below then means a link without a target.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return Failed();
  }
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return NotRegular("a symlink that leads nowhere");
    return Failed();
  }
  if (!S_ISREG(info.st_mode)) return NotRegular(KindOf(info.st_mode));
  const Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return Failed();
  if (::fstat(file.fd, &info) != 0) return Failed();
  if (!S_ISREG(info.st_mode)) return NotRegular(KindOf(info.st_mode));
  HostFileRead result{HostFileRead::Outcome::kRead, {}, {}};
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
    if (got > 0) {
      result.text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      return result;
    } else if (errno != EINTR) {
      // Text gathered so far is dropped, so a caller never gets part of a file as kRead.
      return Failed();
    }
  }
}

std::optional<std::string> WriteWholeFile(const std::filesystem::path& path,
                                          std::string_view text) {
  // "$" beside the name, as the station's own files are written anew.
  std::filesystem::path temporary = path;
  // Appends to the last name, so "a.txt" becomes "a.txt$" in the same directory, which keeps the
  // rename within one file system.
  temporary += "$";
  {
    // O_TRUNC clears a leftover of an earlier run. The inner block closes the descriptor before
    // the rename.
    const Fd file{
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0644)};
    if (file.fd < 0) return std::string(std::strerror(errno));
    if (!WriteAll(file.fd, text) || ::fsync(file.fd) != 0) {
      // Copied first, since unlink may overwrite errno.
      const std::string why = std::strerror(errno);
      ::unlink(temporary.c_str());
      return why;
    }
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temporary.c_str());
    return why;
  }
  return std::nullopt;
}

}  // namespace pelmo
