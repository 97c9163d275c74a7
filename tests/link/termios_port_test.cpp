#include "link/termios_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "device/device_error.h"

namespace pelmo {
namespace {

// A pseudo-terminal: the test holds the master end, the port under test opens the slave.
class Pty {
 public:
  Pty() {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
    // slave cannot be opened before unlockpt has succeeded, so the path is fetched last and stays
    // empty on failure.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    slave_path_ = ::ptsname(master_);
  }
  ~Pty() { CloseMaster(); }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    // The -1 makes a second call harmless, which matters because the destructor calls this again
    // after a test has hung up the line itself.
    master_ = -1;
  }
  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  // Reads n bytes from the master, giving up after a second without any.
  std::vector<uint8_t> ReadMaster(size_t n) const {
    std::vector<uint8_t> got;
    while (got.size() < n) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) break;
      uint8_t buffer[512];
      const ssize_t k = ::read(master_, buffer, sizeof buffer);
      if (k <= 0) break;
      got.insert(got.end(), buffer, buffer + k);
    }
    return got;
  }

 private:
  int master_ = -1;
  std::string slave_path_;
};

std::vector<uint8_t> AllByteValues() {
  std::vector<uint8_t> bytes(256);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

TEST(TermiosPortTest, SettingsAreRaw4800EightNTwo) {
  Pty pty;
  TermiosPort port(pty.slave_path());
  EXPECT_FALSE(port.has_modem_lines()) << "a pseudo-terminal has no DTR and RTS";

  termios tio{};
  // The settings belong to the terminal and not to a descriptor, so a second open of the slave
  // reads back what the port has set.
  const int fd = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::tcgetattr(fd, &tio), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetispeed(&tio), B4800);
  EXPECT_EQ(::cfgetospeed(&tio), B4800);
  // CSIZE is a mask of several bits, so the masked value is compared with CS8 as a whole.
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (CSTOPB | CREAD | CLOCAL),
            static_cast<tcflag_t>(CSTOPB | CREAD | CLOCAL));
  EXPECT_EQ(tio.c_cflag & (PARENB | CRTSCTS), 0u);
  // These would turn carriage returns into line feeds or drop them, strip the eighth bit, or
  // swallow XON and XOFF as flow control, and each would damage binary data.
  EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY | INPCK), 0u);
  EXPECT_EQ(tio.c_oflag & (OPOST | ONLCR | OCRNL), 0u);
  EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  // With both at zero a read() returns at once, even with no data, so any waiting has to be done
  // outside it.
  EXPECT_EQ(tio.c_cc[VMIN], 0);
  EXPECT_EQ(tio.c_cc[VTIME], 0);
}

