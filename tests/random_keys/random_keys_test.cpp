// Random keys against the whole program and the simulated radio, in process on a fake clock:
// step keys, Esc storms, F-keys, the function letters, digits, text, Enter and Backspace, weighted
// so that the menus, the scan, the memory functions, the call book and the set-up are reached.
// Checked all the while: no crash (the sanitizers), no hang (the program looks at the keyboard
// again soon after each key), every frame on the line well formed, the screen layout within the
// 80x25 grid, and no file touched outside the station directory.
//
// Each seed is a test of its own; a failure names its seed and the last keys typed. More keys:
//   PELMO_RANDOM_KEYS=2000000 ctest -R RandomKeys
// One seed again:  PELMO_RANDOM_KEYS_SEED=12345 build/test/tests/random_keys/random_keys_tests

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/device_error.h"
#include "link/command_set.h"
#include "link/radio_link.h"
#include "link/serial_port.h"
#include "link/station.h"
#include "program/startup.h"
#include "sim/simulated_radio.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

constexpr long kDefaultKeysPerSeed = 35'000;
constexpr const char* kKeysVariable = "PELMO_RANDOM_KEYS";
constexpr const char* kSeedVariable = "PELMO_RANDOM_KEYS_SEED";

// The watchdog. Between two looks at the keyboard the program may spend this much of the radio's
// time (a memory save reads 99 channels in about five seconds) or this many exchanges.
constexpr double kMaxBlindSeconds = 30;
constexpr int kMaxBlindExchanges = 400;
// A loop that neither reads keys nor talks to the radio moves no fake clock: the wall clock
// catches it.
constexpr auto kMaxBlindWallTime = std::chrono::seconds(60);
constexpr size_t kKeysRemembered = 40;

// The opcodes of the radio's command table; a frame with any other opcode is malformed.
const std::set<uint8_t> kTableOpcodes = {
    opcode::kSplit,           opcode::kRecallMemory,  opcode::kWriteMemory,
    opcode::kDialLock,        opcode::kSwapVfos,      opcode::kStepUp,
    opcode::kStepDown,        opcode::kClarifier,     opcode::kSetMainFrequency,
    opcode::kSetMode,         opcode::kTransmit,      opcode::kStatusUpdate,
    opcode::kMemoryFunctions, opcode::kTunerStart,    opcode::kDualReceive,
    opcode::kRepeaterOffset,  opcode::kCopyAToB,      opcode::kSubClarifier,
    opcode::kSetSubFrequency, opcode::kSetBandwidth,  opcode::kMemorySkip,
    opcode::kFineStep,        opcode::kMainLoopStart, opcode::kReadMeter,
    opcode::kLevel,           opcode::kReadFlags,
};

constexpr int kMemoryChannels = 99;

bool IsBcd(uint8_t byte) { return (byte >> 4) <= 9 && (byte & 0x0F) <= 9; }
// Channels 1 to 99; the channel entry also takes 00 as it stands and sends it.
bool IsChannel(uint8_t byte) { return byte <= kMemoryChannels; }
// A code of the main VFO, or of the sub VFO with 128 added.
bool IsVfoCode(uint8_t byte, std::initializer_list<uint8_t> codes) {
  return std::find(codes.begin(), codes.end(), byte & 0x7F) != codes.end();
}
bool IsClarifierCode(uint8_t byte) {
  return byte == kClarifierRxOff || byte == kClarifierRxOn || byte == kClarifierTxOff ||
         byte == kClarifierTxOn || byte == kClarifierOffset;
}

