// ft1000d-sim: the simulated FT-1000D on a pseudo-terminal or a loopback TCP port, for pelmo and
// for any other CAT client.

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "device/visible_text.h"
#include "sim/radio_model.h"
#include "sim/simulated_radio.h"
#include "sim/state_file.h"
#include "sim/tool/line_endpoint.h"

namespace pelmo::sim::tool {
namespace {

constexpr std::string_view kUsage =
    "usage: ft1000d-sim [options]\n"
    "Serves a simulated Yaesu FT-1000D CAT port (4800 baud, 8N2, 5-byte frames) on a\n"
    "pseudo-terminal, whose slave path is printed alone on the first line of the output, or on\n"
    "a TCP port on 127.0.0.1. Stops on SIGINT or SIGTERM, saving the state.\n"
    "\n"
    "  --link PATH           make PATH a symlink to the pseudo-terminal's slave\n"
    "  --tcp PORT            serve 127.0.0.1:PORT instead of a pseudo-terminal\n"
    "  --seed N              seed of the simulated band activity (default 1)\n"
    "  --no-pacing           answer at once instead of at the line rate (2.29 ms a byte)\n"
    "  --turnaround-ms MS    pause between a request's last byte and its reply (default 0)\n"
    "  --state FILE          load the radio's state from FILE at start (when it exists) and\n"
    "                        save it there at exit; the file explains its own format\n"
    "  --frame-log FILE      append every frame received (and its reply) to FILE\n"
    "faults, counting the requests that have a reply from 0:\n"
    "  --drop-reply N        request N gets no reply\n"
    "  --silent-after N      no replies at all from request N on\n"
    "  --short-reply N       the reply to request N lacks its last byte\n"
    "  --garbage-reply N     the reply to request N is noise\n"
    "  --late-ms MS          every reply starts MS milliseconds late\n"
    "  --flags45 B4,B5       answer 0xFA with B4 and B5 as bytes 4 and 5 (default 0x10,0x00)\n"
    "  --help                show this text\n";

// A state file's error is a line number and what is wrong, quoting a word of the file.
constexpr size_t kStateErrorMaxChars = 120;

struct ToolOptions {
  SimOptions sim;
  std::string link_path;
  std::optional<int> tcp_port;
  std::string state_path;
};

// Decimal, or hexadecimal after "0x"; a leading zero does not make a number octal, so that
// "--turnaround-ms 08" is 8 ms.
std::optional<long> ParseNumber(std::string_view text, long low, long high) {
  const std::string copy(text);
  const bool hex = copy.starts_with("0x") || copy.starts_with("0X");
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(copy.c_str(), &end, hex ? 16 : 10);
  if (copy.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Returns the options, or the message to show and exit with.
struct ParsedArgs {
  std::optional<ToolOptions> options;
  std::string message;
  int exit_code = 0;
};

ParsedArgs ParseArgs(const std::vector<std::string_view>& args) {
  ToolOptions options;
  const auto bad = [](std::string_view what) {
    return ParsedArgs{std::nullopt,
                      "ft1000d-sim: " + std::string(what) + "\n" + std::string(kUsage), 2};
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") return {std::nullopt, std::string(kUsage), 0};
    if (arg == "--no-pacing") {
      options.sim.paced = false;
      continue;
    }
    constexpr std::string_view kValued[] = {"--link",          "--tcp",           "--seed",
                                            "--turnaround-ms", "--late-ms",       "--state",
                                            "--frame-log",     "--drop-reply",    "--silent-after",
                                            "--short-reply",   "--garbage-reply", "--flags45"};
    if (std::find(std::begin(kValued), std::end(kValued), arg) == std::end(kValued)) {
      return bad("unknown option " + VisibleText(arg));
    }
    if (i + 1 >= args.size()) return bad(std::string(arg) + " needs a value");
    const std::string_view value = args[++i];
    const auto number = [&](long low, long high) { return ParseNumber(value, low, high); };
    if (arg == "--link") {
      options.link_path = value;
    } else if (arg == "--tcp") {
      const auto port = number(1, 65535);
      if (!port) return bad("--tcp needs a port 1 to 65535");
      options.tcp_port = static_cast<int>(*port);
    } else if (arg == "--seed") {
      const auto seed = number(0, 0xFFFFFFFFl);
      if (!seed) return bad("--seed needs a number");
      options.sim.seed = static_cast<uint32_t>(*seed);
    } else if (arg == "--turnaround-ms" || arg == "--late-ms") {
      const auto ms = number(0, 600000);
      if (!ms) return bad(std::string(arg) + " needs milliseconds");
      (arg == "--late-ms" ? options.sim.faults.late_reply_s : options.sim.turnaround_s) =
          static_cast<double>(*ms) / 1000.0;
    } else if (arg == "--state") {
      options.state_path = value;
    } else if (arg == "--frame-log") {
      options.sim.frame_log_path = value;
    } else if (arg == "--drop-reply" || arg == "--silent-after" || arg == "--short-reply" ||
               arg == "--garbage-reply") {
      const auto n = number(0, 1000000000);
      if (!n) return bad(std::string(arg) + " needs a count");
      Faults& f = options.sim.faults;
      int& target = arg == "--drop-reply"     ? f.drop_reply_after
                    : arg == "--silent-after" ? f.silent_after
                    : arg == "--short-reply"  ? f.short_reply_after
                                              : f.garbage_reply_after;
      target = static_cast<int>(*n);
    } else if (arg == "--flags45") {
      const size_t comma = value.find(',');
      const auto b4 = comma == std::string_view::npos ? std::nullopt
                                                      : ParseNumber(value.substr(0, comma), 0, 255);
      const auto b5 = comma == std::string_view::npos
                          ? std::nullopt
                          : ParseNumber(value.substr(comma + 1), 0, 255);
      if (!b4 || !b5) return bad("--flags45 needs two bytes, e.g. 0x10,0x01");
      options.sim.faults.flags_byte4 = static_cast<uint8_t>(*b4);
      options.sim.faults.flags_byte5 = static_cast<uint8_t>(*b5);
    } else {
      return bad("unknown option " + VisibleText(arg));
    }
  }
  if (options.tcp_port && !options.link_path.empty())
    return bad("--link serves a pseudo-terminal, not --tcp");
  return {options, "", 0};
}

volatile sig_atomic_t stop_requested = 0;
void OnStopSignal(int) { stop_requested = 1; }

bool LoadState(const std::string& path, RadioModel& model) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return true;  // no file yet: start fresh, it is written at exit
  std::stringstream text;
  text << file.rdbuf();
  const StateParse parsed = ParseState(text.str());
  if (!parsed.state) {
    // The error quotes the file's own words.
    std::cerr << "ft1000d-sim: " << VisibleText(path) << ": "
              << VisibleText(parsed.error, kStateErrorMaxChars) << "\n";
    return false;
  }
  model.state() = *parsed.state;
  return true;
}

bool SaveState(const std::string& path, const RadioModel& model) {
  // Written beside the file and renamed over it, so a failed write leaves the old state intact.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << StateText(model.state());
    if (!file.flush()) {
      std::cerr << "ft1000d-sim: cannot write " << VisibleText(temporary) << "\n";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << "ft1000d-sim: cannot replace " << VisibleText(path) << "\n";
    return false;
  }
  return true;
}

int Serve(const ToolOptions& options) {
  if (!options.sim.frame_log_path.empty() &&
      !std::ofstream(options.sim.frame_log_path, std::ios::app)) {
    std::cerr << "ft1000d-sim: cannot write the frame log "
              << VisibleText(options.sim.frame_log_path) << "\n";
    return 1;
  }
  SimulatedRadio radio(options.sim);
  if (!options.state_path.empty() && !LoadState(options.state_path, radio.model())) return 1;

  std::unique_ptr<LineEndpoint> line;
  try {
    line =
        options.tcp_port ? OpenTcpEndpoint(*options.tcp_port) : OpenPtyEndpoint(options.link_path);
  } catch (const std::exception& e) {
    std::cerr << "ft1000d-sim: " << e.what() << "\n";
    return 1;
  }

  // The stop signals are let through only while waiting, so none is lost between checks.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGHUP);
  sigset_t wait_mask;
  sigprocmask(SIG_BLOCK, &stop_signals, &wait_mask);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // The first line of the output is the address alone, for scripts; the rest goes to stderr.
  std::cout << line->Address() << std::endl;
  std::cerr << "ft1000d-sim: serving " << line->Describe() << (options.sim.paced ? "" : ", unpaced")
            << "\n";

  const auto start = std::chrono::steady_clock::now();
  const auto now_s = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<uint8_t> unsent;
  std::array<uint8_t, 4096> buffer{};
  while (!stop_requested) {
    const size_t due = radio.Transmit(buffer, now_s());
    unsent.insert(unsent.end(), buffer.begin(), buffer.begin() + due);
    if (!unsent.empty()) {
      const size_t put = line->Write(unsent);
      unsent.erase(unsent.begin(), unsent.begin() + put);
    }

    timespec wait{};
    timespec* wait_for = nullptr;  // nothing to send: sleep until the client writes
    double wait_s = -1;
    if (!unsent.empty()) {
      wait_s = 0.002;  // the client is not reading; try again shortly
    } else if (const auto next_s = radio.NextByteTime()) {
      wait_s = std::max(0.0, *next_s - now_s());
    }
    if (wait_s >= 0) {
      wait.tv_sec = static_cast<time_t>(wait_s);
      wait.tv_nsec = static_cast<long>((wait_s - std::floor(wait_s)) * 1e9);
      wait_for = &wait;
    }
    pollfd poll_fd{line->WaitFd(), POLLIN, 0};
    const int ready = ppoll(&poll_fd, 1, wait_for, &wait_mask);
    if (ready <= 0) continue;
    const size_t got = line->Read(buffer);
    if (line->TakeClientChange()) {
      radio.ResetFrame();
      unsent.clear();
    }
    if (got > 0) radio.Receive(std::span(buffer).first(got), now_s());
  }

  line.reset();
  if (!options.state_path.empty() && !SaveState(options.state_path, radio.model())) return 1;
  return 0;
}

}  // namespace
}  // namespace pelmo::sim::tool

int main(int argc, char** argv) {
  using namespace pelmo::sim::tool;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const ParsedArgs parsed = ParseArgs(args);
  if (!parsed.options) {
    (parsed.exit_code == 0 ? std::cout : std::cerr) << parsed.message;
    return parsed.exit_code;
  }
  return Serve(*parsed.options);
}
