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

#include "device/host_file.h"
#include "device/visible_text.h"
#include "sim/radio_model.h"
#include "sim/simulated_radio.h"
#include "sim/state_file.h"
#include "sim/tool/line_endpoint.h"

namespace pelmo::sim::tool {
namespace {

// Printed alone for --help and below the error message for a bad command line. An option has to be
// kept in step here, in kValued if it takes a value, and in its branch of ParseArgs.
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
    "a fault that starts at a moment, to land inside a given function of the client:\n"
    "  --fault KIND          silent (no replies), late (replies start --late-ms late, default\n"
    "                        1000), short (replies lack their last byte), garbage (replies are\n"
    "                        noise) or hang-up (the line is closed, as when the cable is pulled)\n"
    "  --fault-after-s S     the fault starts S seconds after the simulator started\n"
    "  --fault-on-opcode OP[:B4]\n"
    "                        the fault starts at the first frame with opcode OP (and fourth\n"
    "                        byte B4), that frame's reply included, e.g. 0x10:0x04\n"
    "  --fault-replies N     the fault hits only the first N replies, then all is well again\n"
    "                        (without a trigger the fault starts at once; SIGUSR1 starts it\n"
    "                        at any moment; the frame log notes when it starts)\n"
    "  --flags45 B4,B5       answer 0xFA with B4 and B5 as bytes 4 and 5 (default 0x10,0x00)\n"
    "  --help                show this text\n";

// A state file's error is a line number and what is wrong, quoting a word of the file.
constexpr size_t kStateErrorMaxChars = 120;
// A state file is a few dozen short lines; one far longer is no state file.
constexpr size_t kStateFileMaxBytes = size_t{64} << 10;

// How late --fault late makes a reply when --late-ms does not say: twice the time the client
// waits beyond a reply's line time.
constexpr double kDefaultLateSeconds = 1.0;

// What the command line comes to: sim configures the simulated radio, the rest is for Serve.
// Without tcp_port a pseudo-terminal is opened, and an empty state_path means that nothing is
// loaded or saved.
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
  // The prefix is tested by hand because base 0 would make strtol read "08" as octal.
  const bool hex = copy.starts_with("0x") || copy.starts_with("0X");
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(copy.c_str(), &end, hex ? 16 : 10);
  // strtol stops at the first character it can't use, so anything left over rejects the text:
  // "12ms" stops at "m", and a bare "0x" at "x". errno, cleared above, tells an overflow from a
  // real limit value.
  if (copy.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// The words --fault accepts. kNone has no row, so it can't be asked for by name; ParseArgs uses it
// to tell that --fault was not given.
constexpr struct {
  std::string_view name;
  FaultKind kind;
} kFaultKinds[] = {
    {"silent", FaultKind::kSilent},   {"late", FaultKind::kLate},      {"short", FaultKind::kShort},
    {"garbage", FaultKind::kGarbage}, {"hang-up", FaultKind::kHangUp},
};

std::optional<FaultKind> FaultKindNamed(std::string_view name) {
  for (const auto& row : kFaultKinds) {
    if (row.name == name) return row.kind;
  }
  return std::nullopt;
}

// Seconds with an optional fraction ("2", "0.5"), at most a day.
std::optional<double> ParseSeconds(std::string_view text) {
  constexpr double kMaxSeconds = 86400;
  const std::string copy(text);
  // Only digits and points pass, which keeps out signs, exponents, "inf" and "nan" that strtod
  // would accept.
  if (copy.empty() || copy.find_first_not_of("0123456789.") != std::string::npos) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // A second point or a lone "." leaves text behind at end: "1.2.3" stops after "1.2" and is
  // refused.
  if (*end != '\0' || !(value >= 0 && value <= kMaxSeconds)) return std::nullopt;
  return value;
}

// "OP" or "OP:B4", each a byte.
bool ParseOpcodeTrigger(std::string_view text, FaultTrigger& trigger) {
  const size_t colon = text.find(':');
  // Without a colon the position is npos and substr takes the whole text. "0x10:0x04" gives opcode
  // 16 and byte4 4; "0x10:" fails, because the part after the colon is empty.
  const auto opcode = ParseNumber(text.substr(0, colon), 0, 255);
  if (!opcode) return false;
  std::optional<long> byte4;
  if (colon != std::string_view::npos) {
    byte4 = ParseNumber(text.substr(colon + 1), 0, 255);
    if (!byte4) return false;
  }
  // Written only after both parts have parsed, so a refused text leaves trigger as it was.
  trigger.opcode = static_cast<uint8_t>(*opcode);
  if (byte4) trigger.byte4 = static_cast<uint8_t>(*byte4);
  return true;
}

// Returns the options, or the message to show and exit with.
struct ParsedArgs {
  // Set only when the command line is good; otherwise main prints message and exits with
  // exit_code.
  std::optional<ToolOptions> options;
  std::string message;
  // 0 for --help, 2 for a bad command line. main also chooses between stdout and stderr by it.
  int exit_code = 0;
};

// Reads the options from left to right and stops at the first error or --help, whichever comes
// first. Checks that involve several options wait until the loop is done, so the order on the
// command line doesn't matter to them.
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
    constexpr std::string_view kValued[] = {
        "--link",          "--tcp",       "--seed",       "--turnaround-ms", "--late-ms",
        "--state",         "--frame-log", "--drop-reply", "--silent-after",  "--short-reply",
        "--garbage-reply", "--flags45",   "--fault",      "--fault-after-s", "--fault-on-opcode",
        "--fault-replies"};
    // Looked up before the value is fetched, so that an unknown option at the end is reported as
    // unknown and not as lacking a value.
    if (std::find(std::begin(kValued), std::end(kValued), arg) == std::end(kValued)) {
      return bad("unknown option " + VisibleText(arg));
    }
    if (i + 1 >= args.size()) return bad(std::string(arg) + " needs a value");
    // The next argument is the value whatever it looks like: "--link --tcp" sets the link path to
    // "--tcp". Stepping i here keeps the loop from reading it as an option.
    const std::string_view value = args[++i];
    // Returns nullopt for a malformed number as well as one out of range; each branch below turns
    // that into its own message.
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
      // Up to 600000 ms, ten minutes, kept in seconds: 250 becomes 0.25.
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
      // Starts at 0 because requests are counted from 0, so --drop-reply 0 means the first one
      // that has a reply.
      const auto n = number(0, 1000000000);
      if (!n) return bad(std::string(arg) + " needs a count");
      Faults& f = options.sim.faults;
      int& target = arg == "--drop-reply"     ? f.drop_reply_after
                    : arg == "--silent-after" ? f.silent_after
                    : arg == "--short-reply"  ? f.short_reply_after
                                              : f.garbage_reply_after;
      target = static_cast<int>(*n);
    } else if (arg == "--flags45") {
      // Without a comma both bytes stay empty and the option is refused. A second comma fails too:
      // in "1,2,3" the rest "2,3" is not a number.
      const size_t comma = value.find(',');
      const auto b4 = comma == std::string_view::npos ? std::nullopt
                                                      : ParseNumber(value.substr(0, comma), 0, 255);
      const auto b5 = comma == std::string_view::npos
                          ? std::nullopt
                          : ParseNumber(value.substr(comma + 1), 0, 255);
      if (!b4 || !b5) return bad("--flags45 needs two bytes, e.g. 0x10,0x01");
      options.sim.faults.flags_byte4 = static_cast<uint8_t>(*b4);
      options.sim.faults.flags_byte5 = static_cast<uint8_t>(*b5);
    } else if (arg == "--fault") {
      const auto kind = FaultKindNamed(value);
      if (!kind) return bad("--fault needs silent, late, short, garbage or hang-up");
      options.sim.faults.kind = *kind;
    } else if (arg == "--fault-after-s") {
      const auto seconds = ParseSeconds(value);
      if (!seconds) return bad("--fault-after-s needs seconds");
      options.sim.faults.trigger.after_s = *seconds;
    } else if (arg == "--fault-on-opcode") {
      if (!ParseOpcodeTrigger(value, options.sim.faults.trigger)) {
        return bad("--fault-on-opcode needs a byte, or two as OP:B4, e.g. 0x10:0x04");
      }
    } else if (arg == "--fault-replies") {
      // Starts at 1, unlike the request numbers above, since this is how many replies are hit, not
      // which one.
      const auto n = number(1, 1000000000);
      if (!n) return bad("--fault-replies needs a count from 1");
      options.sim.faults.replies = static_cast<int>(*n);
    } else {
      // Reached only when a name stands in kValued but has no branch above.
      return bad("unknown option " + VisibleText(arg));
    }
  }
  Faults& faults = options.sim.faults;
  // A negative replies counts as not given. These three options only shape the fault that --fault
  // names, so they are refused without it.
  const bool timed = faults.trigger.after_s || faults.trigger.opcode || faults.replies >= 0;
  if (timed && faults.kind == FaultKind::kNone) {
    return bad("--fault-after-s, --fault-on-opcode and --fault-replies need --fault");
  }
  // A fault without a trigger is there from the start.
  if (faults.kind != FaultKind::kNone && !faults.trigger.after_s && !faults.trigger.opcode) {
    faults.trigger.after_s = 0;
  }
  // Tested after the loop so that --late-ms may stand before or after --fault.
  if (faults.kind == FaultKind::kLate && faults.late_reply_s == 0) {
    faults.late_reply_s = kDefaultLateSeconds;
  }
  if (options.tcp_port && !options.link_path.empty())
    return bad("--link serves a pseudo-terminal, not --tcp");
  return {options, "", 0};
}