// What is wrong with the parameter bytes of a frame of the table, or nothing.
std::optional<std::string> ParameterFault(const Frame& f) {
  switch (f[4]) {
    case opcode::kSetMainFrequency:
    case opcode::kSetSubFrequency:
      if (!std::all_of(f.begin(), f.begin() + 4, IsBcd)) return "a frequency not in BCD";
      break;
    case opcode::kClarifier:
      if (!IsClarifierCode(f[3])) return "no clarifier code";
      if (f[3] == kClarifierOffset &&
          (!IsBcd(f[0]) || !IsBcd(f[1]) || (f[2] != 0 && f[2] != 0xFF))) {
        return "a clarifier offset not in BCD with its sign";
      }
      break;
    case opcode::kSubClarifier:
      if (!IsClarifierCode(f[3])) return "no clarifier code";
      break;
    case opcode::kSetMode:
      if (!IsVfoCode(f[3], {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11})) return "no mode code";
      break;
    case opcode::kSetBandwidth:
      if (!IsVfoCode(f[3], {0, 1, 2, 3})) return "no bandwidth code";
      break;
    case opcode::kRepeaterOffset:
      if (!IsVfoCode(f[3], {0, 1, 2})) return "no repeater shift code";
      break;
    case opcode::kRecallMemory:
    case opcode::kWriteMemory:
    case opcode::kMemorySkip:
      if (!IsChannel(f[3])) return "no memory channel";
      break;
    case opcode::kStatusUpdate:
      if (ReplyLength(f) == 0) return "a status request of no known kind";
      if (f[3] == kStatusChannelRecord && !IsChannel(f[0])) return "no memory channel";
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Thrown through the program to end a run: all keys typed, or a check failed (the failure is
// recorded first). Not a DeviceError, so no error handler of the program takes it.
struct StopRun {};

long KeysPerSeed() {
  const char* text = std::getenv(kKeysVariable);
  return text ? std::atol(text) : kDefaultKeysPerSeed;
}

// What was found wrong, with the keys that led there; the first finding ends the run.
class Findings {
 public:
  void Add(const std::string& what) {
    std::lock_guard lock(mutex_);
    if (!first_) first_ = what;
  }
  bool any() const {
    std::lock_guard lock(mutex_);
    return first_.has_value();
  }
  std::optional<std::string> first() const {
    std::lock_guard lock(mutex_);
    return first_;
  }
  void NoteKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    last_keys_.push_back(key);
    if (last_keys_.size() > kKeysRemembered) last_keys_.pop_front();
  }
  std::string LastKeys() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const std::string& key : last_keys_) text += key + " ";
    return text;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> first_;
  std::deque<std::string> last_keys_;
};

// The weighted key mix. Its Q is always followed by N, so that the quit question is asked and
// the program goes on; a Q among the text may meet a Y, and the run starts the program again.
class KeyMix {
 public:
  explicit KeyMix(uint32_t seed) : rng_(seed) {}

  // The next presses (usually one; an Esc storm or Q N is several).
  std::vector<KeyPress> Next() {
    switch (Pick()) {
      case Kind::kStep:
        return {StepKey(Choose(kStepScans))};
      case Kind::kArrow:
        return {StepKey(Choose(kArrowScans))};
      case Kind::kFunction:
        return {ExtendedKey(Choose(kFunctionScans), kShiftNumLock)};
      case Kind::kScreenshot:  // F12 never reaches the program: it writes a picture
        return {ExtendedKey(scan::kF12, kShiftNumLock)};
      case Kind::kLetter:
        return {CharKey(Choose(kFunctionLetters))};
      case Kind::kDigit:
        return {CharKey(Choose(kDigits))};
      case Kind::kText:
        return {CharKey(static_cast<char>(Uniform(' ', '~')))};
      case Kind::kOddByte:  // Alt and the keypad type any code; Ctrl the control characters
        return {CharKey(static_cast<char>(Uniform(0, 1) ? Uniform(128, 255) : Uniform(1, 31)))};
      case Kind::kEnter:
        return {CharKey('\r')};
      case Kind::kBackspace:
        return {CharKey('\b')};
      case Kind::kEsc:
        return std::vector<KeyPress>(Uniform(1, 12), CharKey('\x1b'));
      case Kind::kQuitNo:
        return {CharKey('Q'), CharKey('N')};
      case Kind::kYes:
        return {CharKey('Y')};
    }
    return {};
  }

 private:
  enum class Kind {
    kStep,
    kArrow,
    kFunction,
    kScreenshot,
    kLetter,
    kDigit,
    kText,
    kOddByte,
    kEnter,
    kBackspace,
    kEsc,
    kQuitNo,
    kYes
  };
  struct Weighted {
    Kind kind;
    int weight;
  };
  // Per thousand keys.
  static constexpr Weighted kWeights[] = {
      {Kind::kStep, 180},     {Kind::kArrow, 30},  {Kind::kFunction, 59}, {Kind::kScreenshot, 1},
      {Kind::kLetter, 230},   {Kind::kDigit, 140}, {Kind::kText, 80},     {Kind::kEnter, 120},
      {Kind::kBackspace, 40}, {Kind::kEsc, 70},    {Kind::kQuitNo, 10},   {Kind::kYes, 30},
      {Kind::kOddByte, 10},
  };
  static constexpr uint8_t kStepScans[] = {scan::kIns, scan::kDel,  scan::kHome,
                                           scan::kEnd, scan::kPgUp, scan::kPgDn};
  static constexpr uint8_t kArrowScans[] = {scan::kUp, scan::kDown, scan::kLeft, scan::kRight};
  static constexpr uint8_t kFunctionScans[] = {scan::kF1, scan::kF2,  scan::kF3, scan::kF4,
                                               scan::kF5, scan::kF6,  scan::kF7, scan::kF8,
                                               scan::kF9, scan::kF10, scan::kF11};
  static constexpr std::string_view kFunctionLetters = "MSFOBVCX*!=T<>+-LmsfobvcxtDPRAEGN";
  static constexpr std::string_view kDigits = "0123456789.";

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  template <typename Range>
  auto Choose(const Range& range) -> std::decay_t<decltype(range[0])> {
    return range[static_cast<size_t>(Uniform(0, static_cast<int>(std::size(range)) - 1))];
  }
  Kind Pick() {
    int total = 0;
    for (const Weighted& w : kWeights) total += w.weight;
    int pick = Uniform(1, total);
    for (const Weighted& w : kWeights) {
      if ((pick -= w.weight) <= 0) return w.kind;
    }
    return Kind::kEnter;
  }

  std::mt19937 rng_;
};

std::string KeyName(const KeyPress& key) {
  if (key.extended()) return "ext" + std::to_string(key.scan);
  if (key.ch == '\r') return "Enter";
  if (key.ch == '\b') return "BS";
  if (key.ch == 0x1b) return "Esc";
  if (key.ch == ' ') return "Space";
  return std::string(1, static_cast<char>(key.ch));
}

// When the program last looked for a key (Console::key_looks), in the radio's time and in
// exchanges; the count is also kept for the wall-clock watchdog of another thread.
class Watchdog {
 public:
  Watchdog(FakeClock& clock, Findings& findings) : clock_(clock), findings_(findings) {}

  void Watch(const Console& console) { console_ = &console; }
  // On every exchange.
  void Exchange() {
    ++exchanges_since_look_;
    Check();
  }
  // On every read of the front-end's keys: waits move the clock there too.
  void Check() {
    if (console_ == nullptr) return;
    if (console_->key_looks() != looks_seen_) {
      looks_seen_ = console_->key_looks();
      looks_.store(looks_seen_, std::memory_order_relaxed);
      last_look_s_ = clock_.MonotonicSeconds();
      exchanges_since_look_ = 0;
      return;
    }
    const double blind_s = clock_.MonotonicSeconds() - last_look_s_;
    if (blind_s > kMaxBlindSeconds || exchanges_since_look_ > kMaxBlindExchanges) {
      findings_.Add("hang: no look for a key for " + std::to_string(blind_s) + " s and " +
                    std::to_string(exchanges_since_look_) + " exchanges");
      throw StopRun{};
    }
  }
  uint64_t looks() const { return looks_.load(std::memory_order_relaxed); }

 private:
  FakeClock& clock_;
  Findings& findings_;
  const Console* console_ = nullptr;
  uint64_t looks_seen_ = 0;
  double last_look_s_ = 0;
  int exchanges_since_look_ = 0;
  std::atomic<uint64_t> looks_{0};
};

// The simulated radio as the port's far end, on the fake clock: its bytes arrive at the line
// rate, and a read that waits moves the clock to the next byte or to the end of its wait. It
// checks the frames the program writes and that every reply is read whole before the next
// frame. It outlives the ports handed to the link, so a restarted program finds the same radio.
class CheckedSimLine {
 public:
  CheckedSimLine(FakeClock& clock, Watchdog& watchdog, Findings& findings, uint32_t seed)
      : clock_(clock), watchdog_(watchdog), findings_(findings), radio_(Options(seed)) {}

  void Write(std::span<const uint8_t> bytes) {
    if (bytes.size() % 5 != 0) {
      findings_.Add("a write of " + std::to_string(bytes.size()) + " bytes, not whole frames");
    }
    for (size_t i = 0; i + 5 <= bytes.size(); i += 5) {
      Frame frame;
      std::copy_n(bytes.begin() + static_cast<long>(i), 5, frame.begin());
      CheckFrame(frame);
    }
    const double now = clock_.MonotonicSeconds();
    radio_.Receive(bytes, now);
    line_free_at_s_ = std::max(now, line_free_at_s_) + bytes.size() * sim::kByteSeconds;
  }

  size_t Read(std::span<uint8_t> buffer, int wait_ms) {
    if (buffer.empty()) return 0;
    const double now = clock_.MonotonicSeconds();
    const double deadline = now + wait_ms / 1000.0;
    size_t got = radio_.Transmit(buffer, now);
    if (got == 0) {
      const auto next = radio_.NextByteTime();
      clock_.Advance((next && *next <= deadline ? std::max(*next, now) : deadline) - now);
      got = radio_.Transmit(buffer, clock_.MonotonicSeconds());
    }
    unread_ -= static_cast<long>(got);
    if (unread_ < 0) findings_.Add("the radio sent more bytes than the request's reply length");
    return got;
  }

  // A port opened anew is a new client on the line: nothing of an earlier exchange reaches it.
  void Open() {
    radio_.ResetFrame();
    unread_ = 0;
  }
  // Closing a serial port waits until its bytes have left, as the kernel's close does: a burst
  // of frames sent just before the program ended still reaches the radio before the next start.
  void Close() {
    const double now = clock_.MonotonicSeconds();
    if (line_free_at_s_ > now) clock_.Advance(line_free_at_s_ - now);
  }
  uint64_t frames() const { return frames_; }

 private:
  static sim::SimOptions Options(uint32_t seed) {
    sim::SimOptions options;
    options.seed = seed;
    options.paced = true;
    return options;
  }

  void CheckFrame(const Frame& frame) {
    ++frames_;
    const uint8_t op = frame[4];
    const std::string text = FrameText(frame);
    if (!kTableOpcodes.contains(op)) findings_.Add("frame " + text + ": opcode not in the table");
    if (const auto fault = ParameterFault(frame)) findings_.Add("frame " + text + ": " + *fault);
    // The way out of the program unkeys the radio without reading a reply still owed.
    const bool unkey = frame == Transmit(false);
    if (unread_ > 0 && !unkey) {
      findings_.Add("frame " + text + " written with " + std::to_string(unread_) +
                    " reply bytes unread");
    }
    unread_ = ReplyLength(frame);
    if (unread_ > 0) watchdog_.Exchange();
  }

  FakeClock& clock_;
  Watchdog& watchdog_;
  Findings& findings_;
  sim::SimulatedRadio radio_;
  long unread_ = 0;            // reply bytes of the last request not yet read
  double line_free_at_s_ = 0;  // when the last byte written has reached the radio
  uint64_t frames_ = 0;
};

class CheckedSimPort : public SerialPort {
 public:
  explicit CheckedSimPort(CheckedSimLine& line) : line_(line) { line_.Open(); }
  ~CheckedSimPort() override { line_.Close(); }
  CheckedSimPort(const CheckedSimPort&) = delete;
  CheckedSimPort& operator=(const CheckedSimPort&) = delete;
  void Write(std::span<const uint8_t> bytes) override { line_.Write(bytes); }
  size_t Read(std::span<uint8_t> buffer, int wait_ms) override {
    return line_.Read(buffer, wait_ms);
  }
  std::string Describe() const override { return "sim"; }

 private:
  CheckedSimLine& line_;
};

// Types the key mix at a person's pace on the fake clock (a key every 0.02 to 0.4 s, now and then
// a burst), checks the screen on each Present, and ends the run once all keys are typed.
class RandomKeyFrontend : public Frontend {
 public:
  RandomKeyFrontend(FakeClock& clock, Watchdog& watchdog, Findings& findings, uint32_t seed,
                    long keys)
      : clock_(clock),
        watchdog_(watchdog),
        findings_(findings),
        mix_(seed),
        rng_(seed + 1),
        keys_left_(keys) {}

  void Present(ScreenModel& screen) override { CheckScreen(screen); }

  std::vector<KeyPress> ReadKeys(int wait_ms) override {
    watchdog_.Check();
    if (findings_.any() || (keys_left_ <= 0 && pending_.empty())) throw StopRun{};
    const double now = clock_.MonotonicSeconds();
    if (now < next_key_s_ && wait_ms > 0) {
      clock_.Advance(std::min(wait_ms / 1000.0, next_key_s_ - now));
    }
    if (clock_.MonotonicSeconds() < next_key_s_) return {};
    if (pending_.empty()) {
      for (const KeyPress& key : mix_.Next()) pending_.push_back(key);
      --keys_left_;
    }
    const KeyPress key = pending_.front();
    pending_.pop_front();
    findings_.NoteKey(KeyName(key));
    // The rest of an Esc storm (or the N after Q) follows at once.
    next_key_s_ = clock_.MonotonicSeconds() + (pending_.empty() ? NextGap() : 0);
    return {key};
  }

  void Suspend() override {}
  void Resume() override {}
  std::optional<std::string> ShellUnavailable() const override {
    return "no shell in the random-key test";
  }
  void Finish(const ScreenModel&, std::string_view) override {}

  long keys_left() const { return keys_left_; }

 private:
  double NextGap() {
    if (std::uniform_int_distribution<int>(0, 9)(rng_) == 0) return 0;  // a burst
    return std::uniform_real_distribution<double>(0.02, 0.4)(rng_);
  }

  void CheckScreen(const ScreenModel& screen) {
    const int row = screen.cursor_row();
    const int col = screen.cursor_col();
    if (row < 1 || row > ScreenModel::kRows || col < 1 || col > ScreenModel::kCols + 1) {
      findings_.Add("cursor at row " + std::to_string(row) + " column " + std::to_string(col));
    }
    const ScreenModel::LayoutOverruns& o = screen.layout_overruns();
    if (o.locates_outside != seen_.locates_outside || o.wraps != seen_.wraps ||
        o.scrolls != seen_.scrolls) {
      findings_.Add("text beyond the screen: " + std::to_string(o.locates_outside) +
                    " places outside the grid, " + std::to_string(o.wraps) +
                    " texts past column 80, " + std::to_string(o.scrolls) + " scrolls; screen:\n" +
                    screen.Dump());
      seen_ = o;
    }
  }

  FakeClock& clock_;
  Watchdog& watchdog_;
  Findings& findings_;
  KeyMix mix_;
  std::mt19937 rng_;
  long keys_left_;
  std::deque<KeyPress> pending_;
  double next_key_s_ = 0;
  ScreenModel::LayoutOverruns seen_;
};

// A scratch tree around the station directory: the working directory, HOME and the cache are
// directories of their own beside it, and a sentinel file lies next to it. Afterwards the tree
// must hold exactly these, unchanged.
class Sandbox {
 public:
  Sandbox() : old_cwd_(fs::current_path()) {
    fs::create_directories(station());
    for (const char* dir : {"cwd", "home", "cache"}) fs::create_directories(root() / dir);
    std::ofstream(root() / kSentinel) << kSentinelText;
    fs::current_path(root() / "cwd");
    setenv("HOME", (root() / "home").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root() / "cache").c_str(), 1);
  }
  ~Sandbox() { fs::current_path(old_cwd_); }

  fs::path root() const { return dir_.path(); }
  fs::path station() const { return root() / "station"; }

  // What was touched outside the station directory, or left in it that is not a plain file.
  std::vector<std::string> Strays() const {
    std::vector<std::string> strays;
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
      const fs::path relative = fs::relative(entry.path(), root());
      const std::string top = relative.begin()->string();
      if (relative == "station" || relative == "cwd" || relative == "home" || relative == "cache" ||
          relative == kSentinel) {
        continue;
      }
      if (top == "station" && entry.is_regular_file() && !entry.is_symlink() &&
          relative.parent_path() == "station") {
        continue;
      }
      strays.push_back(relative.string());
    }
    std::ifstream sentinel(root() / kSentinel);
    std::string text((std::istreambuf_iterator<char>(sentinel)), std::istreambuf_iterator<char>());
    if (text != kSentinelText) strays.push_back(std::string(kSentinel) + " changed");
    return strays;
  }

 private:
  static constexpr const char* kSentinel = "outside.txt";
  static constexpr const char* kSentinelText = "not the station's\n";
  TempDir dir_;
  fs::path old_cwd_;
};

