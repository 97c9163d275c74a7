/*
 * Serves the page over HTTP and WebSocket from one io_context whose handlers run only inside
 * Poll() and Flush(), so Shared needs no lock as long as one thread makes all the calls. An
 * accepted socket becomes an HttpSession, which checks the token and answers, or on /ws moves its
 * stream into a PageSession. What the pages send gathers in Shared until the program takes it;
 * what the program sends waits in the page's queue and is written one message at a time. Closing a
 * session only marks it gone; it is taken out of the lists later.
 */
#include "device/web/web_server.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <utility>

#include "device/device_error.h"
#include "device/tcp_listener.h"
#include "device/web/web_assets.h"

namespace pelmo {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kServerName = "pelmo";
constexpr std::string_view kRefusal = "This station's page needs its access token.\n";
// The kernel's send buffer for a browser is kept small and fixed (it would otherwise grow to
// megabytes), so that a page that reads nothing is found out by the write's time limit.
constexpr int kSendBufferBytes = 64 * 1024;
constexpr size_t kMinTokenLength = 16;
// The page runs its own script and style and talks to its own WebSocket, nothing else: a script
// slipped into it (or a page elsewhere framing it) can neither run nor reach out with the token.
// connect-src 'self' takes in ws: and wss: to the page's own host and port.
constexpr std::string_view kContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Beast() and View() convert between the two string view types without a copy, so the text must
// outlive the result.
beast::string_view Beast(std::string_view text) { return {text.data(), text.size()}; }

// What every answer carries, the page's and the refusals alike. The token stands in the
// address: no cache keeps it, no link hands it on.
void SetAnswerHeaders(http::fields& fields) {
  fields.set(http::field::server, Beast(kServerName));
  fields.set(http::field::cache_control, "no-store");
  fields.set("Referrer-Policy", "no-referrer");
  // The browser is to go by the content type given and not guess another from the body.
  fields.set("X-Content-Type-Options", "nosniff");
  fields.set("Content-Security-Policy", Beast(kContentPolicy));
}

Clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

// The value of t= in a request target's query; nothing when it has none.
std::optional<std::string_view> TokenOf(std::string_view target) {
  const size_t question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    // For /ws?a=1&t=abc the first pair is a=1, the second t=abc, and abc is returned. On the last
    // pair amp is npos, and substr takes all the rest. The value is a view into the target and is
    // not percent-decoded.
    const std::string_view pair = query.substr(0, amp);
    if (pair.starts_with("t=")) return pair.substr(2);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  return std::nullopt;
}

// Without a question mark find gives npos, and the whole target is the path.
std::string_view PathOf(std::string_view target) { return target.substr(0, target.find('?')); }

// A browser's WebSocket from the page itself: its Origin is the address the page was reached at,
// over HTTP or, behind a TLS proxy that passes the Host on, HTTPS.
bool OriginIsThePages(const http::request<http::empty_body>& request) {
  const auto origin = request.find(http::field::origin);
  const auto host = request.find(http::field::host);
  // An empty Host is refused as well: a bare scheme as the Origin would otherwise match it.
  if (origin == request.end() || host == request.end() || host->value().empty()) return false;
  const std::string_view from = View(origin->value());
  const std::string_view reached = View(host->value());
  for (const std::string_view scheme : {"http://", "https://"}) {
    // The match is exact: with the Host pc:8080 the Origin must be a scheme followed by pc:8080,
    // and another port or another letter case is refused.
    if (from.size() == scheme.size() + reached.size() && from.starts_with(scheme) &&
        from.substr(scheme.size()) == reached) {
      return true;
    }
  }
  return false;
}

// Declared ahead because a session refers to Shared, which in turn holds the pages.
struct Shared;

// One page's WebSocket: what it sent and the program has not taken, what is queued for it.
class PageSession : public std::enable_shared_from_this<PageSession> {
 public:
  PageSession(beast::tcp_stream stream, Shared& shared, int id)
      : ws_(std::move(stream)), shared_(shared), id_(id) {}

  void Start(const http::request<http::empty_body>& request);
  bool gone() const { return gone_; }
  // open_ stays true after a close, so it counts only together with gone_.
  bool open() const { return open_ && !gone_; }
  bool busy() const { return writing_ || !queue_.empty(); }
  void Send(bool binary, std::string bytes);
  // Drops the page when a write has waited too long.
  void CheckWrite(Clock::time_point now);
  void Close() noexcept;

