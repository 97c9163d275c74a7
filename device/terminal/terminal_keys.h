#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/key_press.h"

namespace pelmo {

// Turns the bytes a terminal sends for its keys (xterm, tmux, the Linux console) into the
// presses of a PC keyboard. Bytes come one at a time together with the time they arrived, so
// the one question that needs a clock, whether an ESC byte is the Esc key or the start of a
// sequence, is answered without sleeping: an ESC that nothing follows within kEscapeTimeoutS is
// the Esc key. The owner calls Flush when no byte has come by Deadline().
//
// Cursor-block keys (Ins, Del, Home, End, PgUp, PgDn, arrows) carry NumLock and the
// cursor-block bit, so that they match the step-key events exactly as the PC's keys did; the
// terminal's ";2" ";3" ";5" modifiers add Shift, Alt and Ctrl. Sequences that stand for no key
// are swallowed whole.
class TerminalKeyDecoder {
 public:
  static constexpr double kEscapeTimeoutS = 0.050;

  // The presses completed by `byte`, which arrived at `now_s` (seconds, any monotonic base).
  std::vector<KeyPress> Feed(uint8_t byte, double now_s);
  // The presses of a pending sequence whose time is up at `now_s` (a lone ESC), else none.
  std::vector<KeyPress> Flush(double now_s);
  // Ends the input: whatever is pending is taken as if its time were up.
  std::vector<KeyPress> Finish();
  // When Flush must be called at the latest, while a sequence is pending.
  std::optional<double> Deadline() const;

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kUtf8 };

  void Step(uint8_t byte, std::vector<KeyPress>& out);
  void Ground(uint8_t byte, std::vector<KeyPress>& out);
  void TimeOut(std::vector<KeyPress>& out);
  void EndSequence(char final_byte, std::vector<KeyPress>& out);

  State state_ = State::kGround;
  std::string params_;  // parameter bytes of the sequence being read
  char32_t utf8_code_point_ = 0;
  int utf8_left_ = 0;
  double last_byte_s_ = 0;
};

// The presses of a whole string of terminal bytes, as if they had arrived together and nothing
// after them (a trailing ESC is the Esc key). Scripts and tests type through this.
std::vector<KeyPress> KeysFromTerminalBytes(std::string_view bytes);

}  // namespace pelmo
