#include "device/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "device/ascii_text.h"
#include "device/device_error.h"
#include "device/host_file.h"
#include "device/visible_text.h"

namespace pelmo {
namespace {

struct ErrnoRow {
  int errno_value;
  int number;
};

// How the file system's failures read to the program: the numbers its error handler knows.
// A full disk is the PC's own "Disk full", and a failure not named here is a file that cannot be
// used (75): the device numbers 57 and 68 would be taken for a fault of the radio's line.
constexpr std::array<ErrnoRow, 13> kErrnoNumbers{{
    {ENOENT, kErrFileNotFound},
    {EACCES, kErrPathAccess},
    {EPERM, kErrPathAccess},
    {EISDIR, kErrPathAccess},
    {ENOTDIR, kErrPathAccess},
    {EROFS, kErrPathAccess},
    {ELOOP, kErrPathAccess},
    {ENAMETOOLONG, kErrPathAccess},
    {ETXTBSY, kErrPathAccess},
    {ENOSPC, kErrDiskFull},
    {EDQUOT, kErrDiskFull},
    {EFBIG, kErrDiskFull},
    {EIO, kErrDeviceIo},
}};

// Bytes collected before a write to the disk, as the PC's file buffer did.
constexpr size_t kWriteBufferBytes = 4096;

// The value comes as a parameter because some callers name a failure no system call reported, such
// as EISDIR for a directory that opened without complaint.
[[noreturn]] void ThrowErrno(int errno_value, const std::string& what) {
  throw DeviceError(DosErrorNumber(errno_value), what + ": " + std::strerror(errno_value));
}

// The whole name is compared, so "LPT1" is the printer but "lpt1.txt" is an ordinary file.
bool IsPrinterName(std::string_view name) { return EqualsIgnoringCase(name, "lpt1"); }

// A name the station directory can hold: no separator, no way up, nothing empty.
void CheckPlainName(std::string_view name) {
  if (!IsPlainFileName(name)) {
    throw DeviceError(kErrPathAccess,
                      "not a file name of the station directory: " + VisibleText(name));
  }
}

// Delete uses this to choose between listing the directory and resolving a single name.
bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

// A station file is a regular file: a FIFO would hold the program on its open or read, a device
// would feed it without end.
void CheckRegular(int fd, const std::string& name) {
  struct stat st {};
  if (fstat(fd, &st) != 0) ThrowErrno(errno, "cannot open " + VisibleText(name));
  if (S_ISREG(st.st_mode)) return;
  const char* kind = S_ISDIR(st.st_mode)                            ? "a directory"
                     : S_ISFIFO(st.st_mode)                         ? "a FIFO"
                     : (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) ? "a device"
                                                                    : "no regular file";
  throw DeviceError(kErrPathAccess, VisibleText(name) + " is " + kind + ", not a file");
}

[[noreturn]] void ThrowTooLarge(const std::string& name, size_t max_bytes) {
  throw DeviceError(kErrPathAccess, VisibleText(name) + " is longer than " +
                                        std::to_string(max_bytes) + " bytes, too long to be read");
}

// A file written anew takes the place of a regular file only, or of nothing: renamed over a FIFO,
// a device node or a symlink it would put the station's file where that one stood.
void CheckReplaceable(const std::filesystem::path& path, std::string_view name) {
  if (const std::optional<std::string> fault = OutputPathFault(path)) {
    throw DeviceError(kErrPathAccess, VisibleText(name) + " " + *fault + ", not a file");
  }
}

// stat follows links, so a link to a regular file counts as one; a name that cannot be examined
// counts as not regular.
bool IsRegularFile(const std::filesystem::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Owns one descriptor, with -1 for none, and closes it on destruction. Declaring the moves rules
// out copies, so no descriptor is closed twice. A close failure goes unreported here, which is why
// DosFiles::Close releases the descriptor and closes it by hand.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    // Releasing first leaves -1 behind even when an object is moved onto itself, so reset then
    // closes nothing and puts the same descriptor back.
    reset(other.release());
    return *this;
  }
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace

// Two dots are refused anywhere, so "a..b" fails as well as "..". Wildcards pass, which lets
// Matching put its patterns through the same check.
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name != ".";
}

int DosErrorNumber(int errno_value) {
  for (const ErrnoRow& row : kErrnoNumbers) {
    if (row.errno_value == errno_value) return row.number;
  }
  return kErrPathAccess;
}

// Case is ignored, '?' takes exactly one character and the dot is not special, so "*.*" needs a
// dot in the name. With "*.DAT" and "a.b.dat" the first dot matches, 'D' fails against 'b', and
// the star widens until the second dot fits and the rest matches.
bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  // Iterative glob with one back-track point for the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // The last star swallows one more character and matching restarts just behind it. Earlier
      // stars need no retry, since a later one can absorb whatever they would have.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left over match nothing at all, so "ab*" accepts "ab"; any other remainder means the
  // name was too short.
  return p == pattern.size();
}

