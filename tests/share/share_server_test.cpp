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
#include "memory/memory_transfer.h"
#include "program/step_keys.h"
#include "tests/share/polled_radio_test.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/station_fixture.h"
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

class ShareServerTest : public PolledRadioTest {
 protected:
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

// How long a client such as fldigi waits for an answer before it gives up on the radio.
constexpr double kClientPatienceSeconds = 0.25;

// While a reply is awaited only the readings held can answer: at once what was read lately or
// what the program's own frames have changed since (the poll brings the new value), a moment
// later an old reading (a boundary might have asked the radio afresh), and never what a client's
// set has changed.
TEST_F(ShareServerTest, WhileAReplyIsAwaitedTheReadingsHeldAnswer) {
  constexpr double kSlice = 0.03;  // the link's read slice, and a little
  Client setter(server.port());
  struct Case {
    std::string what;
    std::function<void()> before;
    std::string answer;  // within the reply's wait
    double earliest_s;
    double latest_s;
  };
  const Case cases[] = {
      {"read lately", [] {}, "14250000\n", 0, kSlice},
      {"stepped since", [&] { link.Send(FineStep(Direction::kUp)); }, "14250000\n", 0, kSlice},
      {"stepped since, long ago",
       [&] {
         link.Send(FineStep(Direction::kUp));
         t.console.WaitSeconds(2 * kShareFreshSeconds);
       },
       "14250000\n", 0, kSlice},
      {"read long ago", [&] { t.console.WaitSeconds(2 * kShareFreshSeconds); }, "14250000\n",
       kShareHeldAnswerSeconds, kShareHeldAnswerSeconds + 2 * kSlice},
      {"set by a client",
       [&] {
         setter.Write("F 7074000\n");
         t.console.ServeKeyEvents();
       },
       "", 0, 0},
  };
  for (const Case& c : cases) {
    Client client(server.port());
    Poll();
    c.before();
    radio.SetReplyDelay(0.5);
    link.Send(StatusRequest(kStatusMainVfo));
    client.Write("f\n");
    const double asked_at_s = t.clock.MonotonicSeconds();
    std::string answer;
    double answered_after_s = 0;
    radio.OnRead([&] {
      if (!answer.empty()) return;
      answer = client.Read();
      answered_after_s = t.clock.MonotonicSeconds() - asked_at_s;
    });
    link.ReadReply(16);
    radio.OnRead({});
    radio.SetReplyDelay(0);
    EXPECT_EQ(answer, c.answer) << c.what;
    if (c.answer.empty()) continue;
    EXPECT_GE(answered_after_s, c.earliest_s) << c.what;
    EXPECT_LE(answered_after_s, c.latest_s) << c.what;
  }
}

// PgUp sends a hundred 10 Hz steps, 1.15 s of line time, and the poll behind them waits as long
// for its reply. A client's gets are answered all the while from the last poll, without a byte
// on the line; the poll after the steps brings the new frequency.
TEST_F(ShareServerTest, GetsAreAnsweredInsideAStepBurstAndWhileThePollBehindItWaits) {
  radio.SetLinePaced(true);
  DefineStepKeys(station);
  EnableStepKeys(t.console);
  Client client(server.port());
  Poll();
  int steps = 0;
  std::string inside_burst;
  radio.SetResponder([&](const Frame& frame) {
    if (frame[4] == opcode::kFineStep) ++steps;
    if (steps == 10 && frame[4] == opcode::kFineStep) client.Write("f\nm\n");
    if (steps == 20 && frame[4] == opcode::kFineStep) inside_burst = client.Read();
    if (steps == 100) {
      radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 1'425'100, .mode = 1});
    }
    return radio.DefaultReply(frame);
  });
  std::optional<double> asked_at_s;
  std::string while_waiting;
  double answered_at_s = 0;
  bool answered_before_reply = false;
  radio.OnRead([&] {
    const double now_s = t.clock.MonotonicSeconds();
    if (!asked_at_s && steps == 100 && now_s > radio.frames().back().time_s + 0.5) {
      client.Write("f\n");
      asked_at_s = now_s;
    } else if (asked_at_s && while_waiting.empty()) {
      while_waiting = client.Read();
      answered_at_s = now_s;
      answered_before_reply = link.bytes_owed() > 0;
    }
  });
  t.frontend.Push(StepKey(scan::kPgUp));
  t.console.PumpInput();
  const size_t first = radio.frames().size();
  Poll();
  EXPECT_EQ(inside_burst, "14250000\nUSB\n2400\n");
  EXPECT_EQ(while_waiting, "14250000\n");
  ASSERT_TRUE(asked_at_s);
  EXPECT_LT(answered_at_s - *asked_at_s, kClientPatienceSeconds);
  EXPECT_TRUE(answered_before_reply);
  // Not a byte more on the line than the steps and the poll.
  EXPECT_EQ(FramesSince(first).size(), 102u);
  radio.OnRead({});
  client.Write("f\n");
  t.console.ServeKeyEvents();
  EXPECT_EQ(client.Read(), "14251000\n");
}

