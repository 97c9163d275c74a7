#include "tests/e2e/browser_support.h"

#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <span>
#include <thread>

namespace pelmo::e2e {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

namespace {

// How long one DevTools command may take before the browser counts as hung.
constexpr double kCallTimeoutS = 30;

// Runs in each new document, so the list starts empty again after a navigation. The listener is a
// capturing one on the document, which puts it ahead of listeners on the elements below.
constexpr const char* kViolationWatch =
    "window.policyViolations = [];"
    "document.addEventListener('securitypolicyviolation', (event) => {"
    "  window.policyViolations.push(event.violatedDirective + ' ' + event.blockedURI);"
    "}, true);";

// Turns fractional seconds into whole nanoseconds, so that 0.5 becomes 500,000,000 and can be
// added to a steady_clock time.
std::chrono::nanoseconds Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s));
}

// Runs the context until `done` holds or the time is up; whether it held.
bool RunUntil(asio::io_context& io, const std::function<bool()>& done, double timeout_s) {
  // `done` is asked before the clock, so a result brought by the last slice still counts. It is
  // called on every turn and may do work of its own, as the inbox reading in
  // DevToolsConnection::Call does.
  const auto deadline = Clock::now() + Seconds(timeout_s);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    // A context that ran out of work stays stopped, and run_one_for would then return at once
    // without running anything; restart clears that. The 20 ms slice bounds how late the deadline
    // is noticed when no handler is ready.
    io.restart();
    io.run_one_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The port and browser path chromium writes into its profile once DevTools listen.
struct DevToolsAddress {
  int port = 0;
  std::string path;
};

// Polls, because the file appears only some time after the process starts. Both the port and the
// path must be readable and the port above 0; otherwise the file is opened afresh 50 ms later,
// until the time is up.
std::optional<DevToolsAddress> ReadActivePort(const std::filesystem::path& profile,
                                              double timeout_s) {
  const auto deadline = Clock::now() + Seconds(timeout_s);
  while (Clock::now() < deadline) {
    std::ifstream in(profile / "DevToolsActivePort");
    DevToolsAddress address;
    if (in >> address.port >> address.path && address.port > 0) return address;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

// The Windows key code DevTools wants for the keys whose default action matters.
int VirtualKeyCode(const BrowserKey& key) {
  static const std::map<std::string, int> codes = {
      {"Enter", 13},     {"Escape", 27},    {"Backspace", 8}, {"Tab", 9},
      {"Space", 32},     {"PageUp", 33},    {"PageDown", 34}, {"End", 35},
      {"Home", 36},      {"ArrowLeft", 37}, {"ArrowUp", 38},  {"ArrowRight", 39},
      {"ArrowDown", 40}, {"Insert", 45},    {"Delete", 46},   {"F12", 123}};
  // Looked up by code first, so named keys get their number whatever `key` holds. Letters then
  // share one number for both cases: 'm' gives 'm' - 'a' + 'A' = 77, the same as 'M'. A longer
  // name that is not in the table gives 0.
  if (const auto it = codes.find(key.code); it != codes.end()) return it->second;
  if (key.key.size() == 1) {
    const char c = key.key[0];
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    return static_cast<unsigned char>(c);
  }
  return 0;
}

}  // namespace

// The one WebSocket to the browser's DevTools. One read is always outstanding and never cancelled
// (a cancelled read would spoil the stream); what it brings waits in a queue until asked for.
class DevToolsConnection {
 public:
  bool Connect(const DevToolsAddress& address, std::string& error) {
    beast::error_code ec;
    tcp::resolver resolver(io_);
    const auto endpoints = resolver.resolve("127.0.0.1", std::to_string(address.port), ec);
    if (!ec) asio::connect(ws_.next_layer(), endpoints, ec);
    if (!ec) {
      // A canvas comes back as base64 in a single message, so the limit is raised to 64 MiB. For
      // example, 1920 by 1080 pixels are 8,294,400 bytes, or 11,059,200 characters of base64.
      ws_.read_message_max(64U << 20U);
      ws_.handshake("127.0.0.1:" + std::to_string(address.port), address.path, ec);
    }
    if (ec) {
      error = "DevTools connection: " + ec.message();
      return false;
    }
    // Starts the chain of reads; from here each finished read starts the next. The handlers run
    // only while Call runs the context, so between calls messages wait in the socket.
    ReadNext();
    return true;
  }

  // The answer to one command (its "result", or its "error" as {"error": ...}); a JSON null when
  // the browser did not answer within the time-out.
  Json Call(const std::string& method, const Json& params, const std::string& session) {
    // Ids start at 1 and are not used twice on a connection. That leaves 0 free to stand for a
    // message without an id, and lets an answer to a command that timed out be told from the
    // current one.
    const int id = ++last_id_;
    Json request = {{"id", id}, {"method", method}, {"params", params}};
    // With flattened sessions every page shares this socket, and sessionId picks the page a
    // command goes to. Without it the command goes to the browser itself.
    if (!session.empty()) request["sessionId"] = session;
    const std::string text = request.dump();
    bool written = false;
    ws_.text(true);
    ws_.async_write(asio::buffer(text), [&](beast::error_code, size_t) { written = true; });
    Json answer;
    RunUntil(
        io_,
        [&] {
          // Empties the whole queue each time, so events and late answers are dropped here and do
          // not pile up. A command that succeeds without a result gives {}, which keeps null free
          // to mean that no answer came.
          while (!inbox_.empty()) {
            Json message = std::move(inbox_.front());
            inbox_.pop_front();
            if (message.value("id", 0) != id) continue;  // an event, or a late answer
            answer = message.contains("error") ? Json{{"error", message["error"]}}
                                               : message.value("result", Json::object());
          }
          // A broken connection ends the wait at once, since no further answer can arrive; the
          // caller then need not sit out kCallTimeoutS.
          return (written && !answer.is_null()) || broken_;
        },
        kCallTimeoutS);
    return answer;
  }

 private:
  void ReadNext() {
    ws_.async_read(buffer_, [this](beast::error_code ec, size_t) {
      if (ec) {
        broken_ = true;
        return;
      }
      Json message = Json::parse(beast::buffers_to_string(buffer_.data()), nullptr, false);
      // The next read appends to the buffer, so this message has to be taken out first or it would
      // be parsed again in front of the following one.
      buffer_.consume(buffer_.size());
      if (!message.is_discarded()) inbox_.push_back(std::move(message));
      ReadNext();
    });
  }

  asio::io_context io_;
  // Built on io_, so it must stay declared after it: members are constructed in this order and
  // destroyed in reverse, which lets the socket go before its context.
  websocket::stream<tcp::socket> ws_{io_};
  beast::flat_buffer buffer_;
  std::deque<Json> inbox_;
  bool broken_ = false;
  int last_id_ = 0;
};

std::optional<std::filesystem::path> ChromiumProgram() { return FindOnPath("chromium"); }

// Letters use the upper-case form in the code: 'm' gives KeyM without shift, 'M' gives KeyM with
// shift. A character outside these branches keeps its `key` but has an empty code and no shift.
BrowserKey CharacterKey(char c) {
  BrowserKey key;
  key.key = std::string(1, c);
  if (c >= 'a' && c <= 'z') {
    key.code = std::string("Key") + static_cast<char>(c - 'a' + 'A');
  } else if (c >= 'A' && c <= 'Z') {
    key.code = std::string("Key") + c;
    key.shift = true;
  } else if (c >= '0' && c <= '9') {
    key.code = std::string("Digit") + c;
  } else if (c == ' ') {
    key.code = "Space";
  } else if (c == '.') {
    key.code = "Period";
  } else if (c == '-') {
    key.code = "Minus";
  } else if (c == '!') {
    key.code = "Digit1";
    key.shift = true;
  }
  return key;
}

// Four bytes a pixel, rows from the top, alpha left out of the result. In a canvas 8 wide, (3, 2)
// starts at byte (2 * 8 + 3) * 4 = 76, and the bytes 00 00 aa there give 0x0000aa. The caller must
// keep x and y inside the canvas, as nothing is checked here.
uint32_t CanvasPixels::ColourAt(int x, int y) const {
  const size_t at =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return (static_cast<uint32_t>(rgba[at]) << 16U) | (static_cast<uint32_t>(rgba[at + 1]) << 8U) |
         rgba[at + 2];
}

// Does not throw for the failures it checks: each leaves its reason in error_ and devtools_ empty,
// which makes every later Call return null. Port 0 on the command line lets chromium pick a free
// port, so browsers can run side by side; ReadActivePort finds out which it took.
Browser::Browser() {
  const auto program = ChromiumProgram();
  if (!program) {
    error_ = "chromium is not installed";
    return;
  }
  ChildSpec spec;
  spec.program = *program;
  spec.argv = {program->string(),
               "--headless=new",
               "--remote-debugging-port=0",
               "--user-data-dir=" + profile_.path().string(),
               "--autoplay-policy=no-user-gesture-required",
               "--no-first-run",
               "--no-default-browser-check",
               "--disable-gpu"};
  // Chromium refuses to start as root with its sandbox on; the tests run as root in CI.
  if (geteuid() == 0) spec.argv.emplace_back("--no-sandbox");
  spec.argv.emplace_back("about:blank");
  if (auto started = ChildProcess::Start(spec)) process_.emplace(std::move(*started));
  if (!process_) {
    error_ = "chromium did not start";
    return;
  }
  const auto address = ReadActivePort(profile_.path(), 30);
  if (!address) {
    error_ = "chromium wrote no DevToolsActivePort";
    return;
  }
  devtools_ = std::make_unique<DevToolsConnection>();
  if (!devtools_->Connect(*address, error_)) devtools_.reset();
}

Browser::~Browser() {
  // Asks the browser to shut down by itself, then gives the process up to 10 seconds to go. If the
  // socket closes before an answer arrives, the connection counts as broken and Call returns
  // without waiting for its time-out. profile_ is declared before process_, so it is destroyed
  // after it.
  if (devtools_) Call("Browser.close", Json::object());
  if (!process_) return;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!process_->TryWait() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Json Browser::Call(const std::string& method, const Json& params, const std::string& session) {
  if (!devtools_) return nullptr;
  return devtools_->Call(method, params, session);
}

std::string Browser::Open(const std::string& url, double timeout_s) {
  const Json target = Call("Target.createTarget", {{"url", "about:blank"}});
  // contains() is false for a JSON null as well as for an object lacking the key, so this one test
  // covers a missing connection, a time-out and an {"error": ...} answer.
  if (!target.contains("targetId")) {
    error_ = "no new page: " + target.dump();
    return "";
  }
  // flatten makes the page's messages travel over the existing WebSocket, marked with the session
  // id that Call puts into each request.
  const Json attached =
      Call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}});
  if (!attached.contains("sessionId")) {
    error_ = "cannot attach to the page: " + attached.dump();
    return "";
  }
  const std::string page = attached["sessionId"];
  Call("Page.enable", Json::object(), page);
  // Installed before any of the page's own: what its content security policy turns down.
  Call("Page.addScriptToEvaluateOnNewDocument", {{"source", kViolationWatch}}, page);
  // The page was created blank and is sent to `url` only now, because the watch script affects
  // only documents created after it was installed. Had createTarget been given `url`, the first
  // document could have started without it.
  Call("Page.navigate", {{"url", url}}, page);
  // The blank page is itself already 'complete', so the address is tested too; without that the
  // wait could end before the navigation has taken hold.
  if (!WaitFor(page, "document.readyState === 'complete' && location.href !== 'about:blank'",
               timeout_s)) {
    error_ = "the page did not load: " + url;
  }
  return page;
}

