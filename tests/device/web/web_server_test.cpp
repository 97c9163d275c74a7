/*
 * Runs a real WebServer on a loopback port against browsers built from Boost.Asio and Beast, all
 * in one thread. Neither side moves by itself: Browsers::Round() polls the server and then the
 * browsers' io_context, and Until() repeats that until a condition holds or its passes run out.
 * Plain requests go through Get() and Ask(), while a Page opens a WebSocket and collects what it
 * reads in received. The fixtures differ in the limits they give the server, lowered where a test
 * has to reach one quickly. The last tests build servers directly to check addresses, tokens and
 * where the page's address is announced.
 */
#include "device/web/web_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/device_error.h"
#include "device/web/web_assets.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Twenty characters, above the minimum of 16, so that tests can cut it, lengthen it or change its
// last character and be refused for the difference alone.
constexpr std::string_view kToken = "0123456789abcdef0123";

// The browsers of a test: their sockets on an io_context of their own, driven in turn with the
// server's Poll() in one thread, as the program's loop drives the server. A Poll() that waited
// for a browser would hang the test there.
class Browsers {
 public:
  explicit Browsers(WebServer& server) : server_(server) {}

  // Polls the server and the browsers until `done` or a few seconds have passed.
  bool Until(const std::function<bool()>& done) {
    // poll() without descriptors is a sleep of a millisecond here, so 3000 passes take at least
    // three seconds. The condition is asked once after each round, so it may have effects of its
    // own, such as taking messages and adding them up.
    for (int pass = 0; pass < 3000; ++pass) {
      Round();
      if (done()) return true;
      ::poll(nullptr, 0, 1);
    }
    // Running out of passes is no failure by itself; the caller checks the result or what it
    // waited for.
    return false;
  }

  void Round() {
    server_.Poll();
    // An io_context that has run out of work counts as stopped, and poll() would then return
    // without running anything. restart() makes it usable again and does no harm otherwise.
    io.restart();
    io.poll();
  }

  tcp::socket Connect() {
    tcp::socket socket(io);
    // A blocking connect works although the server is not being polled: the system completes the
    // connection for a listening socket, and the server accepts it in a later round. Port 0 was
    // asked for, so the real one is read from the server.
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_.port()));
    return socket;
  }

  struct Answer {
    int status = 0;  // 0: the connection closed without one
    std::string type;
    std::string body;
    http::fields headers;
  };
  // A GET of `target` on a connection of its own.
  Answer Get(const std::string& target) {
    tcp::socket socket = Connect();
    // The 11 is HTTP/1.1. Beast adds no Host header of its own, so it is set by hand below.
    http::request<http::empty_body> request(http::verb::get, target, 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(server_.port()));
    return Ask(std::move(socket), request);
  }
  // The socket is taken over and closes on return, so every request has a connection to itself.
  // Use this directly for what Get() cannot make, such as another method or extra headers.
  Answer Ask(tcp::socket socket, const http::request<http::empty_body>& request) {
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    bool done = false;
    bool ok = false;
    // done is set on every way out, ok only when a whole response was read. The read starts inside
    // the write's handler, so it follows the complete request.
    http::async_write(socket, request, [&](beast::error_code error, size_t) {
      if (error) {
        done = true;
        return;
      }
      http::async_read(socket, buffer, response, [&](beast::error_code read_error, size_t) {
        ok = !read_error;
        done = true;
      });
    });
    Until([&] { return done; });
    // A failed write, a failed read and running out of time all give the empty Answer with status
    // 0.
    if (!ok) return {};
    // base() is the header part of the response; copying it into plain fields lets one check serve
    // these answers and those of WebSocket handshakes.
    return {static_cast<int>(response.result_int()),
            std::string(response[http::field::content_type]), response.body(), response.base()};
  }

  WebServer& server_;
  asio::io_context io;
};

