#include "link/fd_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/device_error.h"
#include "link/termios_port.h"

namespace pelmo {
namespace {

// More than any pseudo-terminal holds between its two ends.
constexpr size_t kMoreThanTheLineHolds = 1 << 20;

// A pseudo-terminal whose master end the test holds; the slave end is opened by the code under
// test.
struct PseudoTerminal {
  PseudoTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    slave_path = ::ptsname(master);
  }
  ~PseudoTerminal() {
    if (master >= 0) ::close(master);
  }
  // Reads until `n` bytes have come, giving up after a second without any.
  size_t Drain(size_t n) const {
    size_t got = 0;
    std::vector<uint8_t> buffer(65536);
    while (got < n) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) break;
      const ssize_t k = ::read(master, buffer.data(), buffer.size());
      if (k <= 0) break;
      got += static_cast<size_t>(k);
    }
    return got;
  }
  int master = -1;
  std::string slave_path;
};

std::optional<DeviceError> ErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const DeviceError& e) {
    return e;
  }
  return std::nullopt;
}

// A write that finds the port's buffer full waits for room: it goes on when the radio's side
// takes bytes again, and fails with the device time-out (24) when nothing is taken for
// kWriteReadyTimeoutMs.
TEST(SerialPortWrite, AFullLineWaitsForRoomAndTimesOutWhenNoneComes) {
  struct Case {
    const char* name;
    bool drained;
    std::optional<int> error;
  };
  const Case cases[] = {
      {"the other end reads again", true, std::nullopt},
      {"nobody reads", false, kErrDeviceTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal pty;
    TermiosPort port(pty.slave_path);
    const std::vector<uint8_t> bytes(kMoreThanTheLineHolds, 0x55);
    size_t arrived = 0;
    std::thread reader;
    if (c.drained) {
      reader = std::thread([&] {
        // Time for the write to fill the line and wait for room, before any byte is taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        arrived = pty.Drain(bytes.size());
      });
    }
    const std::optional<DeviceError> error = ErrorOf([&] { port.Write(bytes); });
    if (reader.joinable()) reader.join();
    EXPECT_EQ(error ? std::optional<int>(error->number()) : std::nullopt, c.error);
    if (error) {
      EXPECT_EQ(std::string(error->what()), pty.slave_path + ": the port takes no more bytes");
    } else {
      EXPECT_EQ(arrived, bytes.size());
    }
  }
}

// A read that fails is a device I/O error (57) that says what failed.
TEST(SerialPortRead, AFailingLineIsAnIoErrorInItsOwnWords) {
  struct Case {
    const char* name;
    // The descriptor the channel reads from, and the name it knows it by.
    std::function<int(PseudoTerminal&)> descriptor;
    std::string what;
  };
  const Case cases[] = {
      // The master end of a pseudo-terminal whose slave end has been closed: read() fails.
      {"the far end of a closed line",
       [](PseudoTerminal& pty) {
         const int slave = ::open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
         ::close(slave);
         const int master = pty.master;
         pty.master = -1;  // the channel owns it now
         ::fcntl(master, F_SETFL, O_NONBLOCK);
         return master;
       },
       "line: read: Input/output error"},
      // A descriptor that has gone from under the channel: poll() reports it invalid.
      {"a descriptor closed meanwhile",
       [](PseudoTerminal&) {
         const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 900);
         ::close(fd);
         return fd;
       },
       "line: the line failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal pty;
    FdChannel channel(c.descriptor(pty), "line", FdChannel::Kind::kTerminal);
    uint8_t buffer[8];
    const std::optional<DeviceError> error = ErrorOf([&] { channel.Read(buffer, 1000); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), kErrDeviceIo);
    EXPECT_EQ(std::string(error->what()), c.what);
  }
}

}  // namespace
}  // namespace pelmo