 private:
  struct Outgoing {
    bool binary;
    std::string bytes;
  };
  void Accepted(beast::error_code error);
  void ReadNext();
  void Read(beast::error_code error);
  void WriteNext();
  void Written(beast::error_code error);

  websocket::stream<beast::tcp_stream> ws_;
  Shared& shared_;
  int id_;
  beast::flat_buffer buffer_;
  // A running write reads the front entry's bytes in place, so the entry stays until Written()
  // pops it. Pushing onto the back of a deque does not move it.
  std::deque<Outgoing> queue_;
  // The bytes of all entries in queue_, the one being written included.
  size_t queued_bytes_ = 0;
  bool writing_ = false;
  // Has a meaning only while writing_ is true.
  Clock::time_point write_started_;
  bool open_ = false;
  bool gone_ = false;
};

// What the server and its sessions share: the limits, the pages, what came from them.
struct Shared {
  WebLimits limits;
  std::string token;
  std::function<std::vector<uint8_t>()> picture;
  // A page is entered before its handshake is done and stays after Close() until Impl::Run erases
  // it, so an entry here need not be open.
  std::map<int, std::shared_ptr<PageSession>> pages;
  std::vector<int> new_pages;
  std::vector<WebChannel::Message> messages;
  std::map<int, size_t> unread_bytes;  // by page: of `messages`
  // Counts up and does not go back when a page leaves, so a message meant for a page that has gone
  // cannot reach a newer one.
  int next_page = 1;

  // Pages still in their handshake count too, so that several upgrades at once cannot pass the
  // limit together; gone ones not yet erased do not.
  size_t live_pages() const {
    return static_cast<size_t>(std::count_if(
        pages.begin(), pages.end(), [](const auto& entry) { return !entry.second->gone(); }));
  }
};

void PageSession::Start(const http::request<http::empty_body>& request) {
  // The stream still carries the request deadline set by HttpSession. The WebSocket layer keeps
  // its own time limits, and the old deadline would cut the page off in the middle of its life.
  beast::get_lowest_layer(ws_).expires_never();
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = Seconds(shared_.limits.write_seconds);
  timeout.idle_timeout = Seconds(shared_.limits.idle_seconds);
  timeout.keep_alive_pings = true;
  ws_.set_option(timeout);
  ws_.read_message_max(shared_.limits.max_message_bytes);
  // Beast itself makes the handshake's answer, past HttpSession::Reply, so the common headers have
  // to be added here.
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { SetAnswerHeaders(response); }));
  // HttpSession has already read the request off the socket, so it is passed in and not awaited
  // again. As in the other handlers, the captured shared_ptr keeps the session alive until the
  // handler is run or destroyed.
  ws_.async_accept(request,
                   [self = shared_from_this()](beast::error_code error) { self->Accepted(error); });
}

void PageSession::Accepted(beast::error_code error) {
  if (gone_) return;
  if (error) return Close();
  open_ = true;
  shared_.new_pages.push_back(id_);
  ReadNext();
  WriteNext();
}

// One read is pending at a time, and Read() starts the next once it has stored the message. A read
// ends with a whole message, however many frames it came in.
void PageSession::ReadNext() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, size_t /*bytes*/) {
    self->Read(error);
  });
}

void PageSession::Read(beast::error_code error) {
  if (gone_) return;
  // Closed, too large a message, or what is no WebSocket.
  if (error) return Close();
  // The page sends text alone; anything else is garbage.
  if (!ws_.got_text()) return Close();
  // The first message after TakeMessages() finds no entry, and the brackets make one that starts
  // at zero.
  size_t& unread = shared_.unread_bytes[id_];
  // With the default limits 16 messages of 4096 bytes make 65536 and still pass; one byte more
  // drops the page.
  unread += buffer_.size();
  // A page that sends faster than the program takes in is dropped, so that one poll ends.
  if (unread > shared_.limits.max_unread_bytes) return Close();
  // Messages stored before a page is dropped stay in the list, so TakeMessages() can hand out an
  // id that is no longer open.
  shared_.messages.push_back({id_, beast::buffers_to_string(buffer_.data())});
  // async_read appends to the buffer, so without this the next message would begin with the old
  // one.
  buffer_.consume(buffer_.size());
  ReadNext();
}