// A page's WebSocket as a browser opens it, with what it has read.
class Page {
 public:
  // Returns when the handshake has succeeded or failed, or Until() has given up, so open() can be
  // asked at once. Without an origin the page uses the server's own address; an empty one means
  // that no Origin header is sent.
  Page(Browsers& browsers, std::string_view token, std::optional<std::string> origin = {})
      : browsers_(browsers), ws_(browsers.Connect()) {
    const std::string host = "127.0.0.1:" + std::to_string(browsers.server_.port());
    const std::string from = origin.value_or("http://" + host);
    // The stream keeps this function and calls it when it builds the handshake request, so the
    // origin is captured by value.
    ws_.set_option(websocket::stream_base::decorator([from](websocket::request_type& request) {
      if (!from.empty()) request.set(http::field::origin, from);
    }));
    ws_.async_handshake(
        response_, host, "/ws?t=" + std::string(token), [this](beast::error_code error) {
          open_ = !error;
          // Beast answers pings by itself, but only while a read is under way. That is why
          // ReadNext() always leaves a read pending on an open page, even in tests that expect no
          // message.
          ws_.control_callback([this](websocket::frame_type kind, beast::string_view /*payload*/) {
            if (kind == websocket::frame_type::ping) ++pings_;
          });
          handshake_done_ = true;
          if (open_) ReadNext();
        });
    browsers.Until([this] { return handshake_done_; });
  }

  // Its read, cancelled, ends while the page is still there to hear it.
  ~Page() {
    // The socket is closed without a WebSocket goodbye, so the server just sees the connection
    // end. The pending read's handler holds this object's address, and polling here lets it run
    // before the members are gone. An error from closing a socket already closed does not matter.
    beast::error_code ignored;
    ws_.next_layer().close(ignored);
    browsers_.io.restart();
    browsers_.io.poll();
  }
  // Pending handlers hold the page's address, so it must not be copied.
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // A refused page is neither open nor closed: closed() turns true only when a read fails after a
  // successful handshake. Waiting for closed() on a refused page would use up the whole time.
  bool open() const { return open_ && !closed_; }
  bool closed() const { return closed_; }
  int refused_status() const { return static_cast<int>(response_.result_int()); }
  // The server's answer to the handshake.
  const websocket::response_type& handshake_answer() const { return response_; }
  // Pings the server sent, which the page's stream answered by itself.
  int pings() const { return pings_; }

  struct Received {
    bool binary;
    std::string bytes;
  };
  std::vector<Received> received;

  void Send(const std::string& text, bool binary = false) {
    // async_write does not copy the text, so it is kept for as long as the page lives. The shared
    // pointer keeps each string in place when the vector grows.
    outgoing_.push_back(std::make_shared<std::string>(text));
    ws_.binary(binary);
    bool done = false;
    ws_.async_write(asio::buffer(*outgoing_.back()),
                    [&done](beast::error_code, size_t) { done = true; });
    // Waits until the write has ended, well or badly. That does not mean the server has the
    // message ready, so tests go on polling for it.
    browsers_.Until([&done] { return done; });
  }

 private:
  void ReadNext() {
    ws_.async_read(buffer_, [this](beast::error_code error, size_t) {
      // Any error ends the chain of reads, whether the server closed the page or the test did.
      if (error) {
        closed_ = true;
        return;
      }
      // got_binary() speaks of the message just read, so it is taken before the next read begins.
      // Without the consume() below, the next message would be appended to this one.
      received.push_back({ws_.got_binary(), beast::buffers_to_string(buffer_.data())});
      buffer_.consume(buffer_.size());
      ReadNext();
    });
  }

  Browsers& browsers_;
  websocket::stream<tcp::socket> ws_;
  websocket::response_type response_;
  beast::flat_buffer buffer_;
  std::vector<std::shared_ptr<std::string>> outgoing_;
  bool handshake_done_ = false;
  int pings_ = 0;
  bool open_ = false;
  bool closed_ = false;
};

std::string AssetBody(std::string_view path) {
  for (const WebAsset& asset : WebAssets()) {
    if (asset.path == path) return std::string(asset.body);
  }
  // An asset that is missing gives a text that no served file should equal, so the comparison
  // fails and names the path.
  return "(none)";
}

class WebServerTest : public ::testing::Test {
 protected:
  // The default lets a plain TEST_F build the fixture, and derived fixtures pass limits of their
  // own. Each test gets a new server on a new port.
  explicit WebServerTest(WebLimits limits = {})
      : server("127.0.0.1", 0, std::string(kToken), limits), browsers(server) {}

  // The server comes first because browsers keeps a reference to it; it is also destroyed last.
  WebServer server;
  Browsers browsers;
};