struct DosFiles::Channel {
  FileMode mode = FileMode::kInput;
  bool printer = false;
  std::string name;
  UniqueFd fd;
  std::string content;     // input: the whole file; printer: the job so far
  size_t pos = 0;          // input: the next byte to read
  std::string pending;     // output: written by the program, not yet by the system
  off_t kept_length = -1;  // append: the length a failed write cuts the file back to
};

DosFiles::DosFiles(std::filesystem::path station_dir, Printer& printer)
    : dir_(std::move(station_dir)), printer_(printer) {}

// The descriptors close as the channels are destroyed. Printer jobs are not sent from here, so
// they must go through Close beforehand.
DosFiles::~DosFiles() {
  // Unwinding at the program's end: what can still be written is written, failures go unseen.
  for (auto& [number, channel] : channels_) {
    if (channel->fd.get() >= 0 && !channel->pending.empty()) {
      [[maybe_unused]] const ssize_t n =
          write(channel->fd.get(), channel->pending.data(), channel->pending.size());
    }
  }
}

// The reference points into the channel's own heap object and holds until that channel is closed.
DosFiles::Channel& DosFiles::At(int channel) {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) {
    throw DeviceError(kErrBadFileMode, "file #" + std::to_string(channel) + " is not open");
  }
  return *it->second;
}

// An exact spelling wins over one that differs in case. With "Log.txt" and "LOG.TXT" present,
// "log.txt" resolves to itself: reading it then gives error 53, and writing creates a third file.
std::filesystem::path DosFiles::Resolve(std::string_view name) const {
  CheckPlainName(name);
  std::filesystem::path exact = dir_ / std::string(name);
  std::error_code ec;
  // symlink_status looks at the link itself, so a link with a missing target still holds its name.
  if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) return exact;
  std::optional<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    if (EqualsIgnoringCase(entry.path().filename().string(), name)) {
      if (found) return exact;  // several spellings and none exact: none is taken for it
      found = entry.path();
    }
  }
  return found.value_or(exact);
}

void DosFiles::Open(int channel, std::string_view name, FileMode mode, size_t max_bytes) {
  if (channels_.count(channel) != 0) {
    throw DeviceError(kErrFileAlreadyOpen, "file #" + std::to_string(channel) + " already open");
  }
  auto state = std::make_unique<Channel>();
  state->mode = mode;
  state->name = std::string(name);
  if (IsPrinterName(name)) {
    if (mode == FileMode::kInput) throw DeviceError(kErrBadFileMode, "the printer cannot be read");
    state->printer = true;
    channels_[channel] = std::move(state);
    return;
  }
  const std::filesystem::path path = Resolve(name);
  if (mode == FileMode::kInput) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) ThrowErrno(errno, "cannot open " + VisibleText(state->name));
    CheckRegular(fd.get(), state->name);
    std::array<char, 65536> block;
    while (true) {
      const ssize_t n = read(fd.get(), block.data(), block.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(errno, "cannot read " + VisibleText(state->name));
      }
      if (n == 0) break;
      if (state->content.size() + static_cast<size_t>(n) > max_bytes)
        ThrowTooLarge(state->name, max_bytes);
      state->content.append(block.data(), static_cast<size_t>(n));
    }
  } else {
    // Without waiting: a FIFO of that name would hold the open until something read it.
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (mode == FileMode::kOutput ? O_TRUNC : O_APPEND);
    state->fd.reset(open(path.c_str(), flags, 0644));
    if (state->fd.get() < 0) ThrowErrno(errno, "cannot open " + VisibleText(state->name));
    CheckRegular(state->fd.get(), state->name);
    if (mode == FileMode::kAppend) state->kept_length = lseek(state->fd.get(), 0, SEEK_END);
  }
  channels_[channel] = std::move(state);
}