// `page` is a session id while closeTarget wants a target id, so the session is first asked which
// target it belongs to. If that gives no answer, nothing is closed.
void Browser::Close(const std::string& page) {
  const Json info = Call("Target.getTargetInfo", Json::object(), page);
  if (info.contains("targetInfo")) {
    Call("Target.closeTarget", {{"targetId", info["targetInfo"]["targetId"]}});
  }
}

Json Browser::Evaluate(const std::string& page, const std::string& expression) {
  const Json answer =
      Call("Runtime.evaluate",
           {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, page);
  if (answer.contains("exceptionDetails")) {
    error_ = answer["exceptionDetails"].dump();
    return nullptr;
  }
  if (!answer.contains("result")) {
    error_ = answer.dump();
    return nullptr;
  }
  // Call has already taken off the protocol's outer "result"; this inner one describes the value.
  // For `6 * 7` its "value" is 42. An expression that yields undefined has no "value" and gives
  // null, just as a failure does, but leaves error_ alone.
  return answer["result"].value("value", Json());
}

bool Browser::WaitFor(const std::string& page, const std::string& expression, double timeout_s) {
  const auto deadline = Clock::now() + Seconds(timeout_s);
  while (true) {
    // The double negation turns any truthy value into a real boolean, so an expression may yield
    // an object or a count. A failed evaluation gives null and counts as not yet true, which
    // carries the polling through a navigation. The expression is tried at least once, even with a
    // time-out of 0.
    const Json value = Evaluate(page, "!!(" + expression + ")");
    if (value.is_boolean() && value.get<bool>()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void Browser::Key(const std::string& page, const BrowserKey& key) {
  // DevTools takes the modifiers as bits: Alt 1, Ctrl 2, Shift 8. Ctrl with Shift gives 10.
  const int modifiers = (key.alt ? 1 : 0) | (key.ctrl ? 2 : 0) | (key.shift ? 8 : 0);
  Json down = {{"type", "keyDown"},
               {"code", key.code},
               {"key", key.key},
               {"modifiers", modifiers},
               {"windowsVirtualKeyCode", VirtualKeyCode(key)}};
  // A character key also types its character, as a real key does.
  if (key.key.size() == 1 && !key.ctrl && !key.alt) down["text"] = key.key;
  // The name "Enter" is longer than one character, so the step above gave it no text; the carriage
  // return is what makes the browser carry out Enter's default action, such as a line break in a
  // text area.
  if (key.code == "Enter") down["text"] = "\r";
  Call("Input.dispatchKeyEvent", down, page);
  Json up = down;
  up["type"] = "keyUp";
  // Text belongs to the press alone; the release repeats the code, key and modifiers without it.
  up.erase("text");
  Call("Input.dispatchKeyEvent", up, page);
}

void Browser::Type(const std::string& page, const std::string& text) {
  for (const char c : text) Key(page, CharacterKey(c));
}

// The selector is put into the script as a JSON string, so quotes and backslashes in it arrive
// escaped. A canvas that already has another kind of context gives null for '2d'; the script then
// throws, Evaluate returns null and the result is nullopt, as for a missing canvas.
std::optional<CanvasPixels> Browser::Canvas(const std::string& page, const std::string& selector) {
  // The page's own RGBA bytes, base64 in pieces (String.fromCharCode takes only so many
  // arguments).
  const Json value = Evaluate(page, R"((() => {
    const c = document.querySelector()" +
                                        Json(selector).dump() + R"();
    if (!c || !c.getContext) return null;
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    }
    return {width: c.width, height: c.height, rgba: btoa(s)};
  })())");
  if (!value.is_object()) return std::nullopt;
  CanvasPixels pixels;
  pixels.width = value["width"];
  pixels.height = value["height"];
  pixels.rgba = Base64Decode(value["rgba"].get<std::string>());
  // ColourAt indexes without checks, so pixels are handed out only when the byte count fits the
  // size: 8 by 4 must decode to exactly 128 bytes.
  if (pixels.rgba.size() !=
      static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height) * 4) {
    return std::nullopt;
  }
  return pixels;
}

