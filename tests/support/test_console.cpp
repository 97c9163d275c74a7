/*
 * Runs a console on scripted keys, a fake clock and a temporary directory, and keeps what the
 * program does for the test to look at. Waiting for a key moves the clock instead of sleeping, and
 * sounds are stored with the time they started. Print jobs and the final screen are kept as well.
 * TestConsole joins these parts and adds voice commands and file helpers that work in its
 * directory.
 */
#include "tests/support/test_console.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>

#include "device/device_error.h"
#include "tests/support/voice_files.h"

namespace pelmo {

KeyPress CharKey(char ch) { return KeyPress{static_cast<uint8_t>(ch), 0, kShiftNumLock}; }

KeyPress ExtendedKey(uint8_t scan, uint8_t shift) { return KeyPress{0, scan, shift}; }

KeyPress StepKey(uint8_t scan) { return ExtendedKey(scan, kShiftNumLock | kShiftCursorBlock); }

// GoogleTest finds this by name to show a key in a failed check. The cast through uint8_t keeps
// codes above 127 positive: 0xE1 prints as 225, not -31.
void PrintTo(const Key& key, std::ostream* os) {
  if (key.extended()) {
    *os << "extended " << static_cast<int>(key.scan());
  } else {
    *os << "'" << key.ch() << "' (" << static_cast<int>(static_cast<uint8_t>(key.ch())) << ")";
  }
}

void ScriptedFrontend::PushText(std::string_view text) {
  for (char ch : text) Push(CharKey(ch));
}

// ReadKeys looks only at the front of the queue, so push timed presses in time order: one for
// second 2 behind one for second 5 waits for the latter.
void ScriptedFrontend::PushAt(double monotonic_s, KeyPress key) {
  keys_.push_back({key, monotonic_s});
}

void ScriptedFrontend::Present(ScreenModel& screen) {
  ++presents;
  if (on_present) on_present(screen);
}

std::vector<KeyPress> ScriptedFrontend::ReadKeys(int wait_ms) {
  ++reads;
  if (wait_ms > 0 && (keys_.empty() || !Due(keys_.front()))) {
    // Nothing yet: the wait passes on the fake clock, ending early when a press is due.
    double wait_s = wait_ms / 1000.0;
    if (!keys_.empty()) {
      // Only a front press that is not yet due gets here. With a wait of 200 ms and a press due in
      // 0.05 s, the clock moves 0.05 s.
      wait_s = std::min(wait_s, *keys_.front().at_s - clock_.MonotonicSeconds());
    }
    clock_.Advance(std::max(wait_s, 0.0));
  }
  // Everything due by now comes out in one read, unless one_per_read leaves the rest for later
  // reads. Empty when the wait ran out first.
  std::vector<KeyPress> out;
  while (!keys_.empty() && Due(keys_.front())) {
    out.push_back(keys_.front().key);
    keys_.pop_front();
    if (one_per_read) break;
  }
  return out;
}

void ScriptedFrontend::Finish(const ScreenModel& screen, std::string_view message) {
  // Copied, since the text behind the view need not outlive the call.
  finish_message = std::string(message);
  finish_screen = screen.Dump();
}

void RecordingSpeaker::StartTone(int hz, double duration_s) {
  sounds.push_back({hz, duration_s, false, clock_.MonotonicSeconds()});
}

// The flag lets beeps() and tones_only() tell a beep from a tone of the same pitch and length.
void RecordingSpeaker::StartBeep() {
  sounds.push_back({kBeepHz, kBeepSeconds, true, clock_.MonotonicSeconds()});
}

int RecordingSpeaker::beeps() const {
  return static_cast<int>(
      std::count_if(sounds.begin(), sounds.end(), [](const Sound& s) { return s.beep; }));
}

std::vector<RecordingSpeaker::Sound> RecordingSpeaker::tones_only() const {
  std::vector<Sound> out;
  std::copy_if(sounds.begin(), sounds.end(), std::back_inserter(out),
               [](const Sound& s) { return !s.beep; });
  return out;
}

void CapturePrinter::PrintJob(const std::string& text) {
  // Thrown before the job is stored, so jobs holds only those that were accepted. The failure
  // repeats until the test clears fail_with.
  if (fail_with) throw DeviceError(*fail_with, refusal);
  jobs.push_back(text);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelmo-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters in place, so it needs a string it can
  // change.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TestConsole::TestConsole(LocalTime start)
    : clock(start), console(ConsoleParts{frontend, clock, speaker, printer, dir.path()}) {}

// Each vplay call becomes one line, its arguments joined by spaces, and reports success with 0.
// The command keeps a pointer to this object.
void TestConsole::RecordVoicePrompts() {
  console.RegisterBuiltinCommand("vplay", [this](std::span<const std::string> args) {
    std::string line;
    for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
    voice_lines.push_back(line);
    return 0;
  });
}

// Uses the same command name as RecordVoicePrompts, but with a VoicePlayer behind it, held in a
// member so that it outlives this call.
void TestConsole::UseVoicePlayer() {
  voice_player = std::make_unique<VoicePlayer>(console, silent_audio, SpeechSettings{});
  console.RegisterBuiltinCommand("vplay", voice_player->Command());
}

void TestConsole::SilentPrompt(const std::string& name, double seconds) const {
  constexpr int kRateHz = 1000;
  // One byte a sample at 1000 a second: 0.5 s makes 500 bytes. The value 0x80 is the midpoint of
  // unsigned 8-bit sound, that is silence.
  const auto samples = static_cast<size_t>(seconds * kRateHz);
  WriteFile(name + ".WAV", WavFile({.rate_hz = kRateHz, .bits = 8}, std::string(samples, '\x80')));
}

void TestConsole::BlankGraphicsScreen() {
  console.SetGraphicsMode();
  console.SetColor(15, 1);
  console.ClearScreen();
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  // Binary mode keeps line ends as given, and an existing file is replaced whole.
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write test file " + name);
}

// A file that cannot be opened gives nullopt, while an empty one gives an empty string.
std::optional<std::string> TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void TestConsole::WriteFile(const std::string& name, const std::string& bytes) const {
  dir.Write(name, bytes);
}

// Unlike TempDir::Read, a missing file throws here, so a test need not check for it.
std::string TestConsole::ReadFile(const std::string& name) const {
  std::optional<std::string> bytes = dir.Read(name);
  if (!bytes) throw std::runtime_error("no test file " + name);
  return *bytes;
}

bool TestConsole::FileExists(const std::string& name) const {
  return std::filesystem::exists(dir.path() / name);
}

// Picks names with a '$' anywhere in them. The directory iterator promises no order, so neither
// does the result.
std::vector<std::string> TestConsole::TemporaryFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find('$') != std::string::npos) names.push_back(name);
  }
  return names;
}

}  // namespace pelmo