namespace {

// The system may take less than it was offered, hence the loop. On failure the written part is
// removed first, so a retry does not repeat it: if 4096 of 5000 bytes went out before the disk
// filled, 904 stay pending.
void WritePending(int fd, std::string& pending, const std::string& name) {
  size_t done = 0;
  while (done < pending.size()) {
    const ssize_t n = write(fd, pending.data() + done, pending.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      pending.erase(0, done);
      ThrowErrno(errno, "cannot write " + VisibleText(name));
    }
    done += static_cast<size_t>(n);
  }
  pending.clear();
}

}  // namespace

std::string DosFiles::OpenTemporary(int channel, std::string_view name) {
  CheckPlainName(name);
  if (channels_.count(channel) != 0) {
    throw DeviceError(kErrFileAlreadyOpen, "file #" + std::to_string(channel) + " already open");
  }
  CheckReplaceable(Resolve(name), name);
  const NewTemporary made = CreateTemporaryBeside(dir_ / std::string(name));
  if (made.fd < 0) ThrowErrno(errno, "cannot make a temporary file for " + VisibleText(name));
  auto state = std::make_unique<Channel>();
  state->mode = FileMode::kOutput;
  state->name = made.path.filename().string();
  state->fd.reset(made.fd);
  std::string temporary = state->name;
  channels_[channel] = std::move(state);
  return temporary;
}

void DosFiles::CutBack(Channel& c) {
  c.pending.clear();
  // Failing too, the cut leaves what the failure left: there is nothing better to do.
  if (c.kept_length >= 0 && ftruncate(c.fd.get(), c.kept_length) != 0) return;
}

void DosFiles::WriteOut(Channel& c) {
  try {
    WritePending(c.fd.get(), c.pending, c.name);
  } catch (const DeviceError&) {
    // What part of the bytes reached the file is cut off again: the next append starts on a
    // line of its own, and the last record stays whole.
    CutBack(c);
    throw;
  }
}

void DosFiles::Close(int channel) {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) return;  // closing a closed channel is harmless, as on the PC
  // The channel is gone whatever happens next, so a retry can open it again.
  std::unique_ptr<Channel> state = std::move(it->second);
  channels_.erase(it);
  if (state->printer) {
    if (!state->content.empty()) printer_.PrintJob(state->content);
    return;
  }
  if (state->fd.get() >= 0) {
    WriteOut(*state);
    const int fd = state->fd.release();
    if (close(fd) != 0 && errno != EINTR)
      ThrowErrno(errno, "cannot close " + VisibleText(state->name));
  }
}