// Queues a message and starts writing it if no other write is running. Going over the limit drops
// the whole page, not just this message, so a page does not go on with a gap in what it was sent.
void PageSession::Send(bool binary, std::string bytes) {
  if (gone_) return;
  queued_bytes_ += bytes.size();
  if (queued_bytes_ > shared_.limits.max_queued_bytes) return Close();
  queue_.push_back({binary, std::move(bytes)});
  WriteNext();
}

// Starts the next write if there can be one. A WebSocket stream allows a single write at a time,
// which writing_ ensures, so this may be called whenever something has changed: after the
// handshake, a new message or a finished write.
void PageSession::WriteNext() {
  if (!open_ || gone_ || writing_ || queue_.empty()) return;
  writing_ = true;
  write_started_ = Clock::now();
  // Text or binary is a setting of the stream, not of the message, so it is set anew before each
  // write.
  ws_.binary(queue_.front().binary);
  ws_.async_write(asio::buffer(queue_.front().bytes),
                  [self = shared_from_this()](beast::error_code error, size_t /*bytes*/) {
                    self->Written(error);
                  });
}

void PageSession::Written(beast::error_code error) {
  // After Close() the handler can still come, and the queue is then left as it is.
  if (gone_) return;
  writing_ = false;
  if (error) return Close();
  queued_bytes_ -= queue_.front().bytes.size();
  queue_.pop_front();
  WriteNext();
}

void PageSession::CheckWrite(Clock::time_point now) {
  // The time counts from the start of the message and not from the last progress, so a slow page
  // must take a whole message within the limit. It is looked at only when Impl::Run comes round.
  if (writing_ && now - write_started_ > Seconds(shared_.limits.write_seconds)) Close();
}