TEST_F(WebServerTest, EveryPathRefusesARequestWithoutTheToken) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0, 1, 2};
  server.SetPicture([&] { return png; });
  const std::string token(kToken);
  // Near misses of the one query that counts: the token cut short, one character too long, with
  // its last character changed, and under the names T and tt.
  const std::string wrong_queries[] = {
      "",
      "?",
      "?t=",
      "?t=" + token.substr(0, token.size() - 1),
      "?t=" + token + "0",
      "?t=" + token.substr(0, token.size() - 1) + "1",
      "?x=1&T=" + token,
      "?tt=" + token,
  };
  // A path that does not exist is refused with the same 403 and the same text as a real one, so an
  // answer without the token tells nothing about which paths there are.
  for (const std::string path : {"/", "/pelmo.js", "/pelmo.css", "/screen.png", "/ws", "/etc"}) {
    for (const std::string& query : wrong_queries) {
      const Browsers::Answer answer = browsers.Get(path + query);
      EXPECT_EQ(answer.status, 403) << path << query;
      EXPECT_EQ(answer.body, "This station's page needs its access token.\n") << path << query;
    }
  }

  struct Case {
    std::string target;
    int status;
    std::string type;
    std::string body;
  };
  std::string page = AssetBody("/");
  // The served page has the token in place of each nine-character {{token}}. The loop ends because
  // the token put in contains no such mark.
  for (size_t at; (at = page.find("{{token}}")) != std::string::npos;) {
    page.replace(at, 9, token);
  }
  ASSERT_NE(page, AssetBody("/")) << "the page asks for its files with the token";
  // With the right token the path decides: t may stand anywhere in the query, an unknown path
  // gives 404, and /ws asked for without an upgrade gives 400.
  const Case served[] = {
      {"/?t=" + token, 200, "text/html; charset=utf-8", page},
      {"/?x=1&t=" + token + "&y=2", 200, "text/html; charset=utf-8", page},
      {"/pelmo.js?t=" + token, 200, "text/javascript; charset=utf-8", AssetBody("/pelmo.js")},
      {"/pelmo.css?t=" + token, 200, "text/css; charset=utf-8", AssetBody("/pelmo.css")},
      {"/screen.png?t=" + token, 200, "image/png", std::string(png.begin(), png.end())},
      {"/etc/passwd?t=" + token, 404, "text/plain", "Not here.\n"},
      {"/ws?t=" + token, 400, "text/plain", "WebSocket only.\n"},
  };
  for (const Case& c : served) {
    const Browsers::Answer answer = browsers.Get(c.target);
    EXPECT_EQ(answer.status, c.status) << c.target;
    EXPECT_EQ(answer.type, c.type) << c.target;
    EXPECT_EQ(answer.body, c.body) << c.target;
  }
}

// Every answer, the page's parts and the refusals alike, keeps the page to its own script, style,
// pictures and WebSocket, out of frames, out of caches, and the token out of Referer headers.
TEST_F(WebServerTest, EveryAnswerCarriesThePagesSafetyHeaders) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
       "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Cache-Control", "no-store"},
  };
  // Looking up a header that is absent gives an empty value, so a missing one fails here just as a
  // wrong one does.
  const auto check = [&](const http::fields& headers, const std::string& what) {
    for (const auto& [name, value] : expected) {
      EXPECT_EQ(std::string(headers[name]), value) << what << ": " << name;
    }
  };

  const std::string t = "?t=" + std::string(kToken);
  struct Case {
    std::string target;
    int status;
  };
  const Case cases[] = {
      {"/" + t, 200}, {"/pelmo.js" + t, 200},     {"/pelmo.css" + t, 200}, {"/screen.png" + t, 200},
      {"/", 403},     {"/pelmo.js?t=wrong", 403}, {"/nothing" + t, 404},   {"/ws" + t, 400},
  };
  // Has to come before SetPicture() below, as 503 is the answer only while the server has no
  // picture source.
  const Browsers::Answer no_picture = browsers.Get("/screen.png" + t);
  EXPECT_EQ(no_picture.status, 503);
  check(no_picture.headers, "no picture yet");
  server.SetPicture([] { return std::vector<uint8_t>{0x89, 'P', 'N', 'G'}; });
  for (const Case& c : cases) {
    const Browsers::Answer answer = browsers.Get(c.target);
    EXPECT_EQ(answer.status, c.status) << c.target;
    check(answer.headers, c.target);
  }
  // Sent with the right token and Host, so the method alone is what gets it refused.
  http::request<http::empty_body> post(http::verb::post, "/" + t, 11);
  post.set(http::field::host, "127.0.0.1:" + std::to_string(server.port()));
  const Browsers::Answer posted = browsers.Ask(browsers.Connect(), post);
  EXPECT_EQ(posted.status, 405);
  check(posted.headers, "POST");

  // The token is right here too, so the 403 comes from the origin. The refusal and the accepted
  // handshake below are both answers, and both must carry the headers.
  Page foreign(browsers, kToken, "http://evil.example");
  EXPECT_EQ(foreign.refused_status(), 403);
  check(foreign.handshake_answer(), "a WebSocket from elsewhere");
  Page page(browsers, kToken);
  ASSERT_TRUE(page.open());
  check(page.handshake_answer(), "the WebSocket's handshake");
}

