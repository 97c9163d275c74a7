#include "link/termios_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device/device_error.h"
#include "device/visible_text.h"

namespace pelmo {
namespace {

[[noreturn]] void ThrowInUse(const std::string& path, int own_fd = -1) {
  throw DeviceError(kErrDeviceUnavailable, PortInUseText(path, PortHolder(path, own_fd)));
}

int OpenDevice(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a port that waits for carrier; the reads wait in
  // poll() instead.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A port another program holds exclusively refuses every further open.
    if (errno == EBUSY) ThrowInUse(path);
    throw DeviceError(kErrDeviceUnavailable, PortOpenFailure(path, errno));
  }
  return fd;
}

// Takes the port for this program alone before anything of it is changed: two programs on one
// line garble each other's frames, and the settings and the flush below would upset the other's.
// The lock is the one serial programs take on the open device; exclusive mode refuses opens by
// programs that take no lock.
void TakePort(int fd, const std::string& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) ThrowInUse(path, fd);
    throw DeviceError(kErrDeviceUnavailable, ErrnoText(path, "cannot lock"));
  }
  // Not a terminal at all: the settings below say so.
  ::ioctl(fd, TIOCEXCL);
}

void SetRadioLine(int fd, const std::string& path) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    throw DeviceError(kErrDeviceUnavailable, VisibleText(path) + " is not a serial port");
  }
  // Input: no break or parity handling, no CR/NL translation, no stripping, no XON/XOFF.
  tio.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                             ICRNL | IUCLC | IXON | IXOFF | IXANY | IMAXBEL | IUTF8);
  // Output: bytes go out as written.
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR | OCRNL | ONOCR | ONLRET | OFILL);
  // 8 data bits, 2 stop bits, no parity, receiver on, carrier ignored, no RTS/CTS; the modem
  // lines drop when the port is closed.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CRTSCTS);
  tio.c_cflag |= CS8 | CSTOPB | CREAD | CLOCAL | HUPCL;
  // No echo, no line editing, no signals from the line.
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE |
                                        ICANON | ISIG | IEXTEN | NOFLSH | TOSTOP);
  // Reads return at once with what is there; the waiting is done by poll().
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, B4800) != 0 || ::cfsetospeed(&tio, B4800) != 0 ||
      ::tcsetattr(fd, TCSANOW, &tio) != 0) {
    throw DeviceError(kErrDeviceUnavailable, ErrnoText(path, "cannot set 4800 8N2"));
  }
  // tcsetattr succeeds when any one setting took; check that all of them did.
  termios back{};
  if (::tcgetattr(fd, &back) != 0 || ::cfgetispeed(&back) != B4800 ||
      ::cfgetospeed(&back) != B4800 || (back.c_cflag & CSIZE) != CS8 ||
      (back.c_cflag & (CSTOPB | PARENB)) != CSTOPB || (back.c_lflag & ICANON) != 0) {
    throw DeviceError(kErrDeviceUnavailable,
                      VisibleText(path) + ": the port does not take 4800 8N2");
  }
  // Bytes left over from before belong to no request of ours.
  ::tcflush(fd, TCIOFLUSH);
}

// Raises DTR and RTS, which many CAT interfaces draw their power from. A pseudo-terminal has no
// modem lines at all; that is not a failure.
bool RaiseModemLines(int fd, const std::string& path) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd, TIOCMBIS, &lines) == 0) return true;
  if (errno == ENOTTY || errno == EINVAL) return false;
  throw DeviceError(kErrDeviceUnavailable, ErrnoText(path, "cannot raise DTR and RTS"));
}

}  // namespace

namespace {

// The process holding the lock on the device, from the kernel's table of locks: a line of it
// reads "1: FLOCK  ADVISORY  WRITE 1234 00:19:3 0 EOF", the device's numbers in hex.
std::optional<int> LockHolder(const struct stat& port) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access, file;
    long pid = 0;
    if (!(fields >> number >> kind >> advisory >> access >> pid >> file) || kind != "FLOCK") {
      continue;
    }
    unsigned major_number = 0, minor_number = 0;
    unsigned long inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%lu", &major_number, &minor_number, &inode) != 3) {
      continue;
    }
    if (major_number == major(port.st_dev) && minor_number == minor(port.st_dev) &&
        inode == port.st_ino && pid > 0) {
      return static_cast<int>(pid);
    }
  }
  return std::nullopt;
}

// Any process with the device open, from the open files of the processes this user may look
// at, this process's `own_fd` left out: a program that holds the port exclusively without a lock.
std::optional<int> OpenerOf(const struct stat& port, int own_fd) {
  const std::string own_process = std::to_string(::getpid());
  const std::string own_fd_name = std::to_string(own_fd);
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = process.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;  // another user's process, or one that has just ended
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", unreadable)) {
      if (name == own_process && fd.path().filename() == own_fd_name) continue;
      struct stat open_file {};
      if (::stat(fd.path().c_str(), &open_file) != 0) continue;
      if (open_file.st_dev == port.st_dev && open_file.st_ino == port.st_ino) {
        return std::stoi(name);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

// The lock names the program that took the port; where there is none (exclusive mode without a
// lock), any program that has it open. A pseudo-terminal's other programs (a simulator holding
// both ends) then do not hide the one that really took it.
std::optional<int> PortHolder(const std::string& path, int own_fd) {
  struct stat port {};
  if (::stat(path.c_str(), &port) != 0) return std::nullopt;
  if (auto holder = LockHolder(port)) return holder;
  return OpenerOf(port, own_fd);
}

std::string PortInUseText(const std::string& path, std::optional<int> holder) {
  std::string text = VisibleText(path) + " is in use by another program";
  if (holder) text += " (pid " + std::to_string(*holder) + ")";
  return text;
}

// The errors a radio's port meets first (no adapter plugged in, a user not allowed to use serial
// ports) come with what to do; any other one is told as the system says it.
std::string PortOpenFailure(const std::string& path, int error_number) {
  const std::string shown = VisibleText(path);
  switch (error_number) {
    case ENOENT:
      return "there is no " + shown +
             "; is the cable plugged in? ls /dev/serial/by-id lists the USB serial ports";
    case ENXIO:
    case ENODEV:
    case EIO:
      return shown + " has no serial port behind it; ls /dev/serial/by-id lists the USB ones";
    case EACCES:
    case EPERM:
      return "no permission to open " + shown +
             ": the user must be in the dialout group (sudo usermod -aG dialout $USER, then log in"
             " again)";
    default:
      return shown + ": cannot open: " + std::strerror(error_number);
  }
}

TermiosPort::TermiosPort(const std::string& path)
    : channel_(OpenDevice(path), path, FdChannel::Kind::kTerminal) {
  TakePort(channel_.fd(), path);
  SetRadioLine(channel_.fd(), path);
  has_modem_lines_ = RaiseModemLines(channel_.fd(), path);
}

TermiosPort::~TermiosPort() {
  // A pseudo-terminal outlives this program when another end holds it (the simulator's): the
  // next program must be able to open it.
  ::ioctl(channel_.fd(), TIOCNXCL);
}

}  // namespace pelmo
