#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// The browsers watching the station, as the web front-end sees them: pages that opened their
// WebSocket with the right token and Origin. The server behind it is driven without threads:
// Poll() accepts, reads and writes what it can without waiting. A page that stops reading, sends
// garbage or too much is dropped by the server itself; sending never blocks. See
// doc/web-protocol.md for the messages.
class WebChannel {
 public:
  virtual ~WebChannel() = default;

  // Accepts, reads and writes what can be done now; never waits.
  virtual void Poll() = 0;
  // The pages connected now, oldest first.
  virtual std::vector<int> pages() const = 0;
  // The pages connected since the last call: each is sent the whole picture first.
  virtual std::vector<int> TakeNewPages() = 0;
  // The text messages the pages sent since the last call, in the order they came.
  struct Message {
    int page = 0;
    std::string text;
  };
  virtual std::vector<Message> TakeMessages() = 0;
  // Queued for one page, or for every page connected; nothing for a page already gone.
  virtual void SendText(int page, std::string_view text) = 0;
  virtual void SendBinary(int page, std::span<const uint8_t> bytes) = 0;
  virtual void SendTextToAll(std::string_view text) = 0;
  virtual void SendBinaryToAll(std::span<const uint8_t> bytes) = 0;
  // What GET /screen.png answers: the picture as F12 saves it, made when asked.
  virtual void SetPicture(std::function<std::vector<uint8_t>()> png) = 0;
  // Writes what is queued for up to wait_ms (at the end of the program, so that the last screen
  // and the stop message reach the pages).
  virtual void Flush(int wait_ms) = 0;
};

}  // namespace pelmo