TEST_F(WebServerTest, TheWebSocketNeedsTheTokenAndThePagesOwnOrigin) {
  const std::string host = "http://127.0.0.1:" + std::to_string(server.port());
  struct Case {
    std::string token;
    std::optional<std::string> origin;  // nullopt: the page's own
    bool opens;
  };
  // The origin is compared whole: more text after the server's own address, or the address without
  // its port, is refused. The https form of the same host and port is accepted, and leaving the
  // header out is not.
  const Case cases[] = {
      {std::string(kToken), std::nullopt, true},
      {std::string(kToken), "https://127.0.0.1:" + std::to_string(server.port()), true},
      {"", std::nullopt, false},
      {"0123456789abcdef0124", std::nullopt, false},
      {std::string(kToken), "", false},
      {std::string(kToken), "http://evil.example", false},
      {std::string(kToken), host + ".evil.example", false},
      {std::string(kToken), "http://127.0.0.1", false},
      {std::string(kToken), "null", false},
  };
  for (const Case& c : cases) {
    // The page ends with each pass, so the cases do not add up towards the server's limits.
    Page page(browsers, c.token, c.origin);
    EXPECT_EQ(page.open(), c.opens) << c.token << " " << c.origin.value_or("own");
    if (!c.opens) {
      EXPECT_EQ(page.refused_status(), 403) << c.origin.value_or("own");
    }
  }
}

TEST_F(WebServerTest, MessagesGoBothWaysAndEveryPageHearsTheOnesForAll) {
  Page first(browsers, kToken);
  ASSERT_TRUE(first.open());
  const std::vector<int> new_pages = server.TakeNewPages();
  ASSERT_EQ(new_pages.size(), 1u);
  // Taking the new pages empties the list, so each page is announced once.
  EXPECT_TRUE(server.TakeNewPages().empty());
  const int id = new_pages[0];
  EXPECT_EQ(server.pages(), std::vector<int>{id});

  const std::vector<uint8_t> rectangle = {1, 0, 0, 0, 0, 8, 0, 14, 0, 0x89, 'P'};
  server.SendText(id, R"({"type":"hello","width":640,"height":350})");
  server.SendBinary(id, rectangle);
  // An id that belongs to no page is ignored; the exact counts of received messages below would
  // show it if it went to the page.
  server.SendText(id + 100, "to no page");
  ASSERT_TRUE(browsers.Until([&] { return first.received.size() == 2; }));
  EXPECT_FALSE(first.received[0].binary);
  EXPECT_EQ(first.received[0].bytes, R"({"type":"hello","width":640,"height":350})");
  EXPECT_TRUE(first.received[1].binary);
  EXPECT_EQ(first.received[1].bytes, std::string(rectangle.begin(), rectangle.end()));

  const std::string key = R"({"type":"key","code":"PageUp","key":"PageUp","numlock":true})";
  first.Send(key);
  first.Send(R"({"type":"key","code":"Escape"})");
  std::vector<WebChannel::Message> messages;
  // Both messages need not arrive in one round, and TakeMessages() empties the queue, so each
  // batch is added to what came before.
  ASSERT_TRUE(browsers.Until([&] {
    for (WebChannel::Message& m : server.TakeMessages()) messages.push_back(std::move(m));
    return messages.size() == 2;
  }));
  EXPECT_EQ(messages[0].page, id);
  EXPECT_EQ(messages[0].text, key);
  EXPECT_EQ(messages[1].text, R"({"type":"key","code":"Escape"})");

  Page second(browsers, kToken);
  ASSERT_TRUE(second.open());
  browsers.Until([&] { return server.pages().size() == 2; });
  const std::vector<int> both = server.pages();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], id) << "oldest first";
  EXPECT_EQ(server.TakeNewPages(), std::vector<int>{both[1]});
  second.Send("from the second");

  server.SendTextToAll(R"({"type":"tone","hz":800,"seconds":0.25})");
  server.SendBinaryToAll(rectangle);
  // The first page has two messages from before and gets two more; the second gets only the two
  // sent to all after it came.
  ASSERT_TRUE(
      browsers.Until([&] { return first.received.size() == 4 && second.received.size() == 2; }));
  EXPECT_EQ(first.received[2].bytes, R"({"type":"tone","hz":800,"seconds":0.25})");
  EXPECT_EQ(second.received[0].bytes, R"({"type":"tone","hz":800,"seconds":0.25})");
  EXPECT_EQ(second.received[1].bytes, first.received[3].bytes);
}

