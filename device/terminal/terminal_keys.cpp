#include "device/terminal/terminal_keys.h"

#include <array>
#include <charconv>

#include "device/cp437.h"

namespace pelmo {
namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr uint8_t kPlain = kShiftNumLock;
constexpr uint8_t kBlock = kShiftNumLock | kShiftCursorBlock;
// A sequence longer than this is no key of any terminal; the rest of it is still swallowed.
constexpr size_t kMaxParams = 16;

// How a sequence starts: ESC [, ESC O, or the Linux console's ESC [ [ for F1 to F5.
enum class Intro { kCsi, kSs3, kLinux };

// `number` is the first parameter of an "ESC [ n ~" sequence; letter finals take any number
// (xterm sends "ESC [ 1 ; 5 A" for Ctrl+Up).
constexpr int kAnyNumber = -1;

struct KeySequence {
  Intro intro;
  int number;
  char final_byte;
  KeyPress press;
};

constexpr KeyPress Extended(uint8_t scan, uint8_t shift) { return KeyPress{0, scan, shift}; }

constexpr std::array kSequences = {
    // The six step keys in the forms of xterm, tmux, rxvt and the Linux console.
    KeySequence{Intro::kCsi, 1, '~', Extended(scan::kHome, kBlock)},
    KeySequence{Intro::kCsi, 2, '~', Extended(scan::kIns, kBlock)},
    KeySequence{Intro::kCsi, 3, '~', Extended(scan::kDel, kBlock)},
    KeySequence{Intro::kCsi, 4, '~', Extended(scan::kEnd, kBlock)},
    KeySequence{Intro::kCsi, 5, '~', Extended(scan::kPgUp, kBlock)},
    KeySequence{Intro::kCsi, 6, '~', Extended(scan::kPgDn, kBlock)},
    KeySequence{Intro::kCsi, 7, '~', Extended(scan::kHome, kBlock)},
    KeySequence{Intro::kCsi, 8, '~', Extended(scan::kEnd, kBlock)},
    KeySequence{Intro::kCsi, kAnyNumber, 'H', Extended(scan::kHome, kBlock)},
    KeySequence{Intro::kCsi, kAnyNumber, 'F', Extended(scan::kEnd, kBlock)},
    KeySequence{Intro::kSs3, kAnyNumber, 'H', Extended(scan::kHome, kBlock)},
    KeySequence{Intro::kSs3, kAnyNumber, 'F', Extended(scan::kEnd, kBlock)},
    // Arrows, in normal and in application cursor mode.
    KeySequence{Intro::kCsi, kAnyNumber, 'A', Extended(scan::kUp, kBlock)},
    KeySequence{Intro::kCsi, kAnyNumber, 'B', Extended(scan::kDown, kBlock)},
    KeySequence{Intro::kCsi, kAnyNumber, 'C', Extended(scan::kRight, kBlock)},
    KeySequence{Intro::kCsi, kAnyNumber, 'D', Extended(scan::kLeft, kBlock)},
    KeySequence{Intro::kSs3, kAnyNumber, 'A', Extended(scan::kUp, kBlock)},
    KeySequence{Intro::kSs3, kAnyNumber, 'B', Extended(scan::kDown, kBlock)},
    KeySequence{Intro::kSs3, kAnyNumber, 'C', Extended(scan::kRight, kBlock)},
    KeySequence{Intro::kSs3, kAnyNumber, 'D', Extended(scan::kLeft, kBlock)},
    // Function keys.
    KeySequence{Intro::kSs3, kAnyNumber, 'P', Extended(scan::kF1, kPlain)},
    KeySequence{Intro::kSs3, kAnyNumber, 'Q', Extended(scan::kF2, kPlain)},
    KeySequence{Intro::kSs3, kAnyNumber, 'R', Extended(scan::kF3, kPlain)},
    KeySequence{Intro::kSs3, kAnyNumber, 'S', Extended(scan::kF4, kPlain)},
    KeySequence{Intro::kCsi, kAnyNumber, 'P', Extended(scan::kF1, kPlain)},
    KeySequence{Intro::kCsi, kAnyNumber, 'Q', Extended(scan::kF2, kPlain)},
    KeySequence{Intro::kCsi, kAnyNumber, 'R', Extended(scan::kF3, kPlain)},
    KeySequence{Intro::kCsi, kAnyNumber, 'S', Extended(scan::kF4, kPlain)},
    KeySequence{Intro::kCsi, 11, '~', Extended(scan::kF1, kPlain)},
    KeySequence{Intro::kCsi, 12, '~', Extended(scan::kF2, kPlain)},
    KeySequence{Intro::kCsi, 13, '~', Extended(scan::kF3, kPlain)},
    KeySequence{Intro::kCsi, 14, '~', Extended(scan::kF4, kPlain)},
    KeySequence{Intro::kCsi, 15, '~', Extended(scan::kF5, kPlain)},
    KeySequence{Intro::kCsi, 17, '~', Extended(scan::kF6, kPlain)},
    KeySequence{Intro::kCsi, 18, '~', Extended(scan::kF7, kPlain)},
    KeySequence{Intro::kCsi, 19, '~', Extended(scan::kF8, kPlain)},
    KeySequence{Intro::kCsi, 20, '~', Extended(scan::kF9, kPlain)},
    KeySequence{Intro::kCsi, 21, '~', Extended(scan::kF10, kPlain)},
    KeySequence{Intro::kCsi, 23, '~', Extended(scan::kF11, kPlain)},
    KeySequence{Intro::kCsi, 24, '~', Extended(scan::kF12, kPlain)},
    KeySequence{Intro::kLinux, kAnyNumber, 'A', Extended(scan::kF1, kPlain)},
    KeySequence{Intro::kLinux, kAnyNumber, 'B', Extended(scan::kF2, kPlain)},
    KeySequence{Intro::kLinux, kAnyNumber, 'C', Extended(scan::kF3, kPlain)},
    KeySequence{Intro::kLinux, kAnyNumber, 'D', Extended(scan::kF4, kPlain)},
    KeySequence{Intro::kLinux, kAnyNumber, 'E', Extended(scan::kF5, kPlain)},
    // Shift+Tab is the PC's extended key 15; the keypad's Enter in application mode is Enter.
    KeySequence{Intro::kCsi, kAnyNumber, 'Z', Extended(15, kPlain | kShiftBoth)},
    KeySequence{Intro::kSs3, kAnyNumber, 'M', KeyPress{13, 0, kPlain}},
};

// Plain bytes whose key is not the byte itself: the terminal's Backspace key sends DEL where the
// PC's gives 8, and Ctrl+Backspace sends 8 where the PC's gives 127.
struct ByteKey {
  uint8_t byte;
  uint8_t ch;
};
constexpr std::array kByteKeys = {
    ByteKey{'\r', 13},
    ByteKey{'\n', 13},
    ByteKey{0x7F, 8},
    ByteKey{0x08, 127},
};

// The xterm modifier parameter is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta (taken as Alt).
uint8_t ModifierShift(int parameter) {
  if (parameter < 2 || parameter > 16) return 0;
  const int bits = parameter - 1;
  uint8_t shift = 0;
  if (bits & 1) shift |= kShiftBoth;
  if (bits & (2 | 8)) shift |= kShiftAlt;
  if (bits & 4) shift |= kShiftCtrl;
  return shift;
}

// The numbers of "n;m", with 0 standing for a missing one; nullopt when the text holds
// anything else (private sequences such as "?1;2c" are no keys).
std::optional<std::vector<int>> ParseParams(std::string_view params) {
  std::vector<int> numbers;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(params.find(';', start), params.size());
    int value = 0;
    if (end > start) {
      const auto [ptr, ec] = std::from_chars(params.data() + start, params.data() + end, value);
      if (ec != std::errc() || ptr != params.data() + end) return std::nullopt;
    }
    numbers.push_back(value);
    if (end == params.size()) break;
    start = end + 1;
  }
  return numbers;
}

bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsParamByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

}  // namespace

std::vector<KeyPress> TerminalKeyDecoder::Feed(uint8_t byte, double now_s) {
  std::vector<KeyPress> out;
  if (state_ != State::kGround && now_s - last_byte_s_ >= kEscapeTimeoutS) TimeOut(out);
  last_byte_s_ = now_s;
  Step(byte, out);
  return out;
}

std::vector<KeyPress> TerminalKeyDecoder::Flush(double now_s) {
  std::vector<KeyPress> out;
  if (state_ != State::kGround && now_s - last_byte_s_ >= kEscapeTimeoutS) TimeOut(out);
  return out;
}

std::vector<KeyPress> TerminalKeyDecoder::Finish() {
  std::vector<KeyPress> out;
  TimeOut(out);
  return out;
}

std::optional<double> TerminalKeyDecoder::Deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return last_byte_s_ + kEscapeTimeoutS;
}

void TerminalKeyDecoder::Step(uint8_t byte, std::vector<KeyPress>& out) {
  switch (state_) {
    case State::kGround:
      Ground(byte, out);
      return;
    case State::kEscape:
      params_.clear();
      if (byte == '[') {
        state_ = State::kCsi;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else {
        // ESC and then a key of its own: someone typed Esc and went on (tmux and scripts send
        // both at once). Alt+key, which xterm sends the same way, has no use in the program.
        out.push_back(KeyPress{kEscByte, 0, kPlain});
        state_ = State::kGround;
        Ground(byte, out);
      }
      return;
    case State::kCsi:
      if (byte == '[' && params_.empty()) {
        state_ = State::kLinuxFunction;
        return;
      }
      [[fallthrough]];
    case State::kSs3:
      if (IsParamByte(byte)) {
        if (params_.size() < kMaxParams) params_ += static_cast<char>(byte);
        return;
      }
      if (IsFinalByte(byte)) {
        EndSequence(static_cast<char>(byte), out);
        return;
      }
      // A control byte cuts the sequence short: what came so far is dropped, the byte counts.
      state_ = State::kGround;
      Ground(byte, out);
      return;
    case State::kLinuxFunction:
      if (IsFinalByte(byte)) {
        EndSequence(static_cast<char>(byte), out);
        return;
      }
      state_ = State::kGround;
      Ground(byte, out);
      return;
    case State::kUtf8:
      if ((byte & 0xC0) != 0x80) {
        state_ = State::kGround;
        Ground(byte, out);
        return;
      }
      utf8_code_point_ = (utf8_code_point_ << 6) | (byte & 0x3F);
      if (--utf8_left_ > 0) return;
      state_ = State::kGround;
      if (const auto ch = UnicodeToCp437(utf8_code_point_)) out.push_back(KeyPress{*ch, 0, kPlain});
      return;
  }
}

void TerminalKeyDecoder::Ground(uint8_t byte, std::vector<KeyPress>& out) {
  if (byte == kEscByte) {
    state_ = State::kEscape;
    return;
  }
  for (const ByteKey& key : kByteKeys) {
    if (key.byte == byte) {
      out.push_back(KeyPress{key.ch, 0, kPlain});
      return;
    }
  }
  if (byte == 0) return;  // NUL would read as an extended key without a scan code
  if (byte < 0x80) {
    out.push_back(KeyPress{byte, 0, kPlain});
    return;
  }
  // The lead byte of a UTF-8 character; a stray continuation or an invalid lead is dropped.
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8_left_ = 1;
    utf8_code_point_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8_left_ = 2;
    utf8_code_point_ = byte & 0x0F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8_left_ = 3;
    utf8_code_point_ = byte & 0x07;
  } else {
    return;
  }
  state_ = State::kUtf8;
}