// Ends the page at once, without a WebSocket closing handshake. Pending operations then finish
// with an error, and their handlers see gone_ and return. The object itself stays in
// Shared::pages, so this may be called while the map is being walked.
void PageSession::Close() noexcept {
  if (gone_) return;
  gone_ = true;
  beast::error_code ignored;
  auto& socket = beast::get_lowest_layer(ws_).socket();
  // The overloads with an error code do not throw, and a failure, as when the browser has already
  // hung up, changes nothing here.
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

// One HTTP connection: its requests answered one at a time, until it closes, is refused or
// becomes a page.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, Shared& shared) : stream_(std::move(socket)), shared_(shared) {}

  void Start() { ReadNext(); }
  bool gone() const { return gone_; }
  void Close() noexcept {
    if (gone_) return;
    gone_ = true;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  void ReadNext() {
    // A parser serves for one request only, so each gets a new one.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(shared_.limits.max_request_bytes));
    // A request that brings a body fails in the read and is closed without an answer.
    parser_->body_limit(0);
    // This also limits the wait for the next request on a connection kept alive, so an idle one is
    // closed after the same time.
    stream_.expires_after(Seconds(shared_.limits.request_seconds));
    // buffer_ is kept from request to request, since a read may already have brought in the start
    // of the next one.
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, size_t /*bytes*/) {
                       self->Read(error);
                     });
  }

  void Read(beast::error_code error) {
    if (gone_) return;
    // Closed, too slow, too large, or what is no HTTP.
    if (error) return Close();
    // The request lives only until Answer() returns, so nothing that runs later may keep a view
    // into it.
    Answer(parser_->release());
  }

  // The token is checked before the method and the path, so a request without it gets the same 403
  // whatever it asks for. Each way out starts a Reply() or an Upgrade(), as otherwise nothing
  // would be pending on the connection to carry it on.
  void Answer(const http::request<http::empty_body>& request) {
    const std::optional<std::string_view> token = TokenOf(View(request.target()));
    if (!token || !SameToken(*token, shared_.token)) {
      return Reply(request, http::status::forbidden, "text/plain", std::string(kRefusal), false);
    }
    if (request.method() != http::verb::get) {
      return Reply(request, http::status::method_not_allowed, "text/plain", "GET only.\n", false);
    }
    const std::string_view path = PathOf(View(request.target()));
    if (path == "/ws") return Upgrade(request);
    if (path == "/screen.png") {
      // Empty until the program has called SetPicture().
      if (!shared_.picture) {
        return Reply(request, http::status::service_unavailable, "text/plain", "No screen yet.\n",
                     false);
      }
      // The picture is made anew for each request, by the program's own function, called from
      // inside Poll() or Flush().
      const std::vector<uint8_t> png = shared_.picture();
      return Reply(request, http::status::ok, "image/png", std::string(png.begin(), png.end()),
                   true);
    }
    for (const WebAsset& asset : WebAssets()) {
      if (asset.path == path) {
        return Reply(request, http::status::ok, asset.content_type, Filled(asset), true);
      }
    }
    Reply(request, http::status::not_found, "text/plain", "Not here.\n", false);
  }

  // The page with the token where it goes, for its own requests.
  std::string Filled(const WebAsset& asset) const {
    std::string body(asset.body);
    // Only the page itself has the token filled in; scripts and styles go out as they are.
    if (asset.path != "/") return body;
    for (size_t at = body.find(kWebTokenMark); at != std::string::npos;
         at = body.find(kWebTokenMark, at + shared_.token.size())) {
      // The search goes on behind the token just put in: with the mark at 100 and a token of 32
      // characters, from 132. A token that contained the mark would otherwise be replaced without
      // end.
      body.replace(at, kWebTokenMark.size(), shared_.token);
    }
    return body;
  }

  void Upgrade(const http::request<http::empty_body>& request) {
    if (!websocket::is_upgrade(request)) {
      return Reply(request, http::status::bad_request, "text/plain", "WebSocket only.\n", false);
    }
    if (!OriginIsThePages(request)) {
      return Reply(request, http::status::forbidden, "text/plain", "Not from this page.\n", false);
    }
    if (shared_.live_pages() >= shared_.limits.max_pages) {
      return Reply(request, http::status::service_unavailable, "text/plain",
                   "Too many pages open.\n", false);
    }
    // Set directly and not through Close(), which would shut the socket the page is about to take
    // over. The connection then no longer counts against max_connections.
    gone_ = true;  // the connection is the page's now
    const int id = shared_.next_page++;
    auto page = std::make_shared<PageSession>(std::move(stream_), shared_, id);
    shared_.pages.emplace(id, page);
    page->Start(request);
  }

  // Builds the answer and starts writing it. It is kept in response_ because the write reads from
  // it until Written() is called, so there may be only one answer under way.
  void Reply(const http::request<http::empty_body>& request, http::status status,
             std::string_view type, std::string body, bool keep_alive) {
    response_.emplace(status, request.version());
    SetAnswerHeaders(*response_);
    response_->set(http::field::content_type, Beast(type));
    // The connection is kept only if both the caller and the browser want it; the refusals pass
    // false and so end it.
    response_->keep_alive(keep_alive && request.keep_alive());
    response_->body() = std::move(body);
    // Sets Content-Length from the body, so the body must be in place before.
    response_->prepare_payload();
    // Gives the answer a time limit of its own in place of what was left of the request's.
    stream_.expires_after(Seconds(shared_.limits.write_seconds));
    http::async_write(stream_, *response_,
                      [self = shared_from_this()](beast::error_code error, size_t /*bytes*/) {
                        self->Written(error);
                      });
  }

  void Written(beast::error_code error) {
    if (gone_) return;
    // Read before the reset below, which destroys the answer.
    const bool keep_alive = response_ && response_->keep_alive();
    response_.reset();
    if (error || !keep_alive) return Close();
    ReadNext();
  }

  beast::tcp_stream stream_;
  Shared& shared_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  bool gone_ = false;
};

// The colons of an IPv6 address would run into the one before the port: ::1 becomes [::1].
std::string Bracketed(const asio::ip::address& address) {
  return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

}  // namespace

// Sessions refer to `shared` and the accept handler to the Impl itself, so it must stay where it
// was made. Sessions held only by pending handlers are destroyed with `io`, after `shared`, so
// their destructors must not touch it.
struct WebServer::Impl {
  // The sessions' WebSocket streams need the io_context as they go: it goes last.
  asio::io_context io;
  tcp::acceptor acceptor{io};
  Shared shared;
  bool token_made = false;
  std::vector<std::shared_ptr<HttpSession>> connections;

