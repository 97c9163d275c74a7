#include "device/key_events.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace pelmo {

KeyEvents::Event& KeyEvents::At(int slot) {
  if (slot < kFirstSlot || slot > kLastSlot) {
    throw std::out_of_range("key event slot " + std::to_string(slot) + " is not 15 to 20");
  }
  return events_[static_cast<size_t>(slot)];
}

void KeyEvents::Define(int slot, uint8_t shift_flags, uint8_t scan, std::function<void()> handler) {
  Event& event = At(slot);
  event.shift = shift_flags;
  event.scan = scan;
  event.handler = std::move(handler);
  event.defined = true;
  ForgetPresses(slot);
}

void KeyEvents::Enable(int slot) { At(slot).enabled = true; }

void KeyEvents::Release() {
  if (hold_count_ > 0) --hold_count_;
}

void KeyEvents::Disable() {
  disabled_ = true;
  waiting_.clear();
}

void KeyEvents::ForgetPresses(int slot) {
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), slot), waiting_.end());
}

int KeyEvents::MatchingSlot(const KeyPress& key) const {
  if (disabled_) return 0;
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    const Event& event = events_[static_cast<size_t>(slot)];
    if (event.defined && event.enabled && event.scan == key.scan && event.shift == key.shift) {
      return slot;
    }
  }
  return 0;
}

bool KeyEvents::Take(const KeyPress& key) {
  const int slot = MatchingSlot(key);
  if (slot == 0) return false;
  // Each press is a step the user asked for; the PC's buffer held 16 of them, and a key held
  // down on auto-repeat fills it and no more.
  if (waiting_.size() < kMaxWaitingPresses) waiting_.push_back(slot);
  return true;
}

void KeyEvents::Serve() {
  if (disabled_) return;
  if (serving_ || hold_count_ > 0) {
    ServeLineFree();
    return;
  }
  serving_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{serving_};
  // A handler may close the link and with it the events, or a hold may begin inside it.
  while (!waiting_.empty() && !disabled_ && hold_count_ == 0) {
    Event& event = events_[static_cast<size_t>(waiting_.front())];
    waiting_.pop_front();
    if (event.handler) event.handler();
  }
  if (disabled_) return;
  if (hold_count_ > 0) {
    ServeLineFree();
  } else if (boundary_service_) {
    boundary_service_();
  }
}

void KeyEvents::ServeLineFree() {
  if (line_free_service_ && !disabled_) line_free_service_();
}

}  // namespace pelmo