// A client's own set is never read back from before it: its next get waits for the poll after the
// set, also while steps of the program's own go out and the line is busy for long.
TEST_F(ShareServerTest, AfterAClientsSetItsNextGetWaitsForThePollThroughAStepBurst) {
  radio.SetLinePaced(true);
  DefineStepKeys(station);
  EnableStepKeys(t.console);
  Client client(server.port());
  Poll();
  client.Write("F 7074000\n");
  t.console.ServeKeyEvents();
  EXPECT_EQ(client.Read(), "RPRT 0\n");
  radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 707'400, .mode = 1});
  client.Write("f\nv\n");
  // What the client is answered while the steps go out and the poll waits, and after it.
  std::string answered;
  radio.OnRead([&] { answered += client.Read(); });
  t.frontend.Push(StepKey(scan::kPgUp));
  t.console.PumpInput();
  Poll();
  radio.OnRead({});
  answered += client.Read();
  // Neither `f` nor `v` behind it is answered before the poll has read the set's frequency.
  EXPECT_EQ(answered, "7074000\nVFOA\n");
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
    EXPECT_EQ(TransmitFrames(), c.transmit_frames) << c.name;
    a.Close();
    b.Close();
    for (int pass = 0; pass < 3; ++pass) t.console.ServeKeyEvents();
    link.Send(Transmit(false));  // the next case starts unkeyed, by nobody's client
  }
}

// A keyer gone while the line is busy (a reply awaited) is unkeyed at the next boundary; until
// then no other client is told from the flags read while it was on that the radio transmits.
TEST_F(ShareServerTest, AKeyerGoneWhileTheLineIsBusyIsNotReportedOnTheAirAndUnkeysNext) {
  // The radio's flags say whether it transmits.
  radio.SetResponder([&](const Frame& frame) {
    if (frame[4] == opcode::kTransmit) radio.state().flags[0] = frame[3] != 0 ? 0x80 : 0;
    return radio.DefaultReply(frame);
  });
  Client keyer(server.port());
  Client asker(server.port());
  keyer.Write("T 1\n");
  t.console.ServeKeyEvents();
  EXPECT_EQ(keyer.Read(), "RPRT 0\n");
  Poll();
  radio.ClearFrames();
  radio.SetReplyDelay(0.5);
  link.Send(StatusRequest(kStatusMainVfo));
  keyer.Close();
  asker.Write("t\n");
  std::string while_waiting;
  radio.OnRead([&] { while_waiting += asker.Read(); });
  link.ReadReply(16);
  radio.OnRead({});
  radio.SetReplyDelay(0);
  EXPECT_EQ(while_waiting, "");
  t.console.ServeKeyEvents();
  Poll();
  t.console.ServeKeyEvents();
  EXPECT_EQ(asker.Read(), "0\n");
  EXPECT_EQ(TransmitFrames(), Strings{"00 00 00 00 0F"});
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

namespace pelmo {
namespace {

// Programming the memories from a file holds the step keys and every boundary for as long as it
// runs (a file of 99 channels: some 15 s). A client's gets are answered meanwhile from what was
// read before, also long after the last poll, and nothing but the programming goes out on the
// line.
TEST(ShareServerWhileProgramming, GetsAreAnsweredFromTheLastPollWhileTheRunHoldsTheLine) {
  StationFixture s;
  s.OpenLinkOnBlankScreen();
  s.link.IdentifyRadio();
  ShareServer server{s.station, 0};
  Client client(server.port());
  s.link.Exchange(StatusRequest(kStatusBothVfos));
  s.link.Exchange(ReadFlags());
  std::string file;
  for (int channel = 1; channel <= 99; ++channel) {
    file += std::to_string(channel) + ",0,10,193,232,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
  }
  s.t.WriteFile("P.MEM", file);
  struct Question {
    int at_channel;
    std::string request;
    double asked_at_s = 0;
    double answered_at_s = 0;
    std::string answer;
  };
  std::vector<Question> questions = {{2, "f\nt\n", 0, 0, ""}, {40, "m\n", 0, 0, ""}};
  int stored = 0;
  s.radio.SetResponder([&](const Frame& frame) {
    const double now_s = s.t.clock.MonotonicSeconds();
    if (frame[4] == opcode::kWriteMemory) ++stored;
    for (Question& question : questions) {
      if (question.asked_at_s == 0 && stored == question.at_channel) {
        client.Write(question.request);
        question.asked_at_s = now_s;
      } else if (question.asked_at_s > 0 && question.answer.empty()) {
        question.answer = client.Read();
        question.answered_at_s = now_s;
      }
    }
    return s.radio.DefaultReply(frame);
  });
  MemoryState memory{s.session};
  const size_t first = s.radio.frames().size();
  ProgramMemoriesFromFile(memory, "P.MEM");
  EXPECT_EQ(questions[0].answer, "14250000\n0\n");
  EXPECT_EQ(questions[1].answer, "USB\n2400\n");
  for (const Question& question : questions) {
    EXPECT_LT(question.answered_at_s - question.asked_at_s, kClientPatienceSeconds)
        << question.request;
  }
  EXPECT_GT(questions[1].asked_at_s - questions[0].asked_at_s, kShareFreshSeconds);
  for (size_t i = first; i < s.radio.frames().size(); ++i) {
    EXPECT_FALSE(StationFixture::IsPollRequest(s.radio.frames()[i].bytes[4])) << i;
  }
}

}  // namespace
}  // namespace pelmo
