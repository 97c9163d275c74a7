// What the ports themselves cost an exchange: a status request out and its 32-byte reply back,
// over a pseudo-terminal (TermiosPort) and over a loopback TCP connection (TcpPort), with a far
// end that answers at once. Printed as microseconds an exchange and as a share of the 4800-baud
// line time of the same exchange (37 bytes, about 85 ms), which is what the radio costs anyway.
//
//   serial_port_bench [exchanges]

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/command_set.h"
#include "link/radio_link.h"
#include "link/tcp_port.h"
#include "link/termios_port.h"

namespace pelmo {
namespace {

constexpr size_t kReplyBytes = 32;

// The far end: answers every five bytes with a 32-byte record, until the descriptor closes.
void Answer(int fd, const std::atomic<bool>& stop) {
  std::vector<uint8_t> reply(kReplyBytes, 0x5A);
  size_t have = 0;
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    uint8_t buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    have += static_cast<size_t>(n);
    for (; have >= 5; have -= 5) {
      if (::write(fd, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return;
    }
  }
}

double Exchanges(SerialPort& port, int count) {
  const Frame request = StatusRequest(kStatusBothVfos);
  std::vector<uint8_t> reply(kReplyBytes);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    port.Write(request);
    size_t got = 0;
    while (got < reply.size()) {
      const size_t n = port.Read(std::span(reply).subspan(got), 1000);
      if (n == 0) {
        std::fprintf(stderr, "no reply from the far end\n");
        std::exit(1);
      }
      got += n;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
}

void Report(const char* what, double seconds) {
  const double line_s = (5 + kReplyBytes) * kLineByteSeconds;
  std::printf("%-8s %8.1f us an exchange, %.5f of its line time (%.1f ms)\n", what, seconds * 1e6,
              seconds / line_s, line_s * 1e3);
}

}  // namespace
}  // namespace pelmo

int main(int argc, char** argv) {
  using namespace pelmo;
  const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
  std::printf("serial_port_bench %d\n", count);

  {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return 1;
    TermiosPort port(::ptsname(master));
    std::atomic<bool> stop{false};
    std::thread far_end(Answer, master, std::cref(stop));
    Report("pty", Exchanges(port, count));
    stop = true;
    far_end.join();
    ::close(master);
  }
  {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return 1;
    }
    TcpPort port("tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    const int peer = ::accept(listener, nullptr, nullptr);
    std::atomic<bool> stop{false};
    std::thread far_end(Answer, peer, std::cref(stop));
    Report("tcp", Exchanges(port, count));
    stop = true;
    far_end.join();
    ::close(peer);
    ::close(listener);
  }
  return 0;
}