// A second thread that ends the test process when the program stops looking at the keyboard in
// wall time, as a loop that neither polls nor waits would.
class WallWatchdog {
 public:
  WallWatchdog(const Watchdog& watchdog, const Findings& findings, uint32_t seed)
      : thread_([this, &watchdog, &findings, seed] {
          std::unique_lock lock(mutex_);
          uint64_t looks = watchdog.looks();
          while (!done_.wait_for(lock, kMaxBlindWallTime, [this] { return stop_; })) {
            if (watchdog.looks() == looks) {
              std::fprintf(stderr,
                           "random keys seed %u: hang (no look at the keyboard)\n"
                           "last keys: %s\n",
                           seed, findings.LastKeys().c_str());
              std::abort();
            }
            looks = watchdog.looks();
          }
        }) {}
  ~WallWatchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    done_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool stop_ = false;
  std::thread thread_;
};

// The configuration varies with the seed (meter reset, voice prompts, call-sign database), and a
// small prefix file gives the call book something to find.
void WriteStationFiles(const fs::path& station, uint32_t seed) {
  std::mt19937 rng(seed);
  const auto yes_no = [&rng] { return std::uniform_int_distribution<int>(0, 1)(rng) ? "Y" : "N"; };
  const int meter_reset = std::uniform_int_distribution<int>(1, 8)(rng);
  std::ofstream(station / "VOLK.CFG", std::ios::binary)
      << "\"1\",\"" << meter_reset << "\",\"" << yes_no() << "\",\"" << yes_no() << "\"\r\n";
  std::ofstream(station / "calpre.pdb", std::ios::binary)
      << "\"W\",\"United States\"\r\n\"G\",\"England\"\r\n\"DL\",\"Germany\"\r\n"
         "\"JA\",\"Japan\"\r\n\"EOF\"\r\n";
}

