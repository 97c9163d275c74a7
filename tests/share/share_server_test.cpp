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

#include "device/device_error.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

using Strings = std::vector<std::string>;

// Another program on the same machine, connected to the endpoint. The server answers within
// its own call, so what it wrote is there to be read at once.
class Client {
 public:
  explicit Client(uint16_t port, const std::string& host = "127.0.0.1") {
    if (host.find(':') != std::string::npos) {
      fd_ = ::socket(AF_INET6, SOCK_STREAM, 0);
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_port = htons(port);
      ::inet_pton(AF_INET6, host.c_str(), &address.sin6_addr);
      connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      return;
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { Close(); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Sends no more, but still reads its answers.
  void HalfClose() const { ::shutdown(fd_, SHUT_WR); }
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
  int fd_ = -1;
  bool connected_ = false;
};

class ShareServerTest : public ::testing::Test {
 protected:
  ShareServerTest() {
    link.OpenLink("1");
    link.IdentifyRadio();
  }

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

// What a client sends, read and answered as rigctld reads and answers it (Hamlib's own server on
// this radio gives the same answers), with the frames that go out. The radio: main VFO
// 14.250.00 USB 2.4 kHz, sub VFO 7.000.00, receiving, split off.
TEST_F(ShareServerTest, ReadsAndAnswersAsRigctldDoes) {
  struct Case {
    std::string sent;
    std::string answer;
    Strings frames;
  };
  const Case cases[] = {
      // Blanks and empty lines pass unanswered; requests may share a line.
      {"\n\r\n  \n", "", {}},
      {"ff\n", "14250000\n14250000\n", {}},
      {" f\n\nm\n", "14250000\nUSB\n2400\n", {}},
      {"F 14250000 v\n", "RPRT 0\nVFOA\n", {"00 50 42 01 0A"}},
      {"+\nf\n", "get_freq:\nFrequency: 14250000\nRPRT 0\n", {}},
      {"+f f\n", "get_freq:\nFrequency: 14250000\nRPRT 0\n14250000\n", {}},
      // A set's values may follow on the next lines; without them it waits.
      {"F\n14074000\n", "RPRT 0\n", {"00 74 40 01 0A"}},
      {"M USB\n\n2000\n", "RPRT 0\n", {"00 00 00 01 0C", "00 00 00 01 8C"}},
      {"F\n", "", {}},
      // Between the radio's 10 Hz steps, the step below.
      {"F 14074055\n", "RPRT 0\n", {"05 74 40 01 0A"}},
      {"F 14074059.9\n", "RPRT 0\n", {"05 74 40 01 0A"}},
      // Without split there is no transmit frequency of its own.
      {"i\n", "0\n", {}},
      // The radio transmits on its sub VFO in split, whichever VFO is named.
      {"S 1 VFOA\n", "RPRT 0\n", {"00 00 00 01 01"}},
      // A command not served takes its line with it.
      {"L AF 0.5\nt\n", "RPRT -11\n0\n", {}},
      {"\x01\xff\nv\n", "RPRT -11\nVFOA\n", {}},
  };
  for (const Case& c : cases) {
    Client client(server.port());
    Poll();
    const size_t first = radio.frames().size();
    client.Write(c.sent);
    for (int pass = 0; pass < 3; ++pass) t.console.ServeKeyEvents();
    EXPECT_EQ(client.Read(), c.answer) << c.sent;
    EXPECT_EQ(FramesSince(first), c.frames) << c.sent;
  }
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
  EXPECT_EQ(last.boundary, 2);  // after the identification and this exchange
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

TEST_F(ShareServerTest, AClientThatStopsSendingIsAnsweredAndThenClosed) {
  Client client(server.port());
  Poll();
  client.Write("f\nm");  // the last request without its newline, as rigctld takes it
  client.HalfClose();
  t.console.ServeKeyEvents();
  t.console.ServeKeyEvents();
  EXPECT_EQ(client.Read(), "14250000\nUSB\n2400\n");
  EXPECT_TRUE(client.closed);
}

// A client that keyed the transmitter and goes away unkeys it, unless somebody else has keyed or
// unkeyed it since: each case a few steps of clients A and B and of the program itself ("op"),
// and the transmit frames that went out in the end.
TEST_F(ShareServerTest, AKeyerThatGoesAwayUnkeysUnlessSomebodyElseHasKeyedSince) {
  enum class Act { kSend, kHalfClose, kClose, kOverflow, kProgramKeys, kProgramUnkeys };
  struct Step {
    char who;  // 'A', 'B', or 'P' the program
    Act act;
    std::string text;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
    Strings transmit_frames;
  };
  const std::string on = "00 00 00 01 0F";
  const std::string off = "00 00 00 00 0F";
  const Case cases[] = {
      {"closes", {{'A', Act::kSend, "T 1\n"}, {'A', Act::kClose, ""}}, {on, off}},
      {"says goodbye", {{'A', Act::kSend, "T 2\nq\n"}}, {on, off}},
      {"stops sending", {{'A', Act::kSend, "T 1\n"}, {'A', Act::kHalfClose, ""}}, {on, off}},
      {"is dropped", {{'A', Act::kSend, "T 3\n"}, {'A', Act::kOverflow, ""}}, {on, off}},
      {"unkeyed first", {{'A', Act::kSend, "T 1\nT 0\n"}, {'A', Act::kClose, ""}}, {on, off}},
      {"another client keyed since",
       {{'A', Act::kSend, "T 1\n"},
        {'B', Act::kSend, "T 1\n"},
        {'A', Act::kClose, ""},
        {'B', Act::kClose, ""}},
       {on, on, off}},
      {"the program keyed since",
       {{'A', Act::kSend, "T 1\n"}, {'P', Act::kProgramKeys, ""}, {'A', Act::kClose, ""}},
       {on, on}},
      {"the program unkeyed since",
       {{'A', Act::kSend, "T 1\n"}, {'P', Act::kProgramUnkeys, ""}, {'A', Act::kClose, ""}},
       {on, off}},
      {"another client unkeyed since",
       {{'A', Act::kSend, "T 1\n"}, {'B', Act::kSend, "T 0\n"}, {'A', Act::kClose, ""}},
       {on, off}},
      {"a client that never keyed", {{'B', Act::kSend, "t\n"}, {'B', Act::kClose, ""}}, {}},
  };
  for (const Case& c : cases) {
    radio.ClearFrames();
    Client a(server.port());
    Client b(server.port());
    t.console.ServeKeyEvents();
    for (const Step& step : c.steps) {
      Client& client = step.who == 'A' ? a : b;
      switch (step.act) {
        case Act::kSend:
          client.Write(step.text);
          break;
        case Act::kHalfClose:
          client.HalfClose();
          break;
        case Act::kClose:
          client.Close();
          break;
        case Act::kOverflow:
          client.Write(std::string(kMaxShareLineBytes + 1, 'x'));
          break;
        case Act::kProgramKeys:
          link.Send(Transmit(true));
          break;
        case Act::kProgramUnkeys:
          link.Send(Transmit(false));
          break;
      }
      Poll();
      for (int pass = 0; pass < 3; ++pass) t.console.ServeKeyEvents();
    }
    Strings transmit;
    for (const Frame& frame : radio.FramesWithOpcode(opcode::kTransmit)) {
      transmit.push_back(FrameText(frame));
    }
    EXPECT_EQ(transmit, c.transmit_frames) << c.name;
    a.Close();
    b.Close();
    for (int pass = 0; pass < 3; ++pass) t.console.ServeKeyEvents();
    link.Send(Transmit(false));  // the next case starts unkeyed, by nobody's client
  }
}

}  // namespace
}  // namespace pelmo

namespace pelmo {
namespace {

// On the title screen and in set-up the line is not open yet: a client is answered what needs no
// radio, and the error of a radio out of reach for the rest, and nothing reaches the line.
TEST(ShareServerBeforeTheRadio, AnswersWhatNeedsNoRadioFromTheStart) {
  TestConsole t;
  ScriptedRadio radio{&t.clock};
  RadioLink link{t.console, ComPorts{}, radio.Opener()};
  Station station{t.console, link};
  ShareServer server{station, 0};
  Client client(server.port());
  client.Write("\\chk_vfo\nf\nT 1\n");
  t.console.ServeKeyEvents();
  EXPECT_EQ(client.Read(), "0\nRPRT -6\nRPRT -6\n");
  link.OpenLink("1");
  client.Write("f\n");  // open, but the radio has not said who it is
  t.console.ServeKeyEvents();
  EXPECT_EQ(client.Read(), "RPRT -6\n");
  EXPECT_TRUE(radio.frames().empty());
  link.IdentifyRadio();
  client.Write("t\n");
  t.console.ServeKeyEvents();
  EXPECT_EQ(client.Read(), "0\n");
}

}  // namespace
}  // namespace pelmo

namespace pelmo {
namespace {

// The endpoint listens where the user says; without an address only on 127.0.0.1. (All of
// 127.0.0.0/8 is this machine, so 127.0.0.2 stands in for an address of another network.)
TEST(ShareServerAddress, ListensOnTheAddressNamedAndOnLoopbackOtherwise) {
  TestConsole t;
  ScriptedRadio radio{&t.clock};
  RadioLink link{t.console, ComPorts{}, radio.Opener()};
  Station station{t.console, link};
  {
    ShareServer named{station, 0, "127.0.0.2"};
    Client there(named.port(), "127.0.0.2");
    EXPECT_TRUE(there.connected());
    there.Write("\\chk_vfo\n");
    t.console.ServeKeyEvents();
    EXPECT_EQ(there.Read(), "0\n");
  }
  ShareServer loopback{station, 0};
  EXPECT_TRUE(Client(loopback.port(), "127.0.0.1").connected());
  EXPECT_FALSE(Client(loopback.port(), "127.0.0.2").connected());
  EXPECT_THROW(ShareServer(station, 0, "radio.local"), DeviceError);
}

// Whether this machine has IPv6 loopback to listen on.
bool HasIpv6Loopback() {
  const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// An IPv6 address listens as an IPv4 one does: ::1 on loopback only, :: on every network.
TEST(ShareServerAddress, ListensOnIpv6Addresses) {
  if (!HasIpv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
  TestConsole t;
  ScriptedRadio radio{&t.clock};
  RadioLink link{t.console, ComPorts{}, radio.Opener()};
  Station station{t.console, link};
  for (const std::string address : {"::1", "::"}) {
    ShareServer server{station, 0, address};
    Client client(server.port(), "::1");
    ASSERT_TRUE(client.connected()) << address;
    client.Write("\\chk_vfo\n");
    t.console.ServeKeyEvents();
    EXPECT_EQ(client.Read(), "0\n") << address;
  }
  ShareServer loopback6{station, 0, "::1"};
  EXPECT_FALSE(Client(loopback6.port(), "127.0.0.1").connected());
  EXPECT_THROW(ShareServer(station, 0, "[::1]"), DeviceError);
}

}  // namespace
}  // namespace pelmo