  // Keeps one accept pending; its handler starts the next.
  void AcceptNext() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (error) {
        // An aborted accept means that the acceptor was closed. After another error accepting goes
        // on.
        if (error != asio::error::operation_aborted) AcceptNext();
        return;
      }
      // Run() clears these out too, but only after its poll. Many connections can come and go
      // within one poll, and those already gone must not use up the limit.
      std::erase_if(connections, [](const auto& connection) { return connection->gone(); });
      beast::error_code ignored;
      if (connections.size() >= shared.limits.max_connections) {
        // One connection too many is closed without an HTTP answer.
        socket.close(ignored);
      } else {
        socket.set_option(asio::socket_base::send_buffer_size(kSendBufferBytes), ignored);
        // Short messages such as tones go out at once and do not wait to be joined with later
        // ones.
        socket.set_option(tcp::no_delay(true), ignored);
        auto connection = std::make_shared<HttpSession>(std::move(socket), shared);
        connections.push_back(connection);
        connection->Start();
      }
      AcceptNext();
    });
  }

  // One round of work: runs the handlers that are ready without waiting for more, closes pages
  // whose write is overdue, then lets go of what is gone.
  void Run() {
    // An io_context that has run out of work counts as stopped, and poll() would do nothing until
    // a restart.
    io.restart();
    io.poll();
    const Clock::time_point now = Clock::now();
    for (auto& [id, page] : shared.pages) page->CheckWrite(now);
    // Erased only after the loop above, in which CheckWrite() merely marks pages.
    std::erase_if(shared.pages, [](const auto& entry) { return entry.second->gone(); });
    std::erase_if(connections, [](const auto& connection) { return connection->gone(); });
  }

  void Send(int id, bool binary, std::string bytes) {
    const auto found = shared.pages.find(id);
    // A message for a page that is unknown, closed or still in its handshake is dropped without a
    // word, since a page can go at any time between two calls.
    if (found == shared.pages.end() || !found->second->open()) return;
    found->second->Send(binary, std::move(bytes));
  }

  void SendToAll(bool binary, std::string_view bytes) {
    for (auto& [id, page] : shared.pages) {
      if (page->open()) page->Send(binary, std::string(bytes));
    }
  }
};

WebServer::WebServer(std::string_view address, uint16_t port, std::string token, WebLimits limits)
    : impl_(std::make_unique<Impl>()) {
  impl_->shared.limits = limits;
  // Asked before the next line moves the token away.
  impl_->token_made = token.empty();
  impl_->shared.token = token.empty() ? MakeWebToken() : std::move(token);
  ListenOn(impl_->acceptor, address, port);
  // Only sets up the first accept: browsers get their answers once Poll() runs.
  impl_->AcceptNext();
}

// Closes everything at once, so messages still queued are lost unless Flush() has got them out
// before.
WebServer::~WebServer() {
  for (auto& connection : impl_->connections) connection->Close();
  for (auto& [id, page] : impl_->shared.pages) page->Close();
  beast::error_code ignored;
  impl_->acceptor.close(ignored);
  // The handlers still pending are destroyed with the io_context, unrun, and let go of their
  // sessions then.
}

// Asks the socket and not the constructor's argument, so a port 0 gives the one the system chose.
uint16_t WebServer::port() const { return impl_->acceptor.local_endpoint().port(); }
const std::string& WebServer::token() const { return impl_->shared.token; }
bool WebServer::token_made() const { return impl_->token_made; }

std::string WebServer::PageAddress() const {
  asio::ip::address address = impl_->acceptor.local_endpoint().address();
  if (address.is_unspecified()) {
    address = address.is_v6() ? asio::ip::address(asio::ip::address_v6::loopback())
                              : asio::ip::address(asio::ip::address_v4::loopback());
  }
  return "http://" + Bracketed(address) + ":" + std::to_string(port()) + "/";
}

void WebServer::Poll() { impl_->Run(); }

std::vector<int> WebServer::pages() const {
  std::vector<int> ids;
  for (const auto& [id, page] : impl_->shared.pages) {
    if (page->open()) ids.push_back(id);
  }
  return ids;
}