// Collects six bits a character and emits a byte whenever eight are there. "AP8=" brings 0, 15 and
// 60: after P, 12 bits give 0x00 and leave 4; after 8, 10 bits give 0xff and leave 2, which are
// dropped at the end. Bits already emitted stay in `bits` above `count`, where the cast to a byte
// cuts them off. Characters outside the alphabet are skipped, not reported.
std::vector<uint8_t> Base64Decode(const std::string& text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (v < 0) continue;  // padding
    bits = (bits << 6U) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> static_cast<uint32_t>(count)));
    }
  }
  return bytes;
}

namespace {

// One request to 127.0.0.1:port made with the context's deadline; false when it did not finish.
template <typename Exchange>
bool RunExchange(asio::io_context& io, tcp::socket& socket, int port, double timeout_s,
                 Exchange exchange) {
  // `exchange` starts once the connection stands, and must call the function it is given when it
  // is through. A refused connection also counts as finished, with `exchange` never run, so
  // callers go by the answer they filled in, which then still has its defaults.
  bool done = false;
  socket.async_connect(
      tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
      [&](beast::error_code ec) {
        if (ec) {
          done = true;
          return;
        }
        exchange([&] { done = true; });
      });
  const bool finished = RunUntil(
      io, [&] { return done; }, timeout_s);
  beast::error_code ignored;
  // The handlers refer to objects on the caller's stack. Closing the socket makes operations still
  // pending after a time-out fail, and the poll runs their handlers now, while those objects
  // exist.
  socket.close(ignored);
  io.restart();
  io.poll();
  return finished;
}

}  // namespace

