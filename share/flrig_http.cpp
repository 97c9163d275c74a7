/*
 * Serves HTTP to several clients on one thread through Boost.Asio and Beast, moving forward only
 * while Pump() or Answer() polls the shared io_context. An accepted socket becomes a session,
 * which reads one request, holds it until the caller answers, writes the answer and then reads
 * again. The caller finds requests by going through clients() and Request(), and replies by id.
 * Closed sessions are only marked as gone, and are taken out of the map at the next Pump() or
 * accept.
 */
#include "share/flrig_http.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <map>
#include <utility>

#include "device/device_error.h"
#include "device/tcp_listener.h"
#include "share/share_socket.h"

namespace pelmo {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view kServerName = "pelmo";
constexpr size_t kMaxHeaderBytes = 4 * 1024;
// The kernel's own send buffer for a client is kept small and fixed (it would otherwise grow to
// megabytes), so that a client that reads nothing is found out by the write's time limit.
constexpr int kClientSendBufferBytes = 16 * 1024;

// One connected client: reading its next request, holding it for its answer, or writing that.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, double write_seconds)
      : stream_(std::move(socket)), write_seconds_(write_seconds) {}

  void Start() { ReadNext(); }
  bool gone() const { return gone_; }
  const http::request<http::string_body>* waiting() const {
    return waiting_ ? &*waiting_ : nullptr;
  }

  // Does nothing unless a request waits, so a second answer to the same request is dropped.
  // Version and keep-alive are copied from the request before it is released, and
  // prepare_payload() must follow the body because it derives Content-Length from it.
  void Answer(http::status status, std::string body) {
    if (!waiting_ || gone_) return;
    response_.emplace(status, waiting_->version());
    response_->set(http::field::server, beast::string_view(kServerName.data(), kServerName.size()));
    response_->set(http::field::content_type, "text/xml");
    if (status == http::status::method_not_allowed) response_->set(http::field::allow, "POST");
    response_->keep_alive(waiting_->keep_alive());
    response_->body() = std::move(body);
    response_->prepare_payload();
    waiting_.reset();
    // The limit covers the whole write, not each piece of it. When it expires the write completes
    // with an error, and Written() closes the client.
    stream_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(write_seconds_)));
    // The write refers to response_ until it completes, so that member must stay untouched until
    // Written(). The captured pointer keeps the session alive even if the map has let go of it.
    http::async_write(stream_, *response_,
                      [self = shared_from_this()](beast::error_code error, size_t /*bytes*/) {
                        self->Written(error);
                      });
  }

  // Closing the socket makes pending operations complete with an error; their handlers then see
  // gone_ and stop.
  void Close() noexcept {
    if (gone_) return;
    gone_ = true;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  void ReadNext() {
    // A parser serves a single message, so each request gets a new one. buffer_ is kept, as it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kMaxHeaderBytes));
    parser_->body_limit(kMaxFlrigRequestBytes);
    // Between requests a client may stay silent as long as it likes, as with flrig.
    stream_.expires_never();
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, size_t /*bytes*/) {
                       self->Read(error);
                     });
  }

  void Read(beast::error_code error) {
    if (gone_) return;
    // The client closed, sent what is no HTTP or more than a request may hold.
    if (error) return Close();
    // No new read starts here, so a client that hangs up now is noticed only once its answer is
    // written.
    waiting_ = parser_->release();
    if (waiting_->method() != http::verb::post) Answer(http::status::method_not_allowed, "");
  }

  void Written(beast::error_code error) {
    if (gone_) return;
    const bool keep_alive = response_ && response_->keep_alive();
    response_.reset();
    if (error || !keep_alive) return Close();
    ReadNext();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::request<http::string_body>> waiting_;
  std::optional<http::response<http::string_body>> response_;
  double write_seconds_;
  bool gone_ = false;
};

}  // namespace

struct FlrigHttp::Impl {
  explicit Impl(double write_seconds) : write_seconds(write_seconds) {}
  double write_seconds;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::map<int, std::shared_ptr<Session>> sessions;
  int next_id = 1;

  void AcceptNext() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (error) {
        if (error != asio::error::operation_aborted) AcceptNext();
        return;
      }
      // Gone sessions are cleared before the count, so they don't take a place from a new client.
      std::erase_if(sessions, [](const auto& entry) { return entry.second->gone(); });
      if (sessions.size() >= kMaxShareClients) {
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        beast::error_code ignored;
        socket.set_option(asio::socket_base::send_buffer_size(kClientSendBufferBytes), ignored);
        auto session = std::make_shared<Session>(std::move(socket), write_seconds);
        sessions.emplace(next_id++, session);
        session->Start();
      }
      AcceptNext();
    });
  }
};

FlrigHttp::FlrigHttp(std::string_view address, uint16_t port, double write_seconds)
    : impl_(std::make_unique<Impl>(write_seconds)) {
  ListenOn(impl_->acceptor, address, port);
  impl_->AcceptNext();
}

FlrigHttp::~FlrigHttp() {
  for (auto& [id, session] : impl_->sessions) session->Close();
  beast::error_code ignored;
  impl_->acceptor.close(ignored);
  // The handlers still pending are destroyed with the io_context, unrun, and let go of their
  // sessions then.
}

uint16_t FlrigHttp::port() const { return impl_->acceptor.local_endpoint().port(); }

void FlrigHttp::Pump() {
  // Once an io_context runs out of work it stays stopped, and poll() would return at once without
  // this restart.
  impl_->io.restart();
  impl_->io.poll();
  std::erase_if(impl_->sessions, [](const auto& entry) { return entry.second->gone(); });
}

std::vector<int> FlrigHttp::clients() const {
  std::vector<int> ids;
  for (const auto& [id, session] : impl_->sessions) {
    if (!session->gone()) ids.push_back(id);
  }
  return ids;
}

// The view points into the stored request and is invalid after Answer() for that client.
std::optional<std::string_view> FlrigHttp::Request(int client) const {
  const auto found = impl_->sessions.find(client);
  if (found == impl_->sessions.end() || found->second->gone()) return std::nullopt;
  const http::request<http::string_body>* request = found->second->waiting();
  if (request == nullptr) return std::nullopt;
  return std::string_view(request->body());
}

void FlrigHttp::Answer(int client, std::string body) {
  const auto found = impl_->sessions.find(client);
  if (found == impl_->sessions.end()) return;
  found->second->Answer(http::status::ok, std::move(body));
  // Polling here starts sending without waiting for the next Pump(); it may run other clients'
  // handlers too.
  impl_->io.restart();
  impl_->io.poll();
}

}  // namespace pelmo
