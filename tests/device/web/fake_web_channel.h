#pragma once

// The pages as the web front-end sees them, without a server: the test says which pages come
// and what they send, and reads back what each page was sent, in order.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/web/web_channel.h"

namespace pelmo {

class FakeWebChannel : public WebChannel {
 public:
  // One message a page was sent: text, or binary.
  struct Sent {
    bool binary = false;
    std::string text;
    std::vector<uint8_t> bytes;
  };

  void Connect(int page) {
    connected_.push_back(page);
    new_pages_.push_back(page);
  }
  void Disconnect(int page) { std::erase(connected_, page); }
  void Type(int page, std::string text) { messages_.push_back({page, std::move(text)}); }
  std::vector<Sent>& sent(int page) { return sent_[page]; }

  void Poll() override { ++polls; }
  std::vector<int> pages() const override { return connected_; }
  std::vector<int> TakeNewPages() override { return std::exchange(new_pages_, {}); }
  std::vector<Message> TakeMessages() override { return std::exchange(messages_, {}); }
  void SendText(int page, std::string_view text) override {
    if (IsConnected(page)) sent_[page].push_back({false, std::string(text), {}});
  }
  void SendBinary(int page, std::span<const uint8_t> bytes) override {
    if (IsConnected(page)) sent_[page].push_back({true, "", {bytes.begin(), bytes.end()}});
  }
  void SendTextToAll(std::string_view text) override {
    for (const int page : connected_) SendText(page, text);
  }
  void SendBinaryToAll(std::span<const uint8_t> bytes) override {
    for (const int page : connected_) SendBinary(page, bytes);
  }
  void SetPicture(std::function<std::vector<uint8_t>()> png) override { picture = std::move(png); }
  void Flush(int wait_ms) override { flushes.push_back(wait_ms); }

  std::function<std::vector<uint8_t>()> picture;
  std::vector<int> flushes;
  int polls = 0;

 private:
  bool IsConnected(int page) const {
    return std::find(connected_.begin(), connected_.end(), page) != connected_.end();
  }

  std::vector<int> connected_;
  std::vector<int> new_pages_;
  std::vector<Message> messages_;
  std::map<int, std::vector<Sent>> sent_;
};

}  // namespace pelmo