void TerminalKeyDecoder::TimeOut(std::vector<KeyPress>& out) {
  switch (state_) {
    case State::kEscape:
      out.push_back(KeyPress{kEscByte, 0, kPlain});
      break;
    case State::kCsi:
    case State::kSs3:
      // Esc followed by a lone '[' or 'O' and then silence was typed, not sent by a key.
      if (params_.empty()) {
        out.push_back(KeyPress{kEscByte, 0, kPlain});
        out.push_back(KeyPress{static_cast<uint8_t>(state_ == State::kCsi ? '[' : 'O'), 0, kPlain});
      }
      break;
    case State::kGround:
    case State::kLinuxFunction:
    case State::kUtf8:
      break;
  }
  state_ = State::kGround;
}

void TerminalKeyDecoder::EndSequence(char final_byte, std::vector<KeyPress>& out) {
  const Intro intro = state_ == State::kCsi   ? Intro::kCsi
                      : state_ == State::kSs3 ? Intro::kSs3
                                              : Intro::kLinux;
  state_ = State::kGround;
  const auto params = ParseParams(params_);
  if (!params || params->size() > 2) return;
  int number = 1;
  int modifier = 1;
  if (intro == Intro::kSs3 && params->size() == 1) {
    modifier = (*params)[0];  // older xterms: "ESC O 2 P" for Shift+F1
  } else {
    if ((*params)[0] != 0) number = (*params)[0];
    if (params->size() == 2) modifier = (*params)[1];
  }
  for (const KeySequence& row : kSequences) {
    if (row.intro != intro || row.final_byte != final_byte) continue;
    if (row.number != kAnyNumber && row.number != number) continue;
    KeyPress press = row.press;
    press.shift |= ModifierShift(modifier);
    out.push_back(press);
    return;
  }
}

std::vector<KeyPress> KeysFromTerminalBytes(std::string_view bytes) {
  TerminalKeyDecoder decoder;
  std::vector<KeyPress> keys;
  for (const char byte : bytes) {
    for (const KeyPress& key : decoder.Feed(static_cast<uint8_t>(byte), 0)) keys.push_back(key);
  }
  for (const KeyPress& key : decoder.Finish()) keys.push_back(key);
  return keys;
}

}  // namespace pelmo
