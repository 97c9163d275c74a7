/*
 * Runs the simulated radio on a clock of seconds counted from the port's construction. Writes hand
 * it their bytes with the current time, and a read asks it for bytes, then sleeps until the next
 * one is due or the wait ends.
 */
#include "link/sim_port.h"

#include <algorithm>
#include <thread>

namespace pelmo {
namespace {

sim::SimOptions RadioOptions(const SimPortOptions& options) {
  sim::SimOptions radio;
  radio.seed = options.seed;
  radio.paced = options.paced;
  return radio;
}

}  // namespace

SimPort::SimPort(const SimPortOptions& options)
    : radio_(RadioOptions(options)), start_(std::chrono::steady_clock::now()) {}

double SimPort::NowSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SimPort::Write(std::span<const uint8_t> bytes) { radio_.Receive(bytes, NowSeconds()); }

size_t SimPort::Read(std::span<uint8_t> buffer, int wait_ms) {
  if (buffer.empty()) return 0;
  // A negative wait counts as zero, so the radio is still asked once.
  const double deadline_s = NowSeconds() + std::max(wait_ms, 0) / 1000.0;
  for (;;) {
    const double now_s = NowSeconds();
    const size_t got = radio_.Transmit(buffer, now_s);
    if (got > 0 || now_s >= deadline_s) return got;
    // Nothing is written while this read waits, so a radio with no byte on its way stays quiet.
    const auto next_s = radio_.NextByteTime();
    // With 0.25 s left and a byte due in 0.1 s, the sleep ends at 0.1 s.
    const double wake_s = next_s ? std::min(deadline_s, *next_s) : deadline_s;
    std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::duration<double>(wake_s)));
  }
}

}  // namespace pelmo
