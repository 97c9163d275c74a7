// How many exchanges the simulated radio serves: unpaced (as fast as the CPU allows) and paced
// (against the line limit of 11 bit times a byte at 4800 baud). The client is the main loop's poll
// mix: meter, main record and both records on every pass, the channel every third pass and the
// flags every second. Unpaced runs on the real clock as a busy loop; paced runs on the real clock
// too, sleeping until each announced byte time as the program's sim port does.

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "sim/simulated_radio.h"

namespace {

using pelmo::sim::SimOptions;
using pelmo::sim::SimulatedRadio;
using Clock = std::chrono::steady_clock;

struct Request {
  std::array<uint8_t, 5> frame;
  size_t reply_bytes;
};

// Six passes of the main poll: the rhythm repeats after that.
std::vector<Request> PollMix() {
  const Request meter{{0, 0, 0, 0, 0xF7}, 5};
  const Request main{{0, 0, 0, 2, 0x10}, 16};
  const Request both{{0, 0, 0, 3, 0x10}, 32};
  const Request channel{{0, 0, 0, 1, 0x10}, 1};
  const Request flags{{0, 0, 0, 0, 0xFA}, 5};
  std::vector<Request> mix;
  for (int pass = 1; pass <= 6; ++pass) {
    mix.insert(mix.end(), {meter, main, both});
    if (pass % 3 == 0) mix.push_back(channel);
    if (pass % 2 == 0) mix.push_back(flags);
  }
  return mix;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Run {
  long exchanges = 0;
  long line_bytes = 0;  // request and reply bytes, for the line limit
  double seconds = 0;
};

Run Serve(bool paced, double duration_s) {
  SimOptions options;
  options.paced = paced;
  SimulatedRadio radio(options);
  const std::vector<Request> mix = PollMix();
  std::array<uint8_t, 64> reply{};
  Run run;
  const auto start = Clock::now();
  const auto now_s = [&] { return Seconds(Clock::now() - start); };
  for (size_t i = 0; now_s() < duration_s; i = (i + 1) % mix.size()) {
    const Request& request = mix[i];
    radio.Receive(request.frame, now_s());
    size_t got = 0;
    while (got < request.reply_bytes) {
      if (paced) {
        if (const auto next_s = radio.NextByteTime()) {
          std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(*next_s)));
        }
      }
      got += radio.Transmit(std::span(reply).subspan(got, request.reply_bytes - got), now_s());
    }
    ++run.exchanges;
    run.line_bytes += static_cast<long>(request.frame.size() + request.reply_bytes);
  }
  run.seconds = now_s();
  return run;
}

}  // namespace

int main(int, char** argv) {
  const Run fast = Serve(false, 1.0);
  const Run paced = Serve(true, 5.0);
  // The line limit of this mix: exchanges per second if every byte takes exactly its line time.
  const auto limit = [](const Run& r) {
    return static_cast<double>(r.exchanges) /
           (static_cast<double>(r.line_bytes) * pelmo::sim::kByteSeconds);
  };
  const double fast_rate = static_cast<double>(fast.exchanges) / fast.seconds;
  const double paced_rate = static_cast<double>(paced.exchanges) / paced.seconds;
  std::printf(
      "sim_exchange_bench: poll mix through SimulatedRadio, real clock. unpaced %.0f exchanges/s "
      "= %.0f x the line limit of %.2f/s; paced %.2f exchanges/s = %.4f of the line limit "
      "(%ld exchanges in %.1f s). command: %s\n",
      fast_rate, fast_rate / limit(fast), limit(fast), paced_rate, paced_rate / limit(paced),
      paced.exchanges, paced.seconds, argv[0]);
  return 0;
}