struct RunResult {
  std::optional<std::string> finding;
  std::string last_keys;
  std::string screen;  // the screen's text when the run ended
  int program_ends = 0;
  uint64_t frames = 0;
  std::vector<std::string> strays;
};

// Runs the program again and again (an Esc in the set-up or Q Y ends it; a link error is a
// finding, the radio being sound) until all keys are typed or something is found.
RunResult RunRandomKeys(uint32_t seed, long keys) {
  Sandbox sandbox;
  FakeClock clock({1995, 12, 31, 23, 58, 0, 0});
  Findings findings;
  Watchdog watchdog(clock, findings);
  RandomKeyFrontend frontend(clock, watchdog, findings, seed, keys);
  RecordingSpeaker speaker(clock);
  CapturePrinter printer;
  Console console(ConsoleParts{frontend, clock, speaker, printer, sandbox.station()});
  watchdog.Watch(console);
  // The voice player and the call-sign finder would run programs: here they only answer.
  console.RegisterBuiltinCommand("vplay", [](std::span<const std::string>) { return 0; });
  console.RegisterBuiltinCommand("findcall", [](std::span<const std::string>) { return 1; });
  WriteStationFiles(sandbox.station(), seed);
  CheckedSimLine line(clock, watchdog, findings, seed);
  RadioLink link(console, ComPorts{},
                 [&line](const std::string&) { return std::make_unique<CheckedSimPort>(line); });
  Station station{console, link};
  RunResult result;
  {
    WallWatchdog wall(watchdog, findings, seed);
    while (!findings.any() && frontend.keys_left() > 0) {
      try {
        RunProgram(station);
      } catch (const StopRun&) {
        break;
      } catch (const ProgramEnd& end) {
        ++result.program_ends;
        if (end.exit_code != 0) {
          findings.Add("the program ended with " + std::to_string(end.exit_code) + ": " +
                       end.message);
        }
      } catch (const DeviceError& error) {
        findings.Add(std::string("an error no handler took: ") + error.what());
      }
    }
  }
  link.CloseLink();
  result.finding = findings.first();
  result.last_keys = findings.LastKeys();
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    result.screen += console.screen().RowText(row) + "\n";
  }
  result.frames = line.frames();
  result.strays = sandbox.Strays();
  return result;
}

class RandomKeys : public testing::TestWithParam<uint32_t> {};

TEST_P(RandomKeys, ProgramStaysSoundUnderRandomKeys) {
  const char* replay = std::getenv(kSeedVariable);
  const uint32_t seed =
      replay ? static_cast<uint32_t>(std::strtoul(replay, nullptr, 10)) : GetParam();
  const long keys = KeysPerSeed();
  std::printf("random keys: seed %u, %ld keys (replay: %s=%u)\n", seed, keys, kSeedVariable, seed);
  const RunResult result = RunRandomKeys(seed, keys);
  std::printf("random keys: seed %u: %llu frames, %d program ends\n", seed,
              static_cast<unsigned long long>(result.frames), result.program_ends);
  EXPECT_FALSE(result.finding) << "seed " << seed << ": " << result.finding.value_or("")
                               << "\nlast keys: " << result.last_keys << "\nscreen:\n"
                               << result.screen;
  EXPECT_TRUE(result.strays.empty())
      << "seed " << seed
      << ": touched outside the station: " << testing::PrintToString(result.strays);
  EXPECT_GT(result.frames, 1000u) << "seed " << seed << ": the program hardly ran";
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeys, testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
}  // namespace pelmo