TEST(TermiosPortTest, EveryByteValuePassesUnchangedBothWays) {
  Pty pty;
  TermiosPort port(pty.slave_path());
  // Line feed, carriage return, XON and XOFF are among them, and follow each other here too.
  std::vector<uint8_t> bytes = AllByteValues();
  bytes.insert(bytes.end(), {0x0A, 0x0D, 0x11, 0x13, 0x0D, 0x0A, 0x1A, 0x00, 0xFF});

  port.Write(bytes);
  EXPECT_EQ(pty.ReadMaster(bytes.size()), bytes) << "to the radio";
  pollfd extra{pty.master(), POLLIN, 0};
  EXPECT_EQ(::poll(&extra, 1, 0), 0) << "bytes added on the way";

  ASSERT_EQ(::write(pty.master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  std::vector<uint8_t> got;
  for (int tries = 0; tries < 100 && got.size() < bytes.size(); ++tries) {
    uint8_t buffer[512];
    got.insert(got.end(), buffer, buffer + port.Read(buffer, 1000));
  }
  EXPECT_EQ(got, bytes) << "from the radio";
}

TEST(TermiosPortTest, ReadWithNothingThereReturnsNothing) {
  Pty pty;
  TermiosPort port(pty.slave_path());
  uint8_t buffer[8];
  // An idle line gives zero bytes and no error. A hung-up line must throw instead, so the port has
  // to tell the two apart.
  EXPECT_EQ(port.Read(buffer, 0), 0u);
}

TEST(TermiosPortTest, HungUpLineIsAnIoError) {
  Pty pty;
  TermiosPort port(pty.slave_path());
  pty.CloseMaster();
  uint8_t buffer[8];
  try {
    port.Read(buffer, 1000);
    FAIL() << "no error";
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.number(), kErrDeviceIo);
  }
}

TEST(TermiosPortTest, WhatIsNoSerialPortCannotBeOpened) {
  // The first path does not exist. The second can be opened but is no terminal, so it fails only
  // when terminal settings are asked of it; both must give the same error number.
  for (const char* path : {"/nonexistent/ttyS9", "/dev/null"}) {
    try {
      TermiosPort port(path);
      ADD_FAILURE() << path << " opened";
    } catch (const DeviceError& e) {
      EXPECT_EQ(e.number(), kErrDeviceUnavailable) << path;
    }
  }
}

// A second program on the same port would garble both: the port is held for the first, and the
// second is told who holds it. Once the first has closed it, the port can be opened again.
TEST(TermiosPortTest, ASecondOpenOfAHeldPortIsRefusedWithTheHolder) {
  Pty pty;
  {
    TermiosPort first(pty.slave_path());
    try {
      TermiosPort second(pty.slave_path());
      ADD_FAILURE() << "opened twice";
    } catch (const DeviceError& e) {
      EXPECT_EQ(e.number(), kErrDeviceUnavailable);
      EXPECT_EQ(std::string(e.what()), pty.slave_path() + " is in use by another program (pid " +
                                           std::to_string(::getpid()) + ")");
    }
    // The refused open changed nothing of the first one's line.
    const uint8_t frame[] = {0, 0, 0, 0, 0xFA};
    first.Write(frame);
    EXPECT_EQ(pty.ReadMaster(5), std::vector<uint8_t>(frame, frame + 5));
  }
  TermiosPort again(pty.slave_path());
}

// A simulator holds its pseudo-terminal's far end open too, and it started first: the program
// named is the one that took the port (its lock), not any other that has it open.
TEST(TermiosPortTest, TheHolderNamedIsTheProgramWithTheLockNotAnyOpener) {
  Pty pty;
  const int plain = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(plain, 0);
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t taker = ::fork();
  ASSERT_GE(taker, 0);
  if (taker == 0) {
    TermiosPort port(pty.slave_path());
    char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(done[0], &byte, 1);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  std::string said;
  try {
    TermiosPort second(pty.slave_path());
  } catch (const DeviceError& e) {
    said = e.what();
  }
  (void)!::write(done[1], &byte, 1);
  int status = 0;
  ::waitpid(taker, &status, 0);
  for (int fd : {plain, ready[0], ready[1], done[0], done[1]}) ::close(fd);
  EXPECT_EQ(said,
            pty.slave_path() + " is in use by another program (pid " + std::to_string(taker) + ")");
}

// The words on the screen: what is wrong, and for the usual causes what to do about it.
TEST(TermiosPortTest, AFailedOpenSaysWhyInTheUsersWords) {
  struct Case {
    std::string path;
    std::optional<int> error_number;  // nothing: opened for real
    std::string says;
  };
  const Case cases[] = {
      {"/nonexistent/ttyUSB0", std::nullopt,
       "there is no /nonexistent/ttyUSB0; is the cable plugged in? ls /dev/serial/by-id lists the "
       "USB serial ports"},
      {"/dev/null", std::nullopt, "/dev/null is not a serial port"},
      {"/dev/ttyUSB0", EACCES,
       "no permission to open /dev/ttyUSB0: the user must be in the dialout group (sudo usermod "
       "-aG dialout $USER, then log in again)"},
      {"/dev/ttyS3", ENXIO,
       "/dev/ttyS3 has no serial port behind it; ls /dev/serial/by-id lists the USB ones"},
      {"/dev/ttyUSB0", EBUSY, "/dev/ttyUSB0: cannot open: Device or resource busy"},
      // Outside text in the name is shown, never obeyed.
      {"/dev/\x1b]0;x\x07", ENOENT, "there is no /dev/^[]0;x^G;"},
  };
  for (const Case& c : cases) {
    std::string said;
    if (c.error_number) {
      said = PortOpenFailure(c.path, *c.error_number);
    } else {
      try {
        TermiosPort port(c.path);
      } catch (const DeviceError& e) {
        said = e.what();
      }
    }
    EXPECT_EQ(said.substr(0, c.says.size()), c.says) << c.path;
  }
}

TEST(TermiosPortTest, OpenSerialPortTakesAPathAsADevice) {
  Pty pty;
  const auto port = OpenSerialPort(pty.slave_path(), SimPortOptions{});
  EXPECT_EQ(port->Describe(), pty.slave_path());
  EXPECT_THROW(OpenSerialPort("", SimPortOptions{}), DeviceError);
}

}  // namespace
}  // namespace pelmo
