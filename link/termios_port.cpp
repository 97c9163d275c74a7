#include "link/termios_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "device/device_error.h"
#include "device/visible_text.h"

namespace pelmo {
namespace {

int OpenDevice(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a port that waits for carrier; the reads wait in
  // poll() instead.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw DeviceError(kErrDeviceUnavailable, PortOpenFailure(path, errno));
  return fd;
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
  SetRadioLine(channel_.fd(), path);
  has_modem_lines_ = RaiseModemLines(channel_.fd(), path);
}

}  // namespace pelmo