// Every channel gets its turn even when one fails, and the first failure is thrown at the end. The
// loop ends because Close removes the channel before it does anything that can throw.
void DosFiles::CloseAll() {
  std::optional<DeviceError> first;
  while (!channels_.empty()) {
    try {
      Close(channels_.begin()->first);
    } catch (const DeviceError& e) {
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

// CR, LF or the pair ends a line. In "AB\r\nC" the first call stops at index 2 and moves on to 4,
// and the second returns "C". A line end at the very end of the file adds no empty line after it.
std::string DosFiles::ReadLine(int channel) {
  Channel& c = At(channel);
  if (c.mode != FileMode::kInput || c.printer) {
    throw DeviceError(kErrBadFileMode, "file #" + std::to_string(channel) + " is not for input");
  }
  if (c.pos >= c.content.size())
    throw DeviceError(kErrPastEndOfFile, "input past end of " + VisibleText(c.name));
  const size_t end = c.content.find_first_of("\r\n", c.pos);
  if (end == std::string::npos) {
    std::string line = c.content.substr(c.pos);
    c.pos = c.content.size();
    return line;
  }
  std::string line = c.content.substr(c.pos, end - c.pos);
  c.pos = end + 1;
  if (c.content[end] == '\r' && c.pos < c.content.size() && c.content[c.pos] == '\n') ++c.pos;
  return line;
}

// Unlike the other two readers this raises no error 62 at the end; it returns an empty text.
std::string DosFiles::ReadRest(int channel) {
  Channel& c = At(channel);
  if (c.mode != FileMode::kInput || c.printer) {
    throw DeviceError(kErrBadFileMode, "file #" + std::to_string(channel) + " is not for input");
  }
  std::string rest = c.content.substr(c.pos);
  c.pos = c.content.size();
  return rest;
}

// From `"A,B" , 7` and CR LF the first call returns A,B, since the comma inside the quotes does
// not separate, and moves past the comma after them. The second skips the blank, returns 7 and
// steps over both line-end bytes.
std::string DosFiles::ReadField(int channel) {
  Channel& c = At(channel);
  if (c.mode != FileMode::kInput || c.printer) {
    throw DeviceError(kErrBadFileMode, "file #" + std::to_string(channel) + " is not for input");
  }
  const std::string& s = c.content;
  size_t i = c.pos;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  // Nothing but blanks remained: that counts as the end of the file, not as an empty field.
  if (i >= s.size()) {
    c.pos = s.size();
    throw DeviceError(kErrPastEndOfFile, "input past end of " + VisibleText(c.name));
  }
  std::string field;
  size_t stop;  // where the separator search starts
  if (s[i] == '"') {
    // A quoted field without its closing quote ends with its line, so that it cannot swallow
    // the lines after it.
    const size_t close = s.find_first_of("\"\r\n", i + 1);
    const size_t end = close == std::string::npos ? s.size() : close;
    field = s.substr(i + 1, end - i - 1);
    // Without a closing quote the search starts on the line end itself, so that the line end
    // becomes the separator.
    stop = (end < s.size() && s[end] == '"') ? end + 1 : end;
  } else {
    const size_t end = std::min(s.find_first_of(",\r\n", i), s.size());
    field = s.substr(i, end - i);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
    stop = end;
  }
  // Whatever stands between the field and its separator is passed over, then the separator: a
  // comma, or the line end (CR LF as one).
  size_t sep = std::min(s.find_first_of(",\r\n", stop), s.size());
  if (sep < s.size()) {
    if (s[sep] == '\r' && sep + 1 < s.size() && s[sep + 1] == '\n') ++sep;
    ++sep;
  }
  c.pos = sep;
  return field;
}

void DosFiles::Write(int channel, std::string_view text, bool newline) {
  Channel& c = At(channel);
  if (c.mode == FileMode::kInput) {
    throw DeviceError(kErrBadFileMode, "file #" + std::to_string(channel) + " is not for output");
  }
  if (c.printer) {
    // The spooler of this system wants "\n" line ends.
    c.content.append(text);
    if (newline) c.content.push_back('\n');
    return;
  }
  c.pending.append(text);
  if (newline) c.pending.append("\r\n");
  if (c.pending.size() >= kWriteBufferBytes) WriteOut(c);
}

void DosFiles::Flush(int channel) {
  Channel& c = At(channel);
  if (c.printer || c.fd.get() < 0) return;
  WriteOut(c);
  if (fsync(c.fd.get()) != 0 && errno != EINVAL) {
    const int failure = errno;
    CutBack(c);
    ThrowErrno(failure, "cannot write " + VisibleText(c.name));
  }
  // What is on the disk now stays: a later failure cuts back to here.
  if (c.kept_length >= 0) c.kept_length = lseek(c.fd.get(), 0, SEEK_END);
}

bool DosFiles::AtEnd(int channel) {
  Channel& c = At(channel);
  // No separate printer test is needed, since Open refuses the printer for input.
  if (c.mode != FileMode::kInput) {
    throw DeviceError(kErrBadFileMode, "file #" + std::to_string(channel) + " is not for input");
  }
  return c.pos >= c.content.size();
}

long DosFiles::Length(int channel) {
  Channel& c = At(channel);
  if (c.printer) return static_cast<long>(c.content.size());
  if (c.mode == FileMode::kInput) return static_cast<long>(c.content.size());
  struct stat st {};
  if (fstat(c.fd.get(), &st) != 0) ThrowErrno(errno, "cannot measure " + VisibleText(c.name));
  // Bytes still in the buffer count too: 100 on the disk and 20 pending give 120.
  return static_cast<long>(st.st_size + static_cast<off_t>(c.pending.size()));
}

// Directories are left out even when their names match. A station directory that cannot be opened
// gives an empty list rather than an error.
std::vector<std::string> DosFiles::Matching(std::string_view pattern) const {
  CheckPlainName(pattern);
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    const std::string name = entry.path().filename().string();
    if (MatchesDosPattern(pattern, name) && IsRegularFile(entry.path())) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return LowerAscii(x) < LowerAscii(y);
    });
  });
  return names;
}

