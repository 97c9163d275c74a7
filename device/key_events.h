#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "device/key_press.h"

namespace pelmo {

// The six step-key events of the PC keyboard, slots 15 to 20. An enabled event takes every press
// with exactly its scan code and shift state (0xA0: cursor block, NumLock on, nothing else);
// such a press waits until its handler runs, as the PC's keyboard buffer kept it: each press
// runs its handler once, in the order pressed, and at most 16 presses wait (further ones are
// lost, as in a full buffer). The handlers run only where the program allows it (at an exchange
// boundary of the radio link, in a pause), never one inside another.
class KeyEvents {
 public:
  static constexpr int kFirstSlot = 15;
  static constexpr int kLastSlot = 20;
  static constexpr size_t kMaxWaitingPresses = 16;

  // Throws std::out_of_range for a slot outside 15 to 20. Defining a slot again forgets a
  // press waiting for it.
  void Define(int slot, uint8_t shift_flags, uint8_t scan, std::function<void()> handler);
  void Enable(int slot);
  // Whether an enabled event would take this press.
  bool Matches(const KeyPress& key) const { return MatchingSlot(key) != 0; }
  // Takes the press when an enabled event matches it (it then never reaches the key buffer);
  // false when it is an ordinary press.
  bool Take(const KeyPress& key);
  // Runs the handlers of the waiting presses, in the order pressed, unless held, already running
  // one (never nested) or disabled. Where they cannot run, the line-free service runs instead.
  void Serve();
  // Runs the line-free service alone (unless disabled): where the radio line is busy, as while a
  // reply is awaited.
  void ServeLineFree();
  // While held (a reply still owed, a memory programming sequence), matched presses wait. Holds
  // nest.
  void Hold() { ++hold_count_; }
  void Release();
  // Waiting presses are dropped and no event is taken or served again (the link is closing).
  void Disable();
  // Work that arrives from outside the keyboard and may put frames on the radio line (another
  // program sharing the radio): run after the step keys each time they are served, under the
  // same rules, so its frames never split an exchange either. Empty: none.
  void SetBoundaryService(std::function<void()> service) { boundary_service_ = std::move(service); }
  // Work from outside that never puts a byte on the radio line nor touches an exchange (answers
  // a sharing program can have from what was already read): run where the boundary service
  // cannot, inside a step handler, while held, and wherever the link waits. Empty: none.
  void SetLineFreeService(std::function<void()> service) {
    line_free_service_ = std::move(service);
  }

 private:
  struct Event {
    uint8_t shift = 0;
    uint8_t scan = 0;
    std::function<void()> handler;
    bool defined = false;
    bool enabled = false;
  };
  Event& At(int slot);
  // The slot of the enabled event matching the press; 0 for none.
  int MatchingSlot(const KeyPress& key) const;
  void ForgetPresses(int slot);

  std::array<Event, kLastSlot + 1> events_{};
  // The slots of the presses waiting, oldest first.
  std::deque<int> waiting_;
  std::function<void()> boundary_service_;
  std::function<void()> line_free_service_;
  int hold_count_ = 0;
  bool serving_ = false;
  bool disabled_ = false;
};

}  // namespace pelmo