std::vector<int> WebServer::TakeNewPages() {
  std::vector<int> taken = std::exchange(impl_->shared.new_pages, {});
  // A page may have opened and gone again since the last call; it is left out and not reported
  // later.
  std::erase_if(taken, [this](int id) {
    const auto found = impl_->shared.pages.find(id);
    return found == impl_->shared.pages.end() || !found->second->open();
  });
  return taken;
}

std::vector<WebChannel::Message> WebServer::TakeMessages() {
  // The counts cover just the messages handed out here, so both are emptied together. If the
  // counts stayed, a page would in time be dropped for messages long since taken.
  impl_->shared.unread_bytes.clear();
  return std::exchange(impl_->shared.messages, {});
}

void WebServer::SendText(int page, std::string_view text) {
  impl_->Send(page, false, std::string(text));
}

void WebServer::SendBinary(int page, std::span<const uint8_t> bytes) {
  impl_->Send(page, true, std::string(bytes.begin(), bytes.end()));
}

void WebServer::SendTextToAll(std::string_view text) { impl_->SendToAll(false, text); }

void WebServer::SendBinaryToAll(std::span<const uint8_t> bytes) {
  impl_->SendToAll(true,
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The function is kept and called during later polls, so what it refers to must live as long. An
// empty one brings back the 503 for the picture.
void WebServer::SetPicture(std::function<std::vector<uint8_t>()> png) {
  impl_->shared.picture = std::move(png);
}

// Waits until the open pages have nothing left to write, at most wait_ms. Nothing left means
// handed to the system's socket, not received by the browser. Pages still in their handshake are
// not waited for.
void WebServer::Flush(int wait_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  const auto busy = [this] {
    return std::any_of(
        impl_->shared.pages.begin(), impl_->shared.pages.end(),
        [](const auto& entry) { return entry.second->open() && entry.second->busy(); });
  };
  // Done even with a wait of 0, so a Flush() does at least the work of a Poll().
  impl_->Run();
  while (busy() && Clock::now() < deadline) {
    impl_->io.restart();
    // Sleeps until one handler has run or the deadline comes, where polling alone would spin. The
    // Run() after it takes the other ready handlers and closes overdue pages, which ends the wait
    // for them.
    impl_->io.run_one_until(deadline);
    impl_->Run();
  }
}

std::unique_ptr<WebServer> MakeWebServer(std::string_view address, uint16_t port,
                                         std::string token) {
  return std::make_unique<WebServer>(address, port, std::move(token));
}

std::string MakeWebToken() {
  std::random_device random;
  std::string token;
  constexpr std::string_view kHex = "0123456789abcdef";
  // 128 bits, 32 at a time: random_device's result is 32 bits wide.
  for (int word = 0; word < 4; ++word) {
    uint32_t bits = random();
    for (int digit = 0; digit < 8; ++digit) {
      // Lowest four bits first: 0x1234ABCD gives dcba4321.
      token += kHex[bits & 0xF];
      bits >>= 4;
    }
  }
  return token;
}

bool SameToken(std::string_view given, std::string_view expected) {
  // Every byte of the expected token is looked at whatever the given one holds.
  unsigned differ = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < expected.size(); ++i) {
    // Past the end of a shorter token a zero byte stands in, so the loop's length depends on the
    // expected token alone. The difference in size is already noted in `differ`.
    const char other = i < given.size() ? given[i] : '\0';
    // Differences gather and are not cleared again: a against c leaves 2, and later equal bytes
    // keep it.
    differ |= static_cast<unsigned char>(other ^ expected[i]);
  }
  return differ == 0;
}

std::string WebTokenFault(std::string_view token) {
  // These characters stand in an address without percent-encoding, which TokenOf() would not undo.
  // An empty token passes this check and is caught by the length below.
  const bool plain = std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
  });
  if (!plain) return "only letters, digits and - . _ ~ may make a token";
  if (token.size() < kMinTokenLength) {
    return "a token needs at least " + std::to_string(kMinTokenLength) + " characters";
  }
  return "";
}

bool IsLoopbackAddress(std::string_view address) {
  beast::error_code error;
  // Takes numeric addresses only: make_address looks up no names, so localhost is an error here
  // and gives false.
  const asio::ip::address ip = asio::ip::make_address(std::string(address), error);
  return !error && ip.is_loopback();
}

}  // namespace pelmo