uint64_t DosFiles::FreeBytes() const {
  struct statvfs fs {};
  if (statvfs(dir_.c_str(), &fs) != 0) return 0;
  // f_bavail counts the blocks an ordinary user may still take, in units of f_frsize: 1000 blocks
  // of 4096 bytes give 4096000. Widening first keeps the product from overflowing a narrower type.
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// The list is complete before the first removal, so the directory does not change while it is
// read. A pattern takes every spelling that matches; a plain name takes the single file Resolve
// picks.
void DosFiles::Delete(std::string_view pattern) {
  std::vector<std::filesystem::path> doomed;
  if (HasWildcard(pattern)) {
    for (const std::string& name : Matching(pattern)) doomed.push_back(dir_ / name);
  } else {
    const std::filesystem::path path = Resolve(pattern);
    if (IsRegularFile(path)) doomed.push_back(path);
  }
  if (doomed.empty()) {
    throw DeviceError(kErrFileNotFound, "no file matches " + VisibleText(pattern));
  }
  for (const auto& path : doomed) {
    // The first failure ends the loop, and files removed before it stay removed.
    if (unlink(path.c_str()) != 0)
      ThrowErrno(errno, "cannot delete " + VisibleText(path.filename().string()));
  }
}

std::optional<long> DosFiles::Size(std::string_view name) const {
  const std::filesystem::path path = Resolve(name);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    // Only a missing file counts as absent; other failures are thrown, so that an unreadable path
    // is not mistaken for one free to create.
    if (errno == ENOENT) return std::nullopt;
    ThrowErrno(errno, "cannot measure " + VisibleText(name));
  }
  if (!S_ISREG(st.st_mode)) ThrowErrno(EISDIR, VisibleText(name));
  return static_cast<long>(st.st_size);
}

std::optional<char> DosFiles::LastByte(std::string_view name) const {
  const std::filesystem::path path = Resolve(name);
  struct stat st {};
  // Only a regular file has a last byte to look at; anything else is left to the open to judge.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return std::nullopt;
  const std::optional<long> size = static_cast<long>(st.st_size);
  std::ifstream in(path, std::ios::binary);
  in.seekg(*size - 1);
  char last = 0;
  // The size was positive a moment ago, so a failed read is reported as an input/output error,
  // number 57.
  if (!in.get(last)) ThrowErrno(EIO, "cannot read " + VisibleText(name));
  return last;
}

void DosFiles::Replace(std::string_view from, std::string_view to) {
  const std::filesystem::path source = Resolve(from);
  const std::filesystem::path target = Resolve(to);
  CheckReplaceable(target, to);
  {
    // The new bytes reach the disk before the new name does.
    UniqueFd fd(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) ThrowErrno(errno, "cannot open " + VisibleText(from));
    if (fsync(fd.get()) != 0 && errno != EINVAL)
      ThrowErrno(errno, "cannot write " + VisibleText(from));
  }
  if (rename(source.c_str(), target.c_str()) != 0) {
    ThrowErrno(errno, "cannot put " + VisibleText(from) + " in place of " + VisibleText(to));
  }
  // The new name must survive a power cut as well as the new bytes.
  UniqueFd dir_fd(open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) fsync(dir_fd.get());
}

}  // namespace pelmo