TEST_F(WebServerTest, WhatPagesSendComesInTheOrderItCame) {
  Page first(browsers, kToken);
  Page second(browsers, kToken);
  ASSERT_TRUE(first.open() && second.open());
  browsers.Until([&] { return server.pages().size() == 2; });
  const std::vector<int> ids = server.pages();
  // Send() returns after its write has ended, so the three texts leave one after the other
  // although they use two connections. pages() lists the oldest first, which ties ids[0] to the
  // first page.
  first.Send("one");
  second.Send("two");
  first.Send("three");
  std::vector<WebChannel::Message> messages;
  browsers.Until([&] {
    for (WebChannel::Message& m : server.TakeMessages()) messages.push_back(std::move(m));
    return messages.size() == 3;
  });
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].page, ids[0]);
  EXPECT_EQ(messages[0].text, "one");
  EXPECT_EQ(messages[1].page, ids[1]);
  EXPECT_EQ(messages[1].text, "two");
  EXPECT_EQ(messages[2].page, ids[0]);
  EXPECT_EQ(messages[2].text, "three");
  EXPECT_TRUE(server.TakeMessages().empty());
}

// Garbage, too large a message or too large a request ends the one that sent it, and the others
// are served on.
TEST_F(WebServerTest, GarbageAndWhatIsTooLargeEndTheirSender) {
  Page good(browsers, kToken);
  Page binary(browsers, kToken);
  Page large(browsers, kToken);
  ASSERT_TRUE(good.open() && binary.open() && large.open());
  browsers.Until([&] { return server.pages().size() == 3; });
  // The page protocol takes text from browsers, so a binary message of any size ends its sender.
  // The next one is text but a single byte over the limit.
  binary.Send("\x01\x02", true);
  large.Send(std::string(WebLimits{}.max_message_bytes + 1, 'k'));
  EXPECT_TRUE(browsers.Until(
      [&] { return binary.closed() && large.closed() && server.pages().size() == 1; }));
  EXPECT_TRUE(server.TakeMessages().empty());

  // Headers past the limit, and what is no HTTP: closed without an answer.
  http::request<http::empty_body> huge(http::verb::get, "/?t=" + std::string(kToken), 11);
  // The padding alone is as long as the limit, and the request line and the other headers take it
  // past.
  huge.set("X-Padding", std::string(WebLimits{}.max_request_bytes, 'p'));
  EXPECT_EQ(browsers.Ask(browsers.Connect(), huge).status, 0);
  tcp::socket garbage = browsers.Connect();
  asio::write(garbage, asio::buffer(std::string("\x16\x03\x01 no HTTP at all\r\n\r\n")));
  char byte = 0;
  bool ended = false;
  // Only an error counts as the end. If the server answered with a byte, ended would stay false
  // and the wait below would fail.
  garbage.async_read_some(asio::buffer(&byte, 1), [&](beast::error_code error, size_t) {
    ended = static_cast<bool>(error);
  });
  EXPECT_TRUE(browsers.Until([&] { return ended; }));

  good.Send("still here");
  std::vector<WebChannel::Message> messages;
  // Each pass replaces the batch and the wait stops at the first that is not empty. One message is
  // expected, so none is lost.
  browsers.Until([&] {
    messages = server.TakeMessages();
    return !messages.empty();
  });
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "still here");
}

class WebServerLimitsTest : public WebServerTest {
 protected:
  // Small enough to be reached within a test: two pages, two connections, 256 KiB waiting for a
  // page, and 0.3 seconds for a write or a request, well inside the time Until() allows. It is
  // static because it is called before the fixture's base exists.
  static WebLimits Small() {
    WebLimits limits;
    limits.max_pages = 2;
    limits.max_connections = 2;
    limits.max_queued_bytes = 256 * 1024;
    limits.write_seconds = 0.3;
    limits.request_seconds = 0.3;
    return limits;
  }
  WebServerLimitsTest() : WebServerTest(Small()) {}
};