// The handlers only set these flags; the loop in Serve acts on them. volatile sig_atomic_t is the
// type that a handler may write while the main flow reads it.
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t fault_requested = 0;
void OnStopSignal(int) { stop_requested = 1; }
void OnFaultSignal(int) { fault_requested = 1; }

// True means go on, which includes a missing file: the model then keeps its start state. On
// failure the reason has been printed and the model is untouched.
bool LoadState(const std::string& path, RadioModel& model) {
  const HostFileRead read = ReadRegularFile(path, kStateFileMaxBytes);
  if (read.outcome == HostFileRead::Outcome::kMissing) return true;  // written at exit
  if (read.outcome != HostFileRead::Outcome::kRead) {
    std::cerr << "ft1000d-sim: " << VisibleText(path) << ": "
              << (read.outcome == HostFileRead::Outcome::kFailed ? "" : "is ") << read.detail
              << ", not a state file\n";
    return false;
  }
  const StateParse parsed = ParseState(read.text);
  if (!parsed.state) {
    // The error quotes the file's own words.
    std::cerr << "ft1000d-sim: " << VisibleText(path) << ": "
              << VisibleText(parsed.error, kStateErrorMaxChars) << "\n";
    return false;
  }
  // Replaces the whole state in one go, after the parse has succeeded.
  model.state() = *parsed.state;
  return true;
}

