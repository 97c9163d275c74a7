#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/frontend.h"
#include "device/key_press.h"
#include "device/screen_model.h"
#include "device/web/picture_changes.h"
#include "device/web/web_channel.h"

namespace pelmo {

// What a page's text message asks for: a key, or nothing the program reads.
std::optional<KeyPress> KeyOfPageMessage(std::string_view text);

// The --ui front-end with the browser pages beside it: the same screen goes to both, and keys
// come from both. The pages are sent what changed in the picture since the last send (nothing
// for a screen that stays as it is), a new page the font and the whole picture first; the keys of
// the pages are handed to the program one a read, in the order they came, as a person types them.
class WebFrontend : public Frontend {
 public:
  WebFrontend(std::unique_ptr<Frontend> inner, WebChannel& pages);
  ~WebFrontend() override;
  WebFrontend(const WebFrontend&) = delete;
  WebFrontend& operator=(const WebFrontend&) = delete;

  void Present(ScreenModel& screen) override;
  // Never waits on a page: the wait is the inner front-end's, cut short when a page's key waits.
  std::vector<KeyPress> ReadKeys(int wait_ms) override;
  void Suspend() override { inner_->Suspend(); }
  void Resume() override { inner_->Resume(); }
  std::optional<std::string> ShellUnavailable() const override {
    return inner_->ShellUnavailable();
  }
  bool KeepAlive(int wait_ms) override;
  void Bell() override { inner_->Bell(); }
  void SetBeforeStop(const std::function<void()>& hook) override { inner_->SetBeforeStop(hook); }
  // The inner front-end finishes; the pages get the last picture and word that the station
  // stopped, with a short while to take them.
  void Finish(const ScreenModel& screen, std::string_view message) override;

  // How long Finish lets the last messages go out.
  static constexpr int kFinishFlushMs = 500;
  // Page keys the program has not read yet, at most; more are lost, as in the PC's full buffer.
  static constexpr size_t kMaxWaitingPageKeys = 16;

 private:
  // Keeps the screen's picture and text grid of now, for the pages.
  void Show(const ScreenModel& screen);
  // Takes in the pages' new connections and messages.
  void ServePages();
  // Sends the pages what changed since the last send, and the new pages everything.
  void SendPicture();
  void Greet(int page);

  std::unique_ptr<Frontend> inner_;
  WebChannel& pages_;
  // The picture last shown, and the one the pages have.
  std::vector<uint8_t> shown_;
  std::vector<uint8_t> sent_;
  CellGrid shown_cells_{};
  std::vector<int> waiting_greeting_;
  std::deque<KeyPress> page_keys_;
};

}  // namespace pelmo
