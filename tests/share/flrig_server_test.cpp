/*
 * Runs the flrig endpoint against a scripted radio, with clients on loopback TCP connections, and
 * checks both the answers and the frames that reach the radio. A test writes a request, gives the
 * server its turn through Serve, Poll or an exchange on the link, and then reads what has arrived
 * without waiting; a read before that turn finds nothing. Readings and the record of who keyed the
 * radio sit in a ShareRadio, which the last tests share between this endpoint and the rigctld one.
 * FlrigHttp is also tested alone, without a radio, for a client that stops reading.
 */
#include "share/flrig_server.h"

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
#include "share/share_server.h"
#include "tests/share/polled_radio_test.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

using Strings = std::vector<std::string>;

// A program that talks to flrig over HTTP, as Hamlib's client does: one connection kept open,
// each call a POST. The server answers within its own call, so what it wrote is there at once.
class HttpClient {
 public:
  explicit HttpClient(uint16_t port, const char* host = "127.0.0.1")
      : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host, &address.sin_addr);
    // The kernel completes the connection from the listening socket's queue, so this returns
    // before the server has accepted it. The result is kept, not asserted, because one test
    // expects a refusal.
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~HttpClient() { Close(); }
  // A copy would close the same descriptor a second time.
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second Close, such as the destructor's after an explicit one, do nothing; the number
    // may belong to another socket by then.
    fd_ = -1;
  }
  bool connected() const { return connected_; }
  void ShrinkReceiveBuffer() const {
    // With little room on the receiving side, answers nobody reads soon back up into the server.
    const int bytes = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and
  // end the test program.
  void Write(const std::string& text) const { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
  // A call as Hamlib writes it: its own processing instruction, untyped strings.
  void Call(const std::string& method, const std::string& params = "") const {
    // The body is put together first because the header has to state its length.
    const std::string body =
        "<?xml version=\"1.0\"?>\r\n<?clientid=\"hamlib(1)\"?>\r\n"
        "<methodCall><methodName>" +
        method + "</methodName>\r\n" + params + "</methodCall>\r\n";
    // The header names are written with a small second word, Content-length, while other tests
    // send Content-Length: the server has to accept both.
    Write(
        "POST /RPC2 HTTP/1.1\r\nUser-Agent: XMLRPC++ 0.8\r\nHost: 127.0.0.1:12345\r\n"
        "Content-type: text/xml\r\nContent-length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  // What has arrived so far; `closed` when the server has hung up.
  std::string Read() {
    std::string text;
    char chunk[4096];
    while (true) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      // Zero bytes mean an orderly close, and an error other than "nothing there yet", such as a
      // reset, counts as closed too. Text received before that is still returned.
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
      if (got <= 0) return text;
      text.append(chunk, static_cast<size_t>(got));
    }
  }
  // Updated by Read alone, so a test has to read before it looks at this, even if it drops the
  // text.
  bool closed = false;

 private:
  int fd_;
  bool connected_ = false;
};

// Param("i4", "1") puts <i4>1</i4> inside the value element; an empty type leaves the bare text
// there, as Hamlib sends it.
std::string Param(const std::string& type, const std::string& value) {
  const std::string typed = type.empty() ? value : "<" + type + ">" + value + "</" + type + ">";
  return "<params><param><value>" + typed + "</value></param></params>";
}

// The value in an answer, as its XML has it (<string>USB</string>, <i4>0</i4>, '' for an empty
// one), or the fault's text; "" while no answer has come.
std::string ValueOf(const std::string& response) {
  if (response.empty()) return "";
  // Looked for first, because the search for a parameter below supposes an answer that carries
  // one.
  const size_t fault = response.find("<name>faultString</name>");
  if (fault != std::string::npos) {
    // 8 is the length of "<string>", so the text starts right behind the tag; the 14 below is the
    // length of "<param><value>" in the same way.
    const size_t start = response.find("<string>", fault) + 8;
    return "fault: " + response.substr(start, response.find("</string>", start) - start);
  }
  const size_t start = response.find("<param><value>") + 14;
  const std::string value =
      response.substr(start, response.find("</value></param>", start) - start);
  // An empty value becomes two quotes to keep it apart from "", which stands for no answer yet.
  return value.empty() ? "''" : value;
}

class FlrigServerTest : public PolledRadioTest {
 protected:
  // Gives the server turns through the console without the test's own Poll. Tests with more going
  // on at once ask for more passes, those that need clients taken one by one for fewer.
  void Serve(int passes = 3) {
    for (int pass = 0; pass < passes; ++pass) t.console.ServeKeyEvents();
  }

  // Declared before the server, which is built on it, and so destroyed after it. Port 0 lets the
  // system pick a free port, and clients ask the server which one it got.
  ShareRadio share{station};
  FlrigServer server{share, 0};
};

TEST_F(FlrigServerTest, GetsAreAnsweredFromTheLastPollWithoutAByteOnTheLine) {
  HttpClient client(server.port());
  ASSERT_TRUE(client.connected());
  Poll();
  // Counted after the poll, so that the poll's own frames do not hide one sent by a get.
  const size_t frames = radio.frames().size();
  const std::string calls[][2] = {{"rig.get_vfo", "<string>14250000</string>"},
                                  {"rig.get_modeA", "<string>USB</string>"},
                                  {"rig.get_ptt", "<i4>0</i4>"},
                                  {"rig.get_split", "<i4>0</i4>"},
                                  {"main.get_version", "<string>1.4.7</string>"}};
  // All the calls use one connection, which must stay open from one answer to the next.
  for (const auto& [method, value] : calls) {
    client.Call(method);
    Serve();
    const std::string response = client.Read();
    // rfind with position 0 tests whether the response begins with this text.
    EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0U) << response;
    EXPECT_NE(response.find("Content-Type: text/xml"), std::string::npos) << response;
    EXPECT_EQ(ValueOf(response), value) << method;
  }
  EXPECT_EQ(radio.frames().size(), frames);
}

TEST_F(FlrigServerTest, ASetGoesOutAtABoundaryAndTheNextGetWaitsForThePoll) {
  HttpClient client(server.port());
  Poll();
  // Sends a request and leaves its reply unread, so the line is in the middle of an exchange when
  // the set arrives.
  link.Send(StatusRequest(kStatusMainVfo));
  client.Call("rig.set_vfoA", Param("double", "7074000"));
  Serve();  // a reply is owed: the call waits
  EXPECT_EQ(client.Read(), "");
  link.ReadReply(16);  // the exchange ends, and the set goes out right behind it
  EXPECT_EQ(ValueOf(client.Read()), "''");
  EXPECT_EQ(FrameText(radio.frames().back().bytes), "00 74 70 00 0A");

  // The frequency went out; rig.get_vfo waits for a poll that has seen it.
  client.Call("rig.get_vfo");
  Serve();
  EXPECT_EQ(client.Read(), "");
  // The record counts in 10 Hz steps, so 707'400 is the 7074000 that was set. The poll below reads
  // it and so releases the waiting get.
  radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 707'400, .mode = 1});
  size_t first = radio.frames().size();
  Poll();
  EXPECT_EQ(ValueOf(client.Read()), "<string>7074000</string>");
  // These two frames are one poll's reads; the get that waited adds none of its own.
  EXPECT_EQ(FramesSince(first), (Strings{"00 00 00 03 10", "00 00 00 00 FA"}));

  // Once no loop polls any more, the server reads the radio itself.
  t.console.WaitSeconds(2 * kShareFreshSeconds);
  first = radio.frames().size();
  client.Call("rig.get_ptt");
  Serve();
  EXPECT_EQ(ValueOf(client.Read()), "<i4>0</i4>");
  // Only the flags are asked for, since rig.get_ptt needs neither VFO record.
  EXPECT_EQ(FramesSince(first), Strings{"00 00 00 00 FA"});
}

// While a reply is awaited, a get is answered from the readings held; a set waits for the
// boundary after the exchange.
TEST_F(FlrigServerTest, WhileAReplyIsAwaitedGetsAreAnsweredAndSetsWait) {
  // Two connections, so that the answers to the get and to the set can be told apart.
  HttpClient getter(server.port());
  HttpClient setter(server.port());
  Poll();
  // The delay leaves time during the reply in which the server can run and the hook below can look
  // at both clients.
  radio.SetReplyDelay(0.5);
  link.Send(StatusRequest(kStatusMainVfo));
  getter.Call("rig.get_vfo");
  setter.Call("rig.set_ptt", Param("i4", "1"));
  std::string got;
  std::string set;
  // Runs while the link waits for its reply. It keeps the first answer to the get and gathers
  // whatever the set brings, so an answer sent too early would show up in `set`.
  radio.OnRead([&] {
    if (got.empty()) got = getter.Read();
    set += setter.Read();
  });
  link.ReadReply(16);
  // The hook refers to local variables and must not outlive the wait it watches; from here on the
  // set's answer stays in the socket for the check below.
  radio.OnRead({});
  radio.SetReplyDelay(0);
  EXPECT_EQ(ValueOf(got), "<string>14250000</string>");
  EXPECT_EQ(set, "");
  // The exchange ends, and the set goes out right behind it.
  EXPECT_EQ(ValueOf(setter.Read()), "''");
  const Strings frames = radio.FramesText();
  ASSERT_GE(frames.size(), 2U);
  // The status request and the set must be neighbours, with nothing sent between them.
  EXPECT_EQ(frames[frames.size() - 2], "00 00 00 02 10");
  EXPECT_EQ(frames.back(), "00 00 00 01 0F");
}

TEST_F(FlrigServerTest, SetsSendTheRadiosFrames) {
  struct Case {
    std::string method;
    std::string params;
    std::string value;
    Strings frames;
  };
  // Rows cover the ways a client may write a type: untyped and string for a mode, i4 and int for a
  // number. A frequency must be a double, so i4 faults and sends nothing. The second VFO shows as
  // 0x80 added to CW500's 03 in the mode frame and as a last byte of 8A in the frequency frame.
  const Case cases[] = {
      {"rig.set_modeA", Param("", "LSB"), "<i4>1</i4>", {"00 00 00 00 0C"}},
      {"rig.set_modeB", Param("string", "CW500"), "<i4>1</i4>", {"00 00 00 83 0C"}},
      {"rig.set_bw", Param("i4", "2"), "''", {"00 00 00 02 8C"}},
      {"rig.set_ptt", Param("i4", "1"), "''", {"00 00 00 01 0F"}},
      {"rig.set_ptt", Param("i4", "0"), "''", {"00 00 00 00 0F"}},
      {"rig.set_split", Param("int", "1"), "''", {"00 00 00 01 01"}},
      {"rig.set_vfoB", Param("double", "14080000.000000"), "''", {"00 80 40 01 8A"}},
      {"rig.set_vfo", Param("i4", "14080000"), "fault: type error", {}},
      {"rig.set_bwA", Param("i4", "500"), "fault: rig.set_bwA: unknown method name", {}},
  };
  HttpClient client(server.port());
  for (const Case& c : cases) {
    // Polls before counting, so that FramesSince sees the frames of this row's call alone.
    Poll();
    const size_t first = radio.frames().size();
    client.Call(c.method, c.params);
    Serve();
    EXPECT_EQ(ValueOf(client.Read()), c.value) << c.method;
    EXPECT_EQ(FramesSince(first), c.frames) << c.method;
  }
}

TEST_F(FlrigServerTest, GarbageOversizeAndOtherRequestsAreDealtWithAndOthersServed) {
  HttpClient garbage(server.port());
  HttpClient oversize(server.port());
  HttpClient browser(server.port());
  HttpClient notxml(server.port());
  HttpClient polite(server.port());
  garbage.Write("\x01\x02 nonsense\r\n\r\n");
  // One byte over the limit, both in the stated length and in the body, is enough to lose the
  // connection.
  oversize.Write(
      "POST /RPC2 HTTP/1.1\r\nContent-Length: " + std::to_string(kMaxFlrigRequestBytes + 1) +
      "\r\n\r\n" + std::string(kMaxFlrigRequestBytes + 1, 'x'));
  browser.Write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  // A sound HTTP request whose body is no XML-RPC call. It gets a fault, not a hang-up, and since
  // no method name could be read the name before the colon is empty.
  notxml.Write("POST /RPC2 HTTP/1.1\r\nContent-Length: 7\r\n\r\ngarbage");
  Poll();
  Serve(10);
  // The text does not matter; these reads let the clients notice that the server has hung up.
  garbage.Read();
  oversize.Read();
  EXPECT_TRUE(garbage.closed);
  EXPECT_TRUE(oversize.closed);
  EXPECT_EQ(browser.Read().rfind("HTTP/1.1 405", 0), 0U);
  EXPECT_EQ(ValueOf(notxml.Read()), "fault: : unknown method name");
  EXPECT_FALSE(polite.connected() && polite.closed);
  polite.Call("rig.get_AB");
  Serve();
  EXPECT_EQ(ValueOf(polite.Read()), "<string>A</string>");
}

TEST_F(FlrigServerTest, AClientThatKeyedAndGoesAwayUnkeys) {
  const std::string on = "00 00 00 01 0F";
  const std::string off = "00 00 00 00 0F";
  {
    // The inner scope ends the client while the transmitter is on, which closes its socket without
    // an unkey call.
    HttpClient keyer(server.port());
    keyer.Call("rig.set_ptt", Param("i4", "1"));
    Serve();
    EXPECT_EQ(TransmitFrames(), Strings{on});
  }
  // The server learns of the closed connection in these passes and then sends the off frame
  // itself.
  Serve();
  EXPECT_EQ(TransmitFrames(), (Strings{on, off}));

  // Once the program has keyed the radio since, the transmitter is the program's.
  radio.ClearFrames();
  {
    HttpClient keyer(server.port());
    keyer.Call("rig.set_ptt", Param("i4", "1"));
    Serve();
    // The program keys the radio through the link, not through the server, and takes the
    // transmitter over. When the client goes there must be no off frame, just the two on frames.
    link.Send(Transmit(true));
  }
  Serve();
  EXPECT_EQ(TransmitFrames(), (Strings{on, on}));
}

TEST_F(FlrigServerTest, MoreClientsThanAllowedAreTurnedAway) {
  std::vector<std::unique_ptr<HttpClient>> clients;
  // With <= one client more than allowed connects. HttpClient cannot be copied or moved, hence the
  // pointers.
  for (size_t i = 0; i <= kMaxShareClients; ++i) {
    clients.push_back(std::make_unique<HttpClient>(server.port()));
    // One pass after each connection lets them be taken in order, so that the one too many is the
    // last.
    Serve(1);
  }
  for (auto& client : clients) client->Call("rig.get_AB");
  Serve();
  for (size_t i = 0; i < kMaxShareClients; ++i) {
    EXPECT_EQ(ValueOf(clients[i]->Read()), "<string>A</string>") << i;
  }
  // Its connect went through in the kernel; being turned away shows as a hang-up without an
  // answer.
  EXPECT_EQ(clients.back()->Read(), "");
  EXPECT_TRUE(clients.back()->closed);
}

TEST(FlrigServerBeforeTheRadio, AnswersWhatNeedsNoRadioFromTheStart) {
  // Built by hand here, without the fixture, so that the test can open the link and identify the
  // radio at moments of its own choosing.
  TestConsole t;
  ScriptedRadio radio{&t.clock};
  RadioLink link{t.console, ComPorts{}, radio.Opener()};
  Station station{t.console, link};
  ShareRadio share{station};
  FlrigServer server{share, 0};
  HttpClient client(server.port());
  const auto ask = [&](const std::string& method) {
    client.Call(method);
    for (int pass = 0; pass < 3; ++pass) t.console.ServeKeyEvents();
    return ValueOf(client.Read());
  };
  EXPECT_EQ(ask("main.get_version"), "<string>1.4.7</string>");
  EXPECT_EQ(ask("rig.get_xcvr"), "<string>FT-1000/D</string>");
  EXPECT_EQ(ask("rig.get_vfo"), "fault: rig.get_vfo: the radio is not connected");
  // An open port is not enough: until the radio is identified, calls that need it fault and, as
  // checked below, no frame goes out.
  link.OpenLink("1");
  EXPECT_EQ(ask("rig.get_ptt"), "fault: rig.get_ptt: the radio is not connected");
  EXPECT_TRUE(radio.frames().empty());
  link.IdentifyRadio();
  // The same connection is answered once the radio is identified, though the test has run no Poll.
  EXPECT_EQ(ask("rig.get_ptt"), "<i4>0</i4>");
}

TEST(FlrigServerAddress, ListensOnTheAddressNamedAndOnLoopbackOtherwise) {
  TestConsole t;
  ScriptedRadio radio{&t.clock};
  RadioLink link{t.console, ComPorts{}, radio.Opener()};
  Station station{t.console, link};
  ShareRadio share{station};
  {
    FlrigServer named{share, 0, "127.0.0.2"};
    EXPECT_TRUE(HttpClient(named.port(), "127.0.0.2").connected());
  }
  {
    // IPv6 as for the rigctld endpoint: [::1] this machine's own.
    FlrigServer v6{share, 0, "::1"};
    // HttpClient speaks IPv4 only, so the IPv6 connection is made by hand.
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(v6.port());
    address.sin6_addr = in6addr_loopback;
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  FlrigServer loopback{share, 0};
  EXPECT_TRUE(HttpClient(loopback.port(), "127.0.0.1").connected());
  EXPECT_FALSE(HttpClient(loopback.port(), "127.0.0.2").connected());
  // A host name is not taken as an address to listen on; the constructor throws instead of looking
  // it up.
  EXPECT_THROW(FlrigServer(share, 0, "radio.local"), DeviceError);
}

}  // namespace
}  // namespace pelmo

