/*
 * Runs the TCP serial port against a real listening socket on the loopback address, all in one
 * thread. A test builds a Listener, opens a port on the name it gives and accepts the connection
 * only afterwards, which works because the kernel completes connections that wait in the listen
 * queue. Other tests check how tcp: names are split, which port numbers are taken, and which error
 * number a failed open or a lost server brings.
 */
#include "link/tcp_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "device/device_error.h"

namespace pelmo {
namespace {

// A listening socket on the loopback address, as a serial server would offer the radio.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, so bind picks a free port and getsockname, which must
    // come after it, reads the number back. ADD_FAILURE records the failure but does not leave the
    // constructor.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback listener";
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    if (peer_ >= 0) ::close(peer_);
    ::close(fd_);
  }
  std::string name() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
  int Accept() { return peer_ = ::accept(fd_, nullptr, nullptr); }
  void ClosePeer() {
    ::close(peer_);
    // The -1 keeps the destructor from closing the same descriptor number twice, when it might
    // already belong to something else.
    peer_ = -1;
  }
  int peer() const { return peer_; }

  std::vector<uint8_t> ReadPeer(size_t n) const {
    std::vector<uint8_t> got;
    // TCP keeps no message boundaries, so the bytes may come in several pieces. A second without
    // data, an error or a closed connection ends the loop with fewer than n, and one read may also
    // bring more than n.
    while (got.size() < n) {
      pollfd p{peer_, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) break;
      uint8_t buffer[512];
      const ssize_t k = ::read(peer_, buffer, sizeof buffer);
      if (k <= 0) break;
      got.insert(got.end(), buffer, buffer + k);
    }
    return got;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  uint16_t port_ = 0;
};

TEST(TcpPortTest, EveryByteValuePassesUnchangedBothWays) {
  Listener server;
  TcpPort port(server.name());
  ASSERT_GE(server.Accept(), 0);
  EXPECT_EQ(port.Describe(), server.name());
  std::vector<uint8_t> bytes(256);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});

  port.Write(bytes);
  EXPECT_EQ(server.ReadPeer(bytes.size()), bytes);

  ASSERT_EQ(::write(server.peer(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  std::vector<uint8_t> got;
  // One Read may return only a part of the data. The limit on tries ends the loop if the rest
  // never comes.
  for (int tries = 0; tries < 100 && got.size() < bytes.size(); ++tries) {
    uint8_t buffer[512];
    // Read fills the buffer before insert copies from it, because arguments are evaluated before
    // the call.
    got.insert(got.end(), buffer, buffer + port.Read(buffer, 1000));
  }
  EXPECT_EQ(got, bytes);
  uint8_t buffer[8];
  EXPECT_EQ(port.Read(buffer, 0), 0u);
}

TEST(TcpPortTest, ServerGoneIsAnIoErrorNotASignal) {
  Listener server;
  TcpPort port(server.name());
  ASSERT_GE(server.Accept(), 0);
  server.ClosePeer();
  uint8_t buffer[8];
  try {
    port.Read(buffer, 1000);
    FAIL() << "no error on read";
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.number(), kErrDeviceIo);
  }
  // The first write may still be taken; a later one fails instead of raising SIGPIPE.
  const std::vector<uint8_t> frame = {0, 0, 0, 0, 0xFA};
  int error = 0;
  for (int i = 0; i < 50 && error == 0; ++i) {
    try {
      port.Write(frame);
    } catch (const DeviceError& e) {
      error = e.number();
    }
  }
  EXPECT_EQ(error, kErrDeviceIo);
}

TEST(TcpPortTest, NoServerOrABadNameCannotBeOpened) {
  // The listener gets a free port and gives it up at the end of the block, so this name is well
  // formed but nothing listens there any more.
  std::string refused;
  {
    Listener closed;
    refused = closed.name();
  }
  for (const std::string& name : {refused, std::string("tcp:"), std::string("tcp:127.0.0.1"),
                                  std::string("tcp::4532"), std::string("tcp:127.0.0.1:")}) {
    try {
      TcpPort port(name);
      ADD_FAILURE() << name << " opened";
    } catch (const DeviceError& e) {
      EXPECT_EQ(e.number(), kErrDeviceUnavailable) << name;
    }
  }
}

TEST(TcpPortTest, NamesSplitIntoHostAndPort) {
  struct Case {
    const char* name;
    const char* host;
    const char* port;
  };
  // The brackets, which let an IPv6 host contain colons, are not part of the host. A service name
  // passes as the port here because splitting does not judge it; TcpPortNumber does.
  const Case cases[] = {
      {"tcp:localhost:4532", "localhost", "4532"},
      {"tcp:[::1]:4532", "::1", "4532"},
      {"tcp:radio.example:ser2net", "radio.example", "ser2net"},
  };
  for (const auto& c : cases) {
    const auto address = ParseTcpName(c.name);
    ASSERT_TRUE(address) << c.name;
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
  }
  for (const char* bad : {"tcp:", "tcp:host", "tcp::1", "udp:host:1", "/dev/ttyS0"}) {
    EXPECT_FALSE(ParseTcpName(bad)) << bad;
  }
}

TEST(TcpPortTest, APortIsADecimalNumberFrom1To65535) {
  struct Case {
    const char* port;
    std::optional<uint16_t> number;
  };
  // 4294971828 is 2^32 + 4532, so a value cut to 32 bits would pass as port 4532. A leading zero
  // is allowed and does not mean octal, while signs, blanks and a 0x prefix are refused.
  const Case cases[] = {
      {"1", 1},      {"4532", 4532}, {"04532", 4532},    {"65535", 65535}, {"0", {}},
      {"65536", {}}, {"99999", {}},  {"4294971828", {}}, {"-1", {}},       {"+80", {}},
      {" 80", {}},   {"80 ", {}},    {"0x10", {}},       {"ser2net", {}},  {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TcpPortNumber(c.port), c.number) << c.port;
}

TEST(TcpPortTest, ANameWithABadPortIsRefusedBeforeAnyConnection) {
  // 99999 would be taken as 99999 - 65536 = 34463 by the resolver: another port entirely.
  for (const std::string name :
       {"tcp:127.0.0.1:99999", "tcp:127.0.0.1:0", "tcp:localhost:ser2net"}) {
    EXPECT_EQ(TcpNameFault(name), "the port must be a number from 1 to 65535") << name;
    try {
      TcpPort port(name);
      ADD_FAILURE() << name << " opened";
    } catch (const DeviceError& e) {
      EXPECT_EQ(e.number(), kErrDeviceUnavailable) << name;
      EXPECT_EQ(std::string(e.what()), name + ": the port must be a number from 1 to 65535");
    }
  }
  EXPECT_EQ(TcpNameFault("tcp:host"), "not of the form tcp:HOST:PORT");
  EXPECT_EQ(TcpNameFault("tcp:[::1]:4532"), std::nullopt);
  // No fault here means only that the tcp: rules do not apply, not that the device exists.
  EXPECT_EQ(TcpNameFault("/dev/ttyS0"), std::nullopt) << "not a tcp: name";
}

TEST(TcpPortTest, OpenSerialPortKnowsTcpNames) {
  Listener server;
  // No Accept is needed, since the connection can wait in the listener's queue while the name is
  // compared.
  const auto port = OpenSerialPort(server.name(), SimPortOptions{});
  EXPECT_EQ(port->Describe(), server.name());
}

}  // namespace
}  // namespace pelmo
