#include "device/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace pelmo {
namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symlink";
  return "something other than a file";
}

// Callers return this directly, so errno is read before Fd's destructor runs close.
HostFileRead Failed() { return {HostFileRead::Outcome::kFailed, {}, std::strerror(errno)}; }

HostFileRead NotRegular(std::string what) {
  return {HostFileRead::Outcome::kNotRegular, {}, std::move(what)};
}

HostFileRead TooLarge(size_t max_bytes) {
  return {
      HostFileRead::Outcome::kTooLarge, {}, "longer than " + std::to_string(max_bytes) + " bytes"};
}

// Closes the descriptor on every path out.
struct Fd {
  explicit Fd(int descriptor) : fd(descriptor) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    const int kept = fd;
    fd = -1;
    return kept;
  }
  int fd;
};

// Temporaries made by this process so far, so that two of them (one per file channel) differ.
std::atomic<unsigned> temporaries_made{0};

// Tries a few names before giving up: another process may hold one by chance (a PID of another
// container, a leftover of a crashed run with the same PID).
constexpr int kTemporaryTries = 100;

// An existing regular file opened for writing without waiting (a FIFO swapped in would hold the
// open) and without following a symlink; -1 with `fault` set otherwise.
int OpenRegularForWriting(const std::filesystem::path& path, std::string& fault) {
  Fd file{::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) {
    fault = errno == ELOOP ? "is a symlink" : std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) {
    fault = std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    fault = "is " + KindOf(info.st_mode);
    return -1;
  }
  if (::ftruncate(file.fd, 0) != 0) {
    fault = std::strerror(errno);
    return -1;
  }
  return file.release();
}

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

std::string FileKindText(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  if (S_ISREG(info.st_mode)) return "a file";
  return KindOf(info.st_mode);
}

HostFileRead ReadRegularFile(const std::filesystem::path& path, size_t max_bytes) {
  struct stat info {};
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
  if (static_cast<uintmax_t>(info.st_size) > max_bytes) return TooLarge(max_bytes);
  HostFileRead result{HostFileRead::Outcome::kRead, {}, {}, info.st_mode & 07777U};
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
    if (got > 0) {
      // A file that grows while it is read is held no further than its limit.
      if (result.text.size() + static_cast<size_t>(got) > max_bytes) return TooLarge(max_bytes);
      result.text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      return result;
    } else if (errno != EINTR) {
      return Failed();
    }
  }
}

std::string UniqueTemporaryName(std::string_view name) {
  return std::string(name) + "$" + std::to_string(::getpid()) + "-" +
         std::to_string(++temporaries_made);
}

int CreateNewFile(const std::filesystem::path& path, unsigned permissions) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                static_cast<mode_t>(permissions));
}

NewTemporary CreateTemporaryBeside(const std::filesystem::path& path, unsigned permissions) {
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    NewTemporary made;
    made.path = path.parent_path() / UniqueTemporaryName(path.filename().string());
    made.fd = CreateNewFile(made.path, permissions);
    if (made.fd >= 0 || errno != EEXIST) return made;
  }
  return {};
}

std::optional<std::string> OutputPathFault(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::string(std::strerror(errno));
  }
  if (S_ISREG(info.st_mode)) return std::nullopt;
  return "is " + KindOf(info.st_mode);
}

OutputFile OpenOutputFile(const std::filesystem::path& path) {
  OutputFile out;
  if (const std::optional<std::string> fault = OutputPathFault(path)) {
    out.fault = *fault;
    return out;
  }
  out.fd = CreateNewFile(path);
  if (out.fd >= 0) return out;
  if (errno != EEXIST) {
    out.fault = errno == ELOOP ? "is a symlink" : std::strerror(errno);
    return out;
  }
  out.fd = OpenRegularForWriting(path, out.fault);
  return out;
}

std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, std::string_view text,
                                          unsigned permissions) {
  if (const std::optional<std::string> fault = OutputPathFault(path)) return *fault;
  const NewTemporary temporary = CreateTemporaryBeside(path, permissions);
  if (temporary.fd < 0) return std::string(std::strerror(errno));
  {
    const Fd file{temporary.fd};
    if (!WriteAll(file.fd, text) || ::fsync(file.fd) != 0) {
      const std::string why = std::strerror(errno);
      ::unlink(temporary.path.c_str());
      return why;
    }
  }
  if (::rename(temporary.path.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temporary.path.c_str());
    return why;
  }
  return std::nullopt;
}

}  // namespace pelmo