TEST_F(WebServerLimitsTest, PagesAndConnectionsPastTheLimitAreTurnedAway) {
  Page first(browsers, kToken);
  Page second(browsers, kToken);
  ASSERT_TRUE(first.open() && second.open());
  // The third page still gets a proper 503, though two pages are open and only two connections are
  // allowed: open pages do not use up the places of connections.
  Page third(browsers, kToken);
  EXPECT_FALSE(third.open());
  EXPECT_EQ(third.refused_status(), 503);
  EXPECT_EQ(server.pages().size(), 2u);

  // Two connections that send nothing take the places of connections, a third is closed; the
  // two are closed in their turn when they have brought no request in time.
  std::vector<tcp::socket> silent;
  std::vector<bool> ended(3, false);
  char bytes[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    silent.push_back(browsers.Connect());
    // A round after each connect lets the server take them in this order, so the one too many is
    // surely the last, at index 2.
    browsers.Round();
  }
  for (size_t i = 0; i < 3; ++i) {
    silent[i].async_read_some(asio::buffer(&bytes[i], 1),
                              [&ended, i](beast::error_code error, size_t) { ended[i] = !!error; });
  }
  // The third is closed for want of a place, the other two after the 0.3 seconds a request may
  // take. The request at the end shows that their places are free again.
  EXPECT_TRUE(browsers.Until([&] { return ended[2]; }));
  EXPECT_TRUE(browsers.Until([&] { return ended[0] && ended[1]; }));
  EXPECT_EQ(browsers.Get("/pelmo.css?t=" + std::string(kToken)).status, 200);
}