namespace pelmo {
namespace {

// A client that asks and asks but never reads its answers is dropped once an answer has waited
// longer than allowed; the others are served all along.
TEST(FlrigHttp, AClientThatStopsReadingIsDroppedAndOthersServed) {
  // Kept short because this test waits in real time.
  constexpr double kWriteSeconds = 0.2;
  FlrigHttp http("127.0.0.1", 0, kWriteSeconds);
  HttpClient deaf(http.port());
  HttpClient polite(http.port());
  deaf.ShrinkReceiveBuffer();  // and takes in little
  std::string calls;
  // 200 requests of one byte each, answered with 8 KiB apiece, ask for about 1.6 MB, far more than
  // the shrunken receive buffer takes.
  for (int i = 0; i < 200; ++i) {
    calls += "POST /RPC2 HTTP/1.1\r\nContent-Length: 1\r\n\r\nx";
  }
  deaf.Write(calls);
  const std::string big(8 * 1024, 'a');
  bool dropped = false;
  for (int pass = 0; pass < 2000 && !dropped; ++pass) {
    http.Pump();
    for (const int client : http.clients()) {
      if (http.Request(client)) http.Answer(client, big);
    }
    // Two clients connected, so one left means one was dropped; that it was the deaf one shows
    // below, where the polite one's request still comes through.
    dropped = http.clients().size() == 1;
    // Polling no descriptors is a sleep of one millisecond, which lets the write limit run out and
    // bounds the loop.
    if (!dropped) ::poll(nullptr, 0, 1);
  }
  EXPECT_TRUE(dropped);
  polite.Write("POST /RPC2 HTTP/1.1\r\nContent-Length: 1\r\n\r\nx");
  std::optional<std::string> body;
  for (int pass = 0; pass < 100 && !body; ++pass) {
    http.Pump();
    for (const int client : http.clients()) {
      if (const auto request = http.Request(client)) body = std::string(*request);
    }
  }
  EXPECT_EQ(body, "x");
}

}  // namespace
}  // namespace pelmo

