#include "share/share_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scripted_radio.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

using Strings = std::vector<std::string>;

// Another program on the same machine, connected to the endpoint. The server answers within
// its own call, so what it wrote is there to be read at once.
class Client {
 public:
  explicit Client(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::close(fd_); }
  void ShrinkReceiveBuffer() const {
    const int bytes = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  bool connected() const { return connected_; }
  void Write(const std::string& text) const {
    ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
  }
  // What has arrived so far; `closed` when the server has hung up.
  std::string Read() {
    std::string text;
    char chunk[4096];
    while (true) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      // A hang-up with requests still unread arrives as a reset.
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
      if (got <= 0) return text;
      text.append(chunk, static_cast<size_t>(got));
    }
  }
  // Reads and drops what comes until the server hangs up (what is still on its way across the
  // loopback arrives within moments), or a while has passed.
  void DrainUntilClosed() {
    constexpr int kWaitMs = 50;
    constexpr int kMostWaits = 100;
    for (int i = 0; i < kMostWaits && !closed; ++i) {
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, kWaitMs);
      Read();
    }
  }
  bool closed = false;

 private:
  int fd_;
  bool connected_ = false;
};

class ShareServerTest : public ::testing::Test {
 protected:
  ShareServerTest() { link.OpenLink("1"); }

  // One pass of a polling loop: both VFOs and the flags, as the program's status poll reads them.
  void Poll() {
    link.Send(StatusRequest(kStatusBothVfos));
    link.ReadReply(16);
    link.ReadReply(16);
    link.Send(ReadFlags());
    link.ReadReply(5);
  }
  Strings FramesSince(size_t first) const {
    const Strings all = radio.FramesText();
    return Strings(all.begin() + static_cast<long>(first), all.end());
  }

  TestConsole t;
  ScriptedRadio radio{&t.clock};
  RadioLink link{t.console, ComPorts{}, radio.Opener()};
  Station station{t.console, link};
  ShareServer server{station, 0};
};

TEST_F(ShareServerTest, GetsAreAnsweredFromTheLastPollWithoutAByteOnTheLine) {
  Client client(server.port());
  ASSERT_TRUE(client.connected());
  Poll();
  const size_t frames = radio.frames().size();
  client.Write("f\nm\nt\ns\n");
  t.console.ServeKeyEvents();
  EXPECT_EQ(client.Read(), "14250000\nUSB\n2400\n0\n0\nVFOA\n");
  EXPECT_EQ(radio.frames().size(), frames);
}

TEST_F(ShareServerTest, ASetGoesOutOnlyAtTheNextExchangeBoundary) {
  Client client(server.port());
  link.Send(StatusRequest(kStatusMainVfo));
  client.Write("T 1\n");
  t.console.ServeKeyEvents();  // a reply is owed: the request waits
  t.console.Pause(EmptyCount(1000));
  EXPECT_EQ(client.Read(), "");
  link.ReadReply(16);  // the exchange ends, and the set goes out right behind it
  EXPECT_EQ(client.Read(), "RPRT 0\n");
  const ScriptedRadio::SentFrame& last = radio.frames().back();
  EXPECT_EQ(FrameText(last.bytes), "00 00 00 01 0F");
  EXPECT_FALSE(last.reply_owed);
  EXPECT_EQ(last.boundary, 1);
}

TEST_F(ShareServerTest, AfterASetTheNextPollAnswersAndWithoutPollsTheServerAsks) {
  Client client(server.port());
  Poll();
  client.Write("F 7074000\nf\n");
  t.console.ServeKeyEvents();
  // The frequency went out; the answer to `f` waits for a poll that has seen it.
  EXPECT_EQ(client.Read(), "RPRT 0\n");
  radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 707'400, .mode = 1});
  size_t first = radio.frames().size();
  Poll();
  EXPECT_EQ(client.Read(), "7074000\n");
  EXPECT_EQ(FramesSince(first), (Strings{"00 00 00 03 10", "00 00 00 00 FA"}));

  // Once no loop polls any more, the server reads the radio itself.
  t.console.WaitSeconds(2 * kShareFreshSeconds);
  first = radio.frames().size();
  client.Write("t\n");
  t.console.ServeKeyEvents();
  EXPECT_EQ(client.Read(), "0\n");
  EXPECT_EQ(FramesSince(first), Strings{"00 00 00 00 FA"});

  // A set with nothing polling: `f` is read at once.
  client.Write("F 14074000\nf\n");
  radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 1'407'400, .mode = 1});
  for (int i = 0; i < 2; ++i) t.console.ServeKeyEvents();
  EXPECT_EQ(client.Read(), "RPRT 0\n14074000\n");
}

TEST_F(ShareServerTest, GarbageAndDeafClientsAreDroppedAndOthersServed) {
  Client garbage(server.port());
  Client deaf(server.port());
  Client polite(server.port());
  garbage.Write(std::string(kMaxShareLineBytes + 1, 'x'));
  // The deaf client asks and asks but never reads its answers, and takes in little.
  deaf.ShrinkReceiveBuffer();
  std::string requests;
  for (int i = 0; i < 2000; ++i) requests += "\\dump_state\n";
  deaf.Write(requests);
  Poll();
  for (int pass = 0; pass < 1000; ++pass) t.console.ServeKeyEvents();
  deaf.DrainUntilClosed();
  garbage.Read();
  EXPECT_TRUE(garbage.closed);
  EXPECT_TRUE(deaf.closed);
  polite.Write("v\n");
  t.console.ServeKeyEvents();
  EXPECT_EQ(polite.Read(), "VFOA\n");
}

TEST_F(ShareServerTest, MoreClientsThanAllowedAreTurnedAway) {
  std::vector<std::unique_ptr<Client>> clients;
  for (size_t i = 0; i <= kMaxShareClients; ++i) {
    clients.push_back(std::make_unique<Client>(server.port()));
  }
  for (auto& client : clients) client->Write("v\n");
  t.console.ServeKeyEvents();
  for (size_t i = 0; i < kMaxShareClients; ++i) EXPECT_EQ(clients[i]->Read(), "VFOA\n") << i;
  EXPECT_EQ(clients.back()->Read(), "");
  EXPECT_TRUE(clients.back()->closed);
}

TEST_F(ShareServerTest, NothingIsServedOnceTheLinkCloses) {
  Client client(server.port());
  link.CloseLink();
  client.Write("T 1\n");
  t.console.ServeKeyEvents();
  t.console.Pause(EmptyCount(1000));
  EXPECT_EQ(client.Read(), "");
  EXPECT_TRUE(radio.FramesWithOpcode(opcode::kTransmit).empty());
}

}  // namespace
}  // namespace pelmo