bool SaveState(const std::string& path, const RadioModel& model) {
  // Written beside the file under a name of its own and renamed over it, so a failed write leaves
  // the old state intact.
  if (const std::optional<std::string> why = WriteWholeFile(path, StateText(model.state()))) {
    std::cerr << "ft1000d-sim: cannot write " << VisibleText(path) << ": " << *why << "\n";
    return false;
  }
  return true;
}

// Closes the line, so that the client sees its port hang up, then waits for a stop signal.
void HangUp(std::unique_ptr<LineEndpoint>& line, const sigset_t& wait_mask) {
  // Describe needs the endpoint, so the message has to come before the reset. Afterwards
  // sigsuspend swaps in wait_mask while it sleeps; SIGUSR1 wakes it too, but the loop goes back to
  // sleep until a stop flag is set.
  std::cerr << "ft1000d-sim: hanging up " << line->Describe() << "\n";
  line.reset();
  while (!stop_requested) sigsuspend(&wait_mask);
}

// Runs the simulator until a stop signal and returns the exit code. The log path and the state
// file are checked before the line is opened, so a bad one ends the program before any address is
// printed.
int Serve(const ToolOptions& options) {
  // Opening for append shows early whether the log can be written, without cutting an existing
  // log.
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
  sigaddset(&stop_signals, SIGUSR1);
  sigset_t wait_mask;
  // wait_mask receives the mask from before the block, under which these signals can arrive. A
  // signal that comes while the loop is busy stays pending until ppoll or sigsuspend installs that
  // mask.
  sigprocmask(SIG_BLOCK, &stop_signals, &wait_mask);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  struct sigaction fault_action {};
  fault_action.sa_handler = OnFaultSignal;
  sigaction(SIGUSR1, &fault_action, nullptr);
  // A write to a closed pipe then fails with an error instead of ending the process before the
  // state is saved.
  signal(SIGPIPE, SIG_IGN);

  // The first line of the output is the address alone, for scripts; the rest goes to stderr.
  std::cout << line->Address() << std::endl;
  std::cerr << "ft1000d-sim: serving " << line->Describe() << (options.sim.paced ? "" : ", unpaced")
            << "\n";

  // All times given to the radio are seconds since this point. The steady clock keeps pacing and
  // fault times right when the system time is changed.
  const auto start = std::chrono::steady_clock::now();
  const auto now_s = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Bytes the radio has sent but the line has not yet taken. They stay in order: new ones go to
  // the end, and written ones are removed from the front.
  std::vector<uint8_t> unsent;
  std::array<uint8_t, 4096> buffer{};
  const bool hangs_up = options.sim.faults.kind == FaultKind::kHangUp;
  // Each pass handles signals and a due hang-up, sends what is due, works out how long it may
  // sleep, then waits and reads.
  while (!stop_requested) {
    if (fault_requested) {
      // Cleared before acting; SIGUSR1 is blocked here, so a new one can't slip in between.
      fault_requested = 0;
      radio.ArmFault(now_s());
    }
    // Checked before Transmit, so that when a received frame sets off the hang-up the line closes
    // before that frame's reply is sent.
    if (hangs_up && radio.FaultStarted(now_s())) {
      HangUp(line, wait_mask);
      break;
    }
    // With pacing, bytes fall due at the line rate: 8N2 takes 11 bits a byte, and 11 / 4800 s is
    // 2.29 ms.
    const size_t due = radio.Transmit(buffer, now_s());
    unsent.insert(unsent.end(), buffer.begin(), buffer.begin() + due);
    if (!unsent.empty()) {
      const size_t put = line->Write(unsent);
      unsent.erase(unsent.begin(), unsent.begin() + static_cast<std::ptrdiff_t>(put));
    }

    timespec wait{};
    timespec* wait_for = nullptr;  // nothing to send: sleep until the client writes
    double wait_s = -1;
    if (!unsent.empty()) {
      wait_s = 0.002;  // the client is not reading; try again shortly
    } else if (const auto next_s = radio.NextByteTime()) {
      wait_s = std::max(0.0, *next_s - now_s());
    }
    // A fault due at a set time must end the sleep even if the client is silent, so the shorter
    // wait wins. A negative wait_s means that nothing else has set one yet.
    if (const auto fault_s = radio.FaultDueTime()) {
      const double until_fault_s = std::max(0.0, *fault_s - now_s());
      wait_s = wait_s < 0 ? until_fault_s : std::min(wait_s, until_fault_s);
    }
    if (wait_s >= 0) {
      // Splits the seconds for timespec: 1.5 becomes 1 s and 500000000 ns.
      wait.tv_sec = static_cast<time_t>(wait_s);
      wait.tv_nsec = static_cast<long>((wait_s - std::floor(wait_s)) * 1e9);
      wait_for = &wait;
    }
    pollfd poll_fd{line->WaitFd(), POLLIN, 0};
    // Swaps in wait_mask and sleeps in one step, so a stop signal that arrived after the loop's
    // check ends the wait at once instead of being slept through.
    const int ready = ppoll(&poll_fd, 1, wait_for, &wait_mask);
    // A timeout gives 0 and a signal gives -1; either way the top of the loop finds out what to
    // do.
    if (ready <= 0) continue;
    // buffer can be reused here because the outgoing bytes were copied to unsent.
    const size_t got = line->Read(buffer);
    // Bytes meant for a client that left must not reach the next one. TcpEndpoint reports a change
    // only from a Read that returned 0, so no received bytes belong to the pass that resets.
    if (line->TakeClientChange()) {
      radio.ResetFrame();
      unsent.clear();
    }
    if (got > 0) radio.Receive(std::span(buffer).first(got), now_s());
  }

  // Closes the line and removes a link before saving. After a hang-up line is already empty and
  // this does nothing.
  line.reset();
  if (!options.state_path.empty() && !SaveState(options.state_path, radio.model())) return 1;
  return 0;
}

}  // namespace
}  // namespace pelmo::sim::tool

int main(int argc, char** argv) {
  using namespace pelmo::sim::tool;
  // Views of argv, which lasts as long as the program; the program name is left out.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const ParsedArgs parsed = ParseArgs(args);
  if (!parsed.options) {
    (parsed.exit_code == 0 ? std::cout : std::cerr) << parsed.message;
    return parsed.exit_code;
  }
  return Serve(*parsed.options);
}