HttpAnswer HttpGet(int port, const std::string& target, double timeout_s) {
  asio::io_context io;
  tcp::socket socket(io);
  http::request<http::empty_body> request{http::verb::get, target, 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::connection, "close");
  http::response_parser<http::string_body> parser;
  // Raises the parser's limit on a body to 64 MiB; a longer one makes the read fail and leaves
  // status at 0.
  parser.body_limit(64U << 20U);
  beast::flat_buffer buffer;
  HttpAnswer answer;
  RunExchange(io, socket, port, timeout_s, [&](const std::function<void()>& finish) {
    // `finish` is copied into both handlers because the function object passed by RunExchange is
    // gone once this lambda returns, well before the write completes.
    http::async_write(socket, request, [&, finish](beast::error_code ec, size_t) {
      if (ec) return finish();
      http::async_read(socket, buffer, parser, [&, finish](beast::error_code read_ec, size_t) {
        if (!read_ec) {
          const auto& response = parser.get();
          answer.status = static_cast<int>(response.result_int());
          answer.content_type = std::string(response[http::field::content_type]);
          answer.body = response.body();
        }
        finish();
      });
    });
  });
  return answer;
}

WebSocketTry TryWebSocket(int port, const std::string& target, const std::string& origin,
                          double timeout_s) {
  asio::io_context io;
  websocket::stream<tcp::socket> ws(io);
  // Adds the Origin header to the upgrade request; an empty origin leaves the header out, so that
  // case can be tried as well.
  ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
    if (!origin.empty()) request.set(http::field::origin, origin);
  }));
  websocket::response_type response;
  WebSocketTry result;
  RunExchange(io, ws.next_layer(), port, timeout_s, [&](const std::function<void()>& finish) {
    // Beast reports a refused upgrade as an error but still stores the server's reply in
    // `response`, which is where the refusal's status and body come from.
    ws.async_handshake(response, "127.0.0.1:" + std::to_string(port), target,
                       [&, finish](beast::error_code ec) {
                         result.status = static_cast<int>(response.result_int());
                         if (!ec) result.status = 101;
                         result.body = response.body();
                         finish();
                       });
  });
  return result;
}

