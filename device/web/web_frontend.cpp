#include "device/web/web_frontend.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>

#include "device/png_writer.h"
#include "device/web/web_keys.h"
#include "device/web/web_messages.h"

namespace pelmo {
namespace {

// A page's key message is a short object; anything much longer is not one.
constexpr size_t kLongestKeyMessage = 1024;

std::vector<uint8_t> PictureBytes(std::span<const uint8_t> pixels) {
  return PalettePngBytes(ScreenModel::kWidth, ScreenModel::kHeight, pixels, kEgaPalette);
}

}  // namespace

std::optional<KeyPress> KeyOfPageMessage(std::string_view text) {
  if (text.size() > kLongestKeyMessage) return std::nullopt;
  namespace pt = boost::property_tree;
  try {
    std::istringstream in{std::string(text)};
    pt::ptree message;
    pt::read_json(in, message);
    if (message.get<std::string>("type") != "key") return std::nullopt;
    BrowserKey key;
    key.code = message.get<std::string>("code", "");
    key.key = message.get<std::string>("key", "");
    key.shift = message.get<bool>("shift", false);
    key.ctrl = message.get<bool>("ctrl", false);
    key.alt = message.get<bool>("alt", false);
    key.numlock = message.get<bool>("numlock", true);
    return KeyPressForBrowserKey(key);
  } catch (const pt::ptree_error&) {
    return std::nullopt;  // not JSON, not an object, or a field of the wrong kind
  }
}

WebFrontend::WebFrontend(std::unique_ptr<Frontend> inner, WebChannel& pages)
    : inner_(std::move(inner)),
      pages_(pages),
      shown_(static_cast<size_t>(ScreenModel::kWidth) * ScreenModel::kHeight, 0) {
  pages_.SetPicture([this] { return PictureBytes(shown_); });
}

// The channel outlives the front-end: what it answers from now on is the last picture.
WebFrontend::~WebFrontend() {
  pages_.SetPicture([last = PictureBytes(shown_)] { return last; });
}

void WebFrontend::Present(ScreenModel& screen) {
  inner_->Present(screen);
  Show(screen);
  SendPicture();
}

std::vector<KeyPress> WebFrontend::ReadKeys(int wait_ms) {
  ServePages();
  std::vector<KeyPress> keys = inner_->ReadKeys(page_keys_.empty() ? wait_ms : 0);
  ServePages();
  if (!page_keys_.empty()) {
    keys.push_back(page_keys_.front());
    page_keys_.pop_front();
  }
  return keys;
}

bool WebFrontend::KeepAlive(int wait_ms) {
  // The pages go on being served while a shell runs; what they type meanwhile is dropped, as
  // the keyboard's is.
  ServePages();
  page_keys_.clear();
  return inner_->KeepAlive(wait_ms);
}

void WebFrontend::Finish(const ScreenModel& screen, std::string_view message) {
  inner_->Finish(screen, message);
  Show(screen);
  SendPicture();
  pages_.SendTextToAll(StoppedMessage(message));
  pages_.Flush(kFinishFlushMs);
}

void WebFrontend::Show(const ScreenModel& screen) {
  shown_.assign(screen.pixels().begin(), screen.pixels().end());
  shown_cells_ = CellsOf(screen);
}

void WebFrontend::ServePages() {
  pages_.Poll();
  for (const int page : pages_.TakeNewPages()) waiting_greeting_.push_back(page);
  for (const WebChannel::Message& message : pages_.TakeMessages()) {
    const std::optional<KeyPress> key = KeyOfPageMessage(message.text);
    if (key && page_keys_.size() < kMaxWaitingPageKeys) page_keys_.push_back(*key);
  }
  // A page is greeted with the picture the others have, once there is one.
  if (sent_.empty()) return;
  for (const int page : waiting_greeting_) Greet(page);
  waiting_greeting_.clear();
}

void WebFrontend::SendPicture() {
  ServePages();
  if (sent_.empty()) {
    sent_ = shown_;
    for (const int page : waiting_greeting_) Greet(page);
    waiting_greeting_.clear();
  } else {
    if (!pages_.pages().empty()) {
      for (const std::vector<uint8_t>& change : ChangeMessages(sent_, shown_, shown_cells_)) {
        pages_.SendBinaryToAll(change);
      }
    }
    sent_ = shown_;
  }
  // What was queued goes out now rather than at the next look for keys.
  pages_.Poll();
}

void WebFrontend::Greet(int page) {
  pages_.SendText(page, HelloMessage());
  pages_.SendBinary(page, FontMessage());
  pages_.SendBinary(page, PngAreaMessage(sent_, {0, 0, ScreenModel::kWidth, ScreenModel::kHeight}));
}

}  // namespace pelmo
