/*
 * Provides the two lines the simulator can serve, a pseudo-terminal or a loopback TCP port, behind
 * one interface. The caller waits on WaitFd, calls Read when it is ready, and offers bytes to
 * Write, which may take only some. Descriptors used for waiting are non-blocking, so Read and
 * Write return 0 when nothing can be done. Errors while opening are thrown, and destroying an
 * endpoint closes its descriptors and removes its link.
 */
#include "sim/tool/line_endpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "device/visible_text.h"

namespace pelmo::sim::tool {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Sole owner of a descriptor, with -1 for none. It closes what it holds when destroyed or given
// another, and a moved-from Fd holds nothing.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    // Release runs first, so moving an Fd to itself empties it and puts the same descriptor back
    // without closing it.
    Reset(other.Release());
    return *this;
  }
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

void SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) Fail("fcntl");
}

// Raw 4800 baud 8N2 with every flag set explicitly: frames carry 0x0A, 0x0D, 0x11 and 0x13.
void SetRawLine(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) < 0) Fail("tcgetattr");
  // ICRNL would turn 0x0D into 0x0A, and IXON would swallow 0x11 and 0x13 as flow control.
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR | OCRNL);
  // ECHO would send the simulator's replies back to it as if the client had written them, and
  // ICANON would hold bytes back until a line end.
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE is a field of several bits, so it is cleared before CS8 is set.
  tio.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
  tio.c_cflag |= CS8 | CSTOPB | CREAD | CLOCAL;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, B4800) < 0 || ::cfsetospeed(&tio, B4800) < 0) Fail("cfsetspeed");
  if (::tcsetattr(fd, TCSANOW, &tio) < 0) Fail("tcsetattr");
}

size_t ReadSome(int fd, std::span<uint8_t> buffer) {
  const ssize_t got = ::read(fd, buffer.data(), buffer.size());
  if (got > 0) return static_cast<size_t>(got);
  // EIO on a pty master means no client holds the slave; EAGAIN that nothing has come.
  return 0;
}

// A full line and a failed write both count as 0 bytes taken; the caller keeps the rest and tries
// again.
size_t WriteSome(int fd, std::span<const uint8_t> bytes) {
  const ssize_t put = ::write(fd, bytes.data(), bytes.size());
  return put > 0 ? static_cast<size_t>(put) : 0;
}

class PtyEndpoint : public LineEndpoint {
 public:
  explicit PtyEndpoint(const std::string& link_path) {
    master_ = Fd(::posix_openpt(O_RDWR | O_NOCTTY));
    if (master_.get() < 0) Fail("posix_openpt");
    // Both must succeed before the slave can be opened.
    if (::grantpt(master_.get()) < 0 || ::unlockpt(master_.get()) < 0) Fail("grantpt");
    const char* name = ::ptsname(master_.get());
    if (name == nullptr) Fail("ptsname");
    slave_path_ = name;
    // Holding the slave open keeps the master from seeing a hang-up while no client is there.
    slave_ = Fd(::open(slave_path_.c_str(), O_RDWR | O_NOCTTY));
    if (slave_.get() < 0) Fail("open " + slave_path_);
    SetRawLine(slave_.get());
    SetNonBlocking(master_.get());
    // Comes last, so the link appears only once the terminal behind it is set up.
    if (!link_path.empty()) MakeLink(link_path);
  }

  ~PtyEndpoint() override {
    // link_path_ is set only after MakeLink has created the link, so a path that was refused is
    // never removed.
    if (!link_path_.empty()) ::unlink(link_path_.c_str());
  }

  int WaitFd() const override { return master_.get(); }
  size_t Read(std::span<uint8_t> buffer) override { return ReadSome(master_.get(), buffer); }
  size_t Write(std::span<const uint8_t> bytes) override { return WriteSome(master_.get(), bytes); }
  std::string Address() const override { return slave_path_; }
  std::string Describe() const override {
    return link_path_.empty() ? slave_path_ : VisibleText(link_path_) + " -> " + slave_path_;
  }

 private:
  void MakeLink(const std::string& path) {
    // Only a symlink is replaced: a file or directory of that name is left alone.
    struct stat info {};
    // lstat looks at the link itself; stat would report a dangling link as missing, and symlink
    // would then fail.
    if (::lstat(path.c_str(), &info) == 0) {
      if (!S_ISLNK(info.st_mode)) {
        // lstat succeeded, so errno has to be set for Fail's message.
        errno = EEXIST;
        Fail("--link " + VisibleText(path) + " exists and is not a symlink");
      }
      if (::unlink(path.c_str()) < 0) Fail("unlink " + VisibleText(path));
    }
    if (::symlink(slave_path_.c_str(), path.c_str()) < 0) Fail("symlink " + VisibleText(path));
    link_path_ = path;
  }

  Fd master_;
  Fd slave_;
  std::string slave_path_;
  std::string link_path_;
};

class TcpEndpoint : public LineEndpoint {
 public:
  explicit TcpEndpoint(int port) : port_(port) {
    listener_ = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener_.get() < 0) Fail("socket");
    // Lets a restarted simulator bind the port while old connections are still in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
      Fail("bind 127.0.0.1:" + std::to_string(port));
    }
    if (::listen(listener_.get(), 1) < 0) Fail("listen");
    // Keeps accept4 from blocking if a connection is gone again before it is accepted.
    SetNonBlocking(listener_.get());
  }

  // While one client is connected the listener is not watched, so another waits until the first
  // leaves.
  int WaitFd() const override { return client_.get() >= 0 ? client_.get() : listener_.get(); }

  size_t Read(std::span<uint8_t> buffer) override {
    if (client_.get() < 0) {
      const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) {
        // Paced replies go out in tiny writes, which Nagle's algorithm would hold back and bunch
        // together.
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        client_ = Fd(fd);
        changed_ = true;
      }
      // Accepting yields no data; the new client's bytes come with the next Read.
      return 0;
    }
    const ssize_t got = ::read(client_.get(), buffer.data(), buffer.size());
    if (got > 0) return static_cast<size_t>(got);
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      client_.Reset();  // the client left; wait for the next one
      changed_ = true;
    }
    return 0;
  }

  size_t Write(std::span<const uint8_t> bytes) override {
    // Reply bytes with no client to hear them are lost, as on a cable with nobody at the end.
    if (client_.get() < 0) return bytes.size();
    // An error also gives 0 and keeps the client; Read is what notices that it left.
    const ssize_t put = ::send(client_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return put > 0 ? static_cast<size_t>(put) : 0;
  }

  // Reports a change once and clears it in the same step.
  bool TakeClientChange() override { return std::exchange(changed_, false); }
  std::string Address() const override { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int port_;
  Fd listener_;
  Fd client_;
  bool changed_ = false;
};

}  // namespace

std::unique_ptr<LineEndpoint> OpenPtyEndpoint(const std::string& link_path) {
  return std::make_unique<PtyEndpoint>(link_path);
}

std::unique_ptr<LineEndpoint> OpenTcpEndpoint(int port) {
  return std::make_unique<TcpEndpoint>(port);
}

}  // namespace pelmo::sim::tool