namespace pelmo {
namespace {

// Both endpoints at once: one record of the radio and one of who keyed it.
class BothEndpointsTest : public FlrigServerTest {
 protected:
  // Built on the same ShareRadio as the flrig server, so readings, pending polls and the last
  // keyer are common to both.
  ShareServer rigctld{share, 0};
};

TEST_F(BothEndpointsTest, ASetThroughOneIsReadThroughTheOther) {
  HttpClient flrig(server.port());
  // Used as a plain TCP client here: rigctld's protocol is lines of text, sent with Write and read
  // back whole.
  HttpClient rigctl(rigctld.port());
  Poll();
  rigctl.Write("F 7074000\n");
  Serve();
  EXPECT_EQ(rigctl.Read(), "RPRT 0\n");
  // flrig's client waits for the poll after the rigctld client's set, as that client would.
  flrig.Call("rig.get_vfoA");
  Serve();
  EXPECT_EQ(flrig.Read(), "");
  radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 707'400, .mode = 1});
  const size_t first = radio.frames().size();
  Poll();
  EXPECT_EQ(ValueOf(flrig.Read()), "<string>7074000</string>");
  rigctl.Write("f\n");
  Serve();
  EXPECT_EQ(rigctl.Read(), "7074000\n");
  // One poll's two reads serve both endpoints; the rigctld get after it adds no frame.
  EXPECT_EQ(FramesSince(first), (Strings{"00 00 00 03 10", "00 00 00 00 FA"}));
}

TEST_F(BothEndpointsTest, AKeyerOfOneEndpointLeavesTheRadioToTheOtherThatKeyedSince) {
  const std::string on = "00 00 00 01 0F";
  const std::string off = "00 00 00 00 0F";
  // Declared outside the block so that this client outlives the flrig one and can be closed
  // separately.
  HttpClient rigctl(rigctld.port());
  {
    HttpClient flrig(server.port());
    flrig.Call("rig.set_ptt", Param("i4", "1"));
    Serve();
    rigctl.Write("T 1\n");
    Serve();
  }
  // flrig's client has gone, but the rigctld client keyed the radio since: it stays keyed.
  Serve();
  EXPECT_EQ(TransmitFrames(), (Strings{on, on}));
  // Now the client that keyed last goes away, and this time the off frame follows.
  rigctl.Close();
  Serve();
  EXPECT_EQ(TransmitFrames(), (Strings{on, on, off}));
}

}  // namespace
}  // namespace pelmo
