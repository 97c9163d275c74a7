#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "device/web/web_channel.h"

namespace pelmo {

// How much a browser may take of the station before it is dropped or turned away.
struct WebLimits {
  size_t max_pages = 8;             // WebSockets open at a time; one more gets 503
  size_t max_connections = 8;       // HTTP connections not (yet) a page; one more is closed
  size_t max_request_bytes = 8192;  // a request's line and headers
  size_t max_message_bytes = 4096;  // one message of a page
  // What a page has sent and the program has not taken yet; more drops the page.
  size_t max_unread_bytes = 64 * 1024;
  // What is queued for a page and not written yet; more drops the page.
  size_t max_queued_bytes = 4 * 1024 * 1024;
  double write_seconds = 10.0;    // a write to a page or an answer pending longer drops it
  double request_seconds = 10.0;  // a connection must bring a whole request within this
  // Every half of this a page is pinged (a browser answers by itself); one from which nothing
  // came since the last ping (a laptop's lid closed, a phone out of range) is dropped.
  double idle_seconds = 60.0;
};

// The web front-end's server: one page and its WebSocket over HTTP (Boost.Beast), every request
// to bring the access token as t=TOKEN in its query (else 403 and nothing else), the WebSocket
// its Origin as the page's own. Driven by Poll() alone, without threads.
class WebServer : public WebChannel {
 public:
  // Listens on address:port (port 0: a free one, see port()) for those that bring `token`; an
  // empty token: a random one is made (see token()). DeviceError 68 when it cannot listen.
  WebServer(std::string_view address, uint16_t port, std::string token, WebLimits limits = {});
  ~WebServer() override;
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  uint16_t port() const;
  const std::string& token() const;
  // Whether the token was made here (none was given).
  bool token_made() const;
  // The page's address on this machine, as a browser opens it: http://127.0.0.1:8080/ (the
  // loopback address in place of a listening address of every interface), without the token.
  std::string PageAddress() const;

  void Poll() override;
  std::vector<int> pages() const override;
  std::vector<int> TakeNewPages() override;
  std::vector<Message> TakeMessages() override;
  void SendText(int page, std::string_view text) override;
  void SendBinary(int page, std::span<const uint8_t> bytes) override;
  void SendTextToAll(std::string_view text) override;
  void SendBinaryToAll(std::span<const uint8_t> bytes) override;
  void SetPicture(std::function<std::vector<uint8_t>()> png) override;
  void Flush(int wait_ms) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The web server of --web: `token` empty makes a random one.
std::unique_ptr<WebServer> MakeWebServer(std::string_view address, uint16_t port,
                                         std::string token);

// A token made from 128 random bits, as 32 hex digits.
std::string MakeWebToken();
// Whether `given` is `expected`, in a time that does not tell how much of it matched.
bool SameToken(std::string_view given, std::string_view expected);
// Why a token set by the user cannot be one: it goes into the page's address and the page as it
// is, so only letters, digits and - . _ ~ serve, and at least 16 of them. Empty when it can.
std::string WebTokenFault(std::string_view token);

// Whether a listening address is this machine's loopback (127.0.0.0/8, ::1), reached from here
// alone.
bool IsLoopbackAddress(std::string_view address);

// The name of the file in the station directory that holds the page's address with its token,
// when standard error is no terminal to show it on.
inline constexpr std::string_view kWebUrlFileName = "pelmo-web.url";

// Tells the user where to open the page, before the screen is taken: with a random token, the
// address with it on standard error when that is a terminal; else the address goes into
// pelmo-web.url in the station directory, readable by the user alone, and standard error says
// where it is. A token from pelmo.ini is the user's own and is shown nowhere. DeviceError 75
// when the file cannot be written.
void AnnounceWebPage(const WebServer& server, const std::filesystem::path& station_dir);

// What AnnounceWebPage does, without the terminal's look: the line for standard error, and the
// file written when `stderr_is_terminal` is false.
std::string AnnounceWebPageTo(const WebServer& server, const std::filesystem::path& station_dir,
                              bool stderr_is_terminal);

}  // namespace pelmo
