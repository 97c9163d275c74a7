#include "device/web/web_frontend.h"

#include <algorithm>
#include <array>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>

#include "device/png_writer.h"
#include "device/web/web_keys.h"
#include "device/web/web_messages.h"

namespace pelmo {
namespace {

constexpr int kRows = ScreenModel::kRows;
constexpr int kCols = ScreenModel::kCols;
constexpr int kCellWidth = ScreenModel::kCellWidth;
constexpr int kCellHeight = ScreenModel::kCellHeight;
constexpr int kWidth = ScreenModel::kWidth;

// Unchanged columns between two changes that make two rectangles of one: a PNG's own bytes
// cost less than this many unchanged cells sent again.
constexpr int kSplitGapCells = 8;
// A page's key message is a short object; anything much longer is not one.
constexpr size_t kLongestKeyMessage = 1024;

constexpr uint8_t kPictureKind = 1;

bool CellChanged(std::span<const uint8_t> before, std::span<const uint8_t> after, int row,
                 int col) {
  const size_t first =
      static_cast<size_t>(row * kCellHeight) * kWidth + static_cast<size_t>(col * kCellWidth);
  for (int y = 0; y < kCellHeight; ++y) {
    const size_t at = first + static_cast<size_t>(y) * kWidth;
    if (!std::equal(before.begin() + static_cast<long>(at),
                    before.begin() + static_cast<long>(at + kCellWidth),
                    after.begin() + static_cast<long>(at))) {
      return true;
    }
  }
  return false;
}

// Which cells changed, row by row from the top.
struct ChangedCells {
  std::array<bool, static_cast<size_t>(kRows) * kCols> cells{};
  bool& at(int row, int col) { return cells[static_cast<size_t>(row * kCols + col)]; }
  bool at(int row, int col) const { return cells[static_cast<size_t>(row * kCols + col)]; }
};

// The column ranges of one run of rows that hold changes, split at wide unchanged gaps.
void AddAreasOfRows(const ChangedCells& changed, int first_row, int last_row,
                    std::vector<PictureArea>& areas) {
  std::array<bool, kCols> any{};
  for (int row = first_row; row <= last_row; ++row) {
    for (int col = 0; col < kCols; ++col) any[static_cast<size_t>(col)] |= changed.at(row, col);
  }
  auto add = [&](int first_col, int last_col) {
    areas.push_back({first_col * kCellWidth, first_row * kCellHeight,
                     (last_col - first_col + 1) * kCellWidth,
                     (last_row - first_row + 1) * kCellHeight});
  };
  int start = -1;
  int last = -1;
  for (int col = 0; col < kCols; ++col) {
    if (!any[static_cast<size_t>(col)]) continue;
    if (start >= 0 && col - last - 1 >= kSplitGapCells) {
      add(start, last);
      start = -1;
    }
    if (start < 0) start = col;
    last = col;
  }
  if (start >= 0) add(start, last);
}

void PutUint16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// A rectangle of few colours (most are two: text on its ground) is sent with a palette of just
// those, which takes fewer bits a pixel and fewer bytes of palette: its pixels become indices
// into it, the colours staying those of the F12 picture.
std::vector<uint32_t> OwnPalette(std::vector<uint8_t>& pixels) {
  std::array<bool, 16> used{};
  for (uint8_t& p : pixels) {
    p &= 15;
    used[p] = true;
  }
  std::array<uint8_t, 16> slot{};
  std::vector<uint32_t> palette;
  for (size_t colour = 0; colour < used.size(); ++colour) {
    if (!used[colour]) continue;
    slot[colour] = static_cast<uint8_t>(palette.size());
    palette.push_back(kEgaPalette[colour]);
  }
  for (uint8_t& p : pixels) p = slot[p];
  return palette;
}

PictureArea WholePicture() { return {0, 0, ScreenModel::kWidth, ScreenModel::kHeight}; }

std::vector<uint8_t> PictureBytes(std::span<const uint8_t> pixels) {
  return PalettePngBytes(ScreenModel::kWidth, ScreenModel::kHeight, pixels, kEgaPalette);
}

}  // namespace

std::vector<PictureArea> ChangedAreas(std::span<const uint8_t> before,
                                      std::span<const uint8_t> after) {
  const size_t size = static_cast<size_t>(ScreenModel::kWidth) * ScreenModel::kHeight;
  if (before.size() < size || after.size() < size) return {WholePicture()};
  ChangedCells changed;
  std::array<bool, kRows> row_changed{};
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      changed.at(row, col) = CellChanged(before, after, row, col);
      row_changed[static_cast<size_t>(row)] |= changed.at(row, col);
    }
  }
  std::vector<PictureArea> areas;
  for (int row = 0; row < kRows;) {
    if (!row_changed[static_cast<size_t>(row)]) {
      ++row;
      continue;
    }
    int last = row;
    while (last + 1 < kRows && row_changed[static_cast<size_t>(last + 1)]) ++last;
    AddAreasOfRows(changed, row, last, areas);
    row = last + 1;
  }
  return areas;
}

std::vector<uint8_t> AreaMessage(std::span<const uint8_t> picture, const PictureArea& area) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
  for (int y = area.y; y < area.y + area.height; ++y) {
    const auto row = picture.begin() + static_cast<long>(y) * kWidth + area.x;
    pixels.insert(pixels.end(), row, row + area.width);
  }
  const std::vector<uint32_t> palette = OwnPalette(pixels);
  const std::vector<uint8_t> png = PalettePngBytes(area.width, area.height, pixels, palette);
  std::vector<uint8_t> message;
  message.reserve(9 + png.size());
  message.push_back(kPictureKind);
  PutUint16(message, area.x);
  PutUint16(message, area.y);
  PutUint16(message, area.width);
  PutUint16(message, area.height);
  message.insert(message.end(), png.begin(), png.end());
  return message;
}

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
  shown_.assign(screen.pixels().begin(), screen.pixels().end());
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
  shown_.assign(screen.pixels().begin(), screen.pixels().end());
  SendPicture();
  pages_.SendTextToAll(StoppedMessage(message));
  pages_.Flush(kFinishFlushMs);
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
      for (const PictureArea& area : ChangedAreas(sent_, shown_)) {
        pages_.SendBinaryToAll(AreaMessage(shown_, area));
      }
    }
    sent_ = shown_;
  }
  // What was queued goes out now rather than at the next look for keys.
  pages_.Poll();
}

void WebFrontend::Greet(int page) {
  pages_.SendText(page, HelloMessage());
  pages_.SendBinary(page, AreaMessage(sent_, WholePicture()));
}

}  // namespace pelmo
