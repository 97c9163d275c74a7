#include "device/key_events.h"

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
  event.pending = false;
}

void KeyEvents::Enable(int slot) { At(slot).enabled = true; }

void KeyEvents::Release() {
  if (hold_count_ > 0) --hold_count_;
}

void KeyEvents::Disable() {
  disabled_ = true;
  for (Event& event : events_) event.pending = false;
}

bool KeyEvents::Take(const KeyPress& key) {
  if (disabled_) return false;
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    Event& event = events_[static_cast<size_t>(slot)];
    if (event.defined && event.enabled && event.scan == key.scan && event.shift == key.shift) {
      // One press waiting per key is enough: auto-repeat must not pile up minutes of steps.
      event.pending = true;
      return true;
    }
  }
  return false;
}

void KeyEvents::Serve() {
  if (serving_ || hold_count_ > 0 || disabled_) return;
  serving_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{serving_};
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    Event& event = events_[static_cast<size_t>(slot)];
    // A handler may close the link and with it the events, or a hold may begin inside it.
    if (!event.pending || disabled_ || hold_count_ > 0) continue;
    event.pending = false;
    if (event.handler) event.handler();
  }
  if (boundary_service_ && !disabled_ && hold_count_ == 0) boundary_service_();
}

}  // namespace pelmo