// A page that reads nothing while its pictures keep coming is dropped, and Poll() goes on
// returning all the while; the page that reads gets everything.
TEST_F(WebServerLimitsTest, APageThatStopsReadingIsDroppedWhilePollGoesOn) {
  Page reading(browsers, kToken);
  ASSERT_TRUE(reading.open());
  // The deaf page's WebSocket opened by hand, and then never read from again.
  tcp::socket deaf = browsers.Connect();
  // With a small receive buffer the system holds little for the deaf page, so the server's writes
  // to it stall early.
  const int small = 4096;
  ::setsockopt(deaf.native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  // Written as plain bytes, because a Page would go on reading. The server's answer is left unread
  // as well.
  asio::write(deaf, asio::buffer("GET /ws?t=" + std::string(kToken) + " HTTP/1.1\r\nHost: " + host +
                                 "\r\nOrigin: http://" + host +
                                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                 "Sec-WebSocket-Version: 13\r\n\r\n"));
  ASSERT_TRUE(browsers.Until([&] { return server.pages().size() == 2; }));
  // Each picture is 16 KiB, so 16 of them fill the 256 KiB that may wait for one page.
  const std::vector<uint8_t> picture(16 * 1024, 0x5A);
  bool dropped = false;
  // A loop of its own, since a picture has to be sent on every pass. The browsers are driven in it
  // too, or the reading page would fall behind and be dropped like the deaf one.
  for (int frame = 0; frame < 3000 && !dropped; ++frame) {
    server.SendBinaryToAll(picture);
    server.Poll();
    browsers.io.restart();
    browsers.io.poll();
    dropped = server.pages().size() == 1;
    if (!dropped) ::poll(nullptr, 0, 1);
  }
  EXPECT_TRUE(dropped);
  // Some pictures may still be on their way at this point, so the final count is only required to
  // have grown by at least one.
  const size_t sent = reading.received.size();
  server.SendTextToAll("after");
  ASSERT_TRUE(browsers.Until(
      [&] { return !reading.received.empty() && reading.received.back().bytes == "after"; }));
  EXPECT_GE(reading.received.size(), sent + 1);
  // The last text was queued behind the pictures, so all of them have arrived before it. Each must
  // have its full 16 KiB; the text itself is left out of the range.
  EXPECT_TRUE(
      std::all_of(reading.received.begin(), reading.received.end() - 1,
                  [&](const Page::Received& r) { return r.bytes.size() == picture.size(); }));
}

class WebServerIdleTest : public WebServerTest {
 protected:
  // 0.4 seconds lets several idle times go by within one call of Until().
  static WebLimits ShortIdle() {
    WebLimits limits;
    limits.idle_seconds = 0.4;
    return limits;
  }
  WebServerIdleTest() : WebServerTest(ShortIdle()) {}
};

// A page whose connection went silent (its machine asleep, out of range) answers no ping and is
// dropped, with Poll() alone driving the server; a page that answers its pings stays, however
// long it sends nothing of its own.
TEST_F(WebServerIdleTest, APageThatAnswersNoPingIsDroppedAndOneThatDoesStays) {
  Page answering(browsers, kToken);
  ASSERT_TRUE(answering.open());
  // The silent page's WebSocket opened by hand, and then never read from or written to.
  tcp::socket silent = browsers.Connect();
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  asio::write(silent, asio::buffer("GET /ws?t=" + std::string(kToken) +
                                   " HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
                                   "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                   "Sec-WebSocket-Version: 13\r\n\r\n"));
  ASSERT_TRUE(browsers.Until([&] { return server.pages().size() == 2; }));
  // This page was opened first, so it is the first in the list, and its id is what must be left at
  // the end.
  const int answering_id = server.pages()[0];

  // Until() also drives the answering page, whose pending read replies to the pings. The silent
  // socket has no read at all, so nothing replies for it.
  EXPECT_TRUE(browsers.Until([&] { return server.pages().size() == 1; }))
      << "the silent page is still there";
  // Pinged again and again, over several idle times, the answering page is served on.
  EXPECT_TRUE(browsers.Until([&] { return answering.pings() >= 6; })) << answering.pings();
  EXPECT_TRUE(answering.open());
  EXPECT_EQ(server.pages(), std::vector<int>{answering_id});
  server.SendTextToAll("still here");
  EXPECT_TRUE(browsers.Until([&] {
    return !answering.received.empty() && answering.received.back().bytes == "still here";
  }));
}

TEST_F(WebServerTest, FlushWritesWhatIsQueuedBeforeTheEnd) {
  Page page(browsers, kToken);
  ASSERT_TRUE(browsers.Until([&] { return server.pages().size() == 1; }));
  server.SendTextToAll(R"({"type":"stopped","message":""})");
  // From here on only the browsers are driven, and the server is not polled again. The message
  // arrives only if Flush() itself wrote it out.
  server.Flush(2000);
  bool got = false;
  // Once is enough, because the page always has a read pending and the context does not run out of
  // work between the passes.
  browsers.io.restart();
  for (int pass = 0; pass < 1000 && !got; ++pass) {
    browsers.io.poll();
    got = !page.received.empty();
    if (!got) ::poll(nullptr, 0, 1);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(page.received[0].bytes, R"({"type":"stopped","message":""})");
}

TEST(WebServerListening, OnTheAddressNamedWithAFreshTokenWhenNoneIsSet) {
  WebServer v4("127.0.0.1", 0, "");
  EXPECT_TRUE(v4.token_made());
  EXPECT_EQ(v4.token().size(), 32u);
  EXPECT_EQ(v4.token().find_first_not_of("0123456789abcdef"), std::string::npos);
  // Two servers that each make their own token must not make the same one.
  EXPECT_NE(WebServer("127.0.0.1", 0, "").token(), v4.token());
  EXPECT_EQ(v4.PageAddress(), "http://127.0.0.1:" + std::to_string(v4.port()) + "/");
  WebServer v6("::1", 0, std::string(kToken));
  EXPECT_FALSE(v6.token_made());
  // An IPv6 address stands in brackets in a URL, or its colons could not be told from the one
  // before the port.
  EXPECT_EQ(v6.PageAddress(), "http://[::1]:" + std::to_string(v6.port()) + "/");
  WebServer every("0.0.0.0", 0, std::string(kToken));
  EXPECT_EQ(every.PageAddress(), "http://127.0.0.1:" + std::to_string(every.port()) + "/");
  // The server takes addresses, not host names, and refuses this one at once. The next fails
  // because v4 is still listening on that port.
  EXPECT_THROW(WebServer("radio.local", 0, ""), DeviceError);
  EXPECT_THROW(WebServer("127.0.0.1", v4.port(), ""), DeviceError);
}

TEST(WebToken, ComparedWholeAndCheckedForItsCharacters) {
  struct Same {
    std::string_view given;
    std::string_view expected;
    bool same;
  };
  // Equal means the same length and the same case: a beginning of the token, a longer text and a
  // capital letter are all different.
  const Same same[] = {
      {"abc", "abc", true}, {"abd", "abc", false}, {"ab", "abc", false},   {"abcd", "abc", false},
      {"", "abc", false},   {"Abc", "abc", false}, {"ab\0", "abc", false},
  };
  for (const Same& s : same) EXPECT_EQ(SameToken(s.given, s.expected), s.same) << s.given;

  // Sixteen characters are the shortest that pass, and one fewer is refused for the length. The
  // bad tokens below are all long enough, so it is their characters that are refused.
  EXPECT_EQ(WebTokenFault("0123456789abcdef"), "");
  EXPECT_EQ(WebTokenFault("A-b.c_d~e0123456789"), "");
  EXPECT_EQ(WebTokenFault("0123456789abcde"), "a token needs at least 16 characters");
  for (const std::string_view bad :
       {"0123456789abcdef&t=", "0123456789abcdef\"", "0123456789 abcdef", "0123456789abcdef<",
        "0123456789%20abcdef"}) {
    EXPECT_EQ(WebTokenFault(bad), "only letters, digits and - . _ ~ may make a token") << bad;
  }
  EXPECT_TRUE(IsLoopbackAddress("127.0.0.1"));
  // All of 127.x.x.x is loopback, not only 127.0.0.1. The addresses that listen everywhere are
  // not, as they can be reached from outside.
  EXPECT_TRUE(IsLoopbackAddress("127.3.2.1"));
  EXPECT_TRUE(IsLoopbackAddress("::1"));
  EXPECT_FALSE(IsLoopbackAddress("0.0.0.0"));
  EXPECT_FALSE(IsLoopbackAddress("::"));
  EXPECT_FALSE(IsLoopbackAddress("192.168.1.5"));
}

// Where the page's address with its token is told: on a terminal, or in a file of the user's
// alone, never through a symlink planted in its place; a token of pelmo.ini nowhere.
TEST(WebAnnouncement, TheTokenGoesToTheTerminalOrAPrivateFile) {
  TempDir station;
  WebServer made("127.0.0.1", 0, "");
  const std::string url = made.PageAddress() + "?t=" + made.token();
  // On a terminal the line itself carries the token, and no file is left behind.
  EXPECT_EQ(AnnounceWebPageTo(made, station.path(), true), "open the station's page at " + url);
  EXPECT_FALSE(station.Read("pelmo-web.url"));

  station.Write("pelmo-web.url", "an old address\n");
  // The old file can be read by everyone. Writing the new address into it must also narrow it to
  // its owner, which the mode 0600 below checks.
  ASSERT_EQ(::chmod((station.path() / "pelmo-web.url").c_str(), 0644), 0);
  const std::string told = AnnounceWebPageTo(made, station.path(), false);
  EXPECT_EQ(told, "the station's page is at " + made.PageAddress() +
                      ", its address with the token in " +
                      (station.path() / "pelmo-web.url").string());
  // The line that goes elsewhere than to a terminal names the file and leaves the token out.
  EXPECT_EQ(told.find(made.token()), std::string::npos);
  EXPECT_EQ(station.Read("pelmo-web.url"), url + "\n");
  struct stat info {};
  ASSERT_EQ(::stat((station.path() / "pelmo-web.url").c_str(), &info), 0);
  // The mask leaves only the permission bits; st_mode also holds the kind of file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  TempDir planted;
  planted.Write("elsewhere", "kept");
  std::filesystem::create_symlink(planted.path() / "elsewhere", planted.path() / "pelmo-web.url");
  // The link is refused with an error, and the file it points to keeps its text.
  EXPECT_THROW(AnnounceWebPageTo(made, planted.path(), false), DeviceError);
  EXPECT_EQ(planted.Read("elsewhere"), "kept");

  TempDir own;
  WebServer set("127.0.0.1", 0, std::string(kToken));
  // A token that was set by the user is told in neither case: the line ends at an empty t= and
  // names the setting, and no file is written.
  for (const bool terminal : {true, false}) {
    const std::string line = AnnounceWebPageTo(set, own.path(), terminal);
    EXPECT_EQ(line,
              "the station's page is at " + set.PageAddress() + "?t= and pelmo.ini's web-token");
  }
  EXPECT_FALSE(own.Read("pelmo-web.url"));
}

}  // namespace
}  // namespace pelmo