std::optional<std::string> TokenIn(const std::string& text, int port) {
  const std::regex url("http://[^/\\s]+:" + std::to_string(port) + "/\\?t=([A-Za-z0-9._~-]+)");
  std::smatch match;
  if (!std::regex_search(text, match, url)) return std::nullopt;
  return match[1].str();
}

// What the reader's thread and the test share, under the lock.
struct PageWatcher::Shared {
  std::mutex lock;
  std::condition_variable changed;
  PagePicture picture;
  // Set by the first binary message that begins with byte 1, and never cleared, so a later loss of
  // the connection does not undo it.
  bool greeted = false;
  std::optional<std::string> stopped;
  std::string error;
  // Final: the connection failed or closed and nothing more will come. Both waits test it so that
  // they return early.
  bool ended = false;

  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  beast::flat_buffer buffer;
  std::deque<std::string> outbox;  // the reader's thread alone touches it

  // Only one write may be under way on a WebSocket stream. The buffer merely points at the front
  // string, so that string stays in the queue until its write is done; appending to a deque does
  // not move it.
  void WriteNext() {
    ws.text(true);
    ws.async_write(asio::buffer(outbox.front()), [this](beast::error_code ec, size_t) {
      outbox.pop_front();
      if (!ec && !outbox.empty()) WriteNext();
    });
  }

  // Every change to the fields the test reads goes through here. The waiters are woken after the
  // lock is released, so they can take it straight away.
  void Note(const std::function<void()>& change) {
    {
      const std::lock_guard<std::mutex> hold(lock);
      change();
    }
    changed.notify_all();
  }

