#include "tests/e2e/serial_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace pelmo::e2e {
namespace {

namespace fs = std::filesystem;

// A port of 127.0.0.1 that no one listens on now: the system's choice for a socket bound to
// port 0. Another program could take it before ser2net does, which Ready then shows.
uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Whether the system lists a listening TCP socket on 127.0.0.1:port. Read from the system's
// table rather than by connecting, which would make ser2net open the device.
bool ListensOn(uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  constexpr std::string_view kListen = "0A";
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == wanted && state == kListen) return true;
  }
  return false;
}

// ser2net 4's configuration: raw TCP on the loopback port, the device at the radio's line
// settings without modem control ("local"), and bytes passed on as they come. Both are needed
// for the radio's short replies: without "nodelay" the server holds a reply's later bytes until
// the client acknowledges its first (Nagle's rule against the client's delayed ACK), some 30 ms
// an exchange; its chardelay waits two characters' time after the last byte, some 3 ms more.
std::string Configuration(const fs::path& device, uint16_t port) {
  return "connection: &radio\n"
         "  accepter: tcp(nodelay),127.0.0.1," +
         std::to_string(port) +
         "\n"
         "  connector: serialdev," +
         device.string() +
         ",4800n82,local\n"
         "  options:\n"
         "    chardelay: false\n";
}

}  // namespace

std::optional<fs::path> SerialServer::Program() {
  if (std::optional<fs::path> found = FindOnPath("ser2net")) return found;
  // The daemon lives in sbin, which a user's PATH may leave out.
  const fs::path sbin = "/usr/sbin/ser2net";
  if (fs::exists(sbin)) return sbin;
  return std::nullopt;
}

SerialServer::SerialServer(const fs::path& device, const fs::path& work_dir)
    : port_(FreeLoopbackPort()), child_(Start(device, work_dir, port_)) {}

std::optional<ChildProcess> SerialServer::Start(const fs::path& device, const fs::path& work_dir,
                                                uint16_t port) {
  const std::optional<fs::path> program = Program();
  if (!program || port == 0) return std::nullopt;
  const fs::path config = work_dir / "ser2net.yaml";
  std::ofstream(config) << Configuration(device, port);
  ChildSpec spec;
  spec.program = *program;
  // -n: in the foreground; -u: no UUCP lock file; -P: a pid file of its own.
  spec.argv = {program->string(),
               "-n",
               "-u",
               "-c",
               config.string(),
               "-P",
               (work_dir / "ser2net.pid").string()};
  spec.out = ChildStdio::kFile;
  spec.out_file = work_dir / "ser2net.out";
  spec.err = ChildStdio::kFile;
  spec.err_file = work_dir / "ser2net.err";
  return ChildProcess::Start(spec);
}

SerialServer::~SerialServer() {
  if (!child_) return;
  child_->Signal(SIGTERM);
  child_->Wait();
}

bool SerialServer::Ready(double timeout_s) {
  const auto start = std::chrono::steady_clock::now();
  while (child_ && !child_->TryWait()) {
    if (ListensOn(port_)) return true;
    if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(timeout_s)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string SerialServer::PortName() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

}  // namespace pelmo::e2e
