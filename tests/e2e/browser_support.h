#pragma once

// A real browser for the tests: Debian's chromium, headless, driven through its DevTools
// protocol over a WebSocket, and the plain HTTP and WebSocket requests a browser would make.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/command_line.h"
#include "tests/support/page_picture.h"
#include "tests/support/test_console.h"

namespace pelmo::e2e {

// The chromium program on PATH, or nullopt where the package is not installed.
std::optional<std::filesystem::path> ChromiumProgram();

// A key as the page's keydown handler sees it: KeyboardEvent.code and .key.
struct BrowserKey {
  std::string code;
  std::string key;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The browser's keys for one character typed on a US keyboard ("M" is Shift with KeyM, "1"
// Digit1, "!" Shift with Digit1).
BrowserKey CharacterKey(char c);

// A canvas's pixels as the page holds them: RGBA, row by row from the top.
struct CanvasPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  uint32_t ColourAt(int x, int y) const;  // 0xRRGGBB
};

class DevToolsConnection;

// One headless chromium with a profile of its own, ended (by its process id) at the end. Pages are
// named by the DevTools session attached to them.
class Browser {
 public:
  Browser();
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Empty when the browser runs and its DevTools answer; else why not.
  const std::string& error() const { return error_; }

  // A new page showing `url`, once its document has loaded; the page's session, or "" (with why
  // in error()) when it did not. What the page's content security policy turns down, from its
  // first byte on, is listed in window.policyViolations ("DIRECTIVE BLOCKED-URI").
  std::string Open(const std::string& url, double timeout_s = 15);
  void Close(const std::string& page);
  // The value of a JavaScript expression in the page (a promise is waited for); a JSON null when
  // it threw (the exception text then in error()).
  nlohmann::json Evaluate(const std::string& page, const std::string& expression);
  // Polls the expression until it is true; false when it was not within timeout_s.
  bool WaitFor(const std::string& page, const std::string& expression, double timeout_s);
  // One key pressed and released in the page (keydown, then keyup; a character key types it).
  void Key(const std::string& page, const BrowserKey& key);
  void Type(const std::string& page, const std::string& text);
  // The pixels of the canvas the selector finds; nullopt when there is none.
  std::optional<CanvasPixels> Canvas(const std::string& page,
                                     const std::string& selector = "canvas");

 private:
  nlohmann::json Call(const std::string& method, const nlohmann::json& params,
                      const std::string& session = "");

  TempDir profile_;
  std::optional<ChildProcess> process_;
  std::unique_ptr<DevToolsConnection> devtools_;
  std::string error_;
};

// Chromium as a test needs it: skips the test (with the package to install) where it is missing,
// fails it when it does not start.
#define PELMO_REQUIRE_BROWSER(browser_ptr)                                                \
  do {                                                                                    \
    if (!::pelmo::e2e::ChromiumProgram()) {                                               \
      GTEST_SKIP() << "chromium is not installed (Debian package chromium, installed by " \
                      "scripts/setup.sh): the browser tests cannot run";                  \
    }                                                                                     \
    (browser_ptr) = std::make_unique<::pelmo::e2e::Browser>();                            \
    ASSERT_EQ((browser_ptr)->error(), "") << "chromium did not start";                    \
  } while (false)

// One HTTP exchange with a server on 127.0.0.1, as a browser would make it.
struct HttpAnswer {
  int status = 0;  // 0: no answer within the time-out
  std::string content_type;
  std::string body;
};
HttpAnswer HttpGet(int port, const std::string& target, double timeout_s = 10);

// A WebSocket opened to 127.0.0.1:port with this Origin. Its status: 101 when the server took it,
// else the status of the server's refusal (0 when none came).
struct WebSocketTry {
  int status = 0;
  std::string body;
};
WebSocketTry TryWebSocket(int port, const std::string& target, const std::string& origin,
                          double timeout_s = 10);

// The token of the address pelmo tells to open ("http://HOST:PORT/?t=TOKEN") in `text`.
std::optional<std::string> TokenIn(const std::string& text, int port);

// A page's WebSocket without a browser: it reads what pelmo sends in a thread of its own, builds
// the picture from it as the page does, notes the word that the station stopped, and sends keys.
class PageWatcher {
 public:
  // Connects to 127.0.0.1:port with the token and the page's own Origin.
  PageWatcher(int port, const std::string& token);
  ~PageWatcher();
  PageWatcher(const PageWatcher&) = delete;
  PageWatcher& operator=(const PageWatcher&) = delete;

  // Waits until the page has its greeting (the font and the whole picture).
  bool WaitForPicture(double timeout_s);
  // Sends a key as the page does (no modifiers, NumLock on), after those sent before.
  void Key(const std::string& code, const std::string& key);
  // Waits for the "stopped" message; its text.
  std::optional<std::string> WaitForStopped(double timeout_s);
  // The text the page's picture shows now (PagePicture::Text), and the first message it could
  // not draw, if any.
  std::string Text();
  std::string error();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread reader_;
};

// The bytes that base64 text stands for (what the page's btoa made).
std::vector<uint8_t> Base64Decode(const std::string& text);

}  // namespace pelmo::e2e