  void ReadNext() {
    ws.async_read(buffer, [this](beast::error_code ec, size_t) {
      if (ec) {
        Note([&] { ended = true; });
        return;
      }
      const std::string bytes = beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      if (ws.got_text()) {
        // A cheap search spares parsing the other text messages. It matches only this exact
        // spelling, without a space after the colon.
        if (bytes.find(R"("type":"stopped")") == std::string::npos) return ReadNext();
        const Json message = Json::parse(bytes, nullptr, false);
        // An object without "message" gives an empty string, which still counts as stopped; text
        // that does not parse to an object is kept as it came.
        Note([&] { stopped = message.is_object() ? message.value("message", "") : bytes; });
      } else {
        Note([&] {
          const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
          // Only the first refusal is kept, since later ones may merely follow from it. Reading
          // goes on either way.
          if (!picture.Apply(std::span(data, bytes.size())) && error.empty()) {
            error = picture.error();
          }
          if (!bytes.empty() && bytes[0] == 1) greeted = true;
        });
      }
      ReadNext();
    });
  }
};

PageWatcher::PageWatcher(int port, const std::string& token) : shared_(std::make_shared<Shared>()) {
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  shared_->ws.set_option(websocket::stream_base::decorator(
      [origin](websocket::request_type& request) { request.set(http::field::origin, origin); }));
  shared_->ws.read_message_max(16U << 20U);
  // Connecting and the handshake happen in the thread, so the constructor returns at once and a
  // failure shows up through error() and the waits. The thread holds its own share of the state.
  reader_ = std::thread([shared = shared_, port, token] {
    beast::error_code ec;
    shared->ws.next_layer().connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (!ec) shared->ws.handshake("127.0.0.1:" + std::to_string(port), "/ws?t=" + token, ec);
    if (ec) {
      shared->Note([&] {
        shared->error = "the page's WebSocket: " + ec.message();
        shared->ended = true;
      });
      return;
    }
    shared->ReadNext();
    // Returns when no work is left, which is after a read has failed, since each successful read
    // starts another. Keys posted before this point wait in the context and are sent after the
    // handshake.
    shared->io.run();
  });
}

// Closing the socket on the reader's own thread makes the pending read fail, which ends run() and
// lets the join return. The bare pointer stays valid because shared_ is released only after the
// join.
PageWatcher::~PageWatcher() {
  // Not the shared pointer: a close left unrun in a context that has stopped would keep it.
  asio::post(shared_->io, [shared = shared_.get()] {
    beast::error_code ignored;
    shared->ws.next_layer().close(ignored);
  });
  reader_.join();
}

bool PageWatcher::WaitForPicture(double timeout_s) {
  std::unique_lock<std::mutex> hold(shared_->lock);
  // Wakes for the greeting or the end of the connection, whichever is first; the end alone gives
  // false.
  return shared_->changed.wait_for(hold, Seconds(timeout_s), [&] {
    return shared_->greeted || shared_->ended;
  }) && shared_->greeted;
}

void PageWatcher::Key(const std::string& code, const std::string& key) {
  const std::string text = R"({"type":"key","code":")" + code + R"(","key":")" + key +
                           R"(","shift":false,"ctrl":false,"alt":false,"numlock":true})";
  asio::post(shared_->io, [shared = shared_.get(), text] {
    shared->outbox.push_back(text);
    // A size of 1 means that no write was under way, so one is started here. Otherwise WriteNext
    // reaches this text when those before it are done, which keeps the keys in order.
    if (shared->outbox.size() == 1) shared->WriteNext();
  });
}

std::optional<std::string> PageWatcher::WaitForStopped(double timeout_s) {
  std::unique_lock<std::mutex> hold(shared_->lock);
  // The outcome of the wait is not needed: after a time-out or an end without the message,
  // `stopped` is still empty and is returned as nullopt.
  shared_->changed.wait_for(hold, Seconds(timeout_s),
                            [&] { return shared_->stopped.has_value() || shared_->ended; });
  return shared_->stopped;
}

std::string PageWatcher::Text() {
  const std::lock_guard<std::mutex> hold(shared_->lock);
  return shared_->picture.Text();
}

std::string PageWatcher::error() {
  const std::lock_guard<std::mutex> hold(shared_->lock);
  return shared_->error;
}

}  // namespace pelmo::e2e
