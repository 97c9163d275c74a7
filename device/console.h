#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/clock.h"
#include "device/command_processor.h"
#include "device/device_error.h"
#include "device/dos_files.h"
#include "device/frontend.h"
#include "device/key_events.h"
#include "device/key_press.h"
#include "device/printer.h"
#include "device/screen_model.h"
#include "device/speaker.h"

namespace pelmo {

class ChildProcess;

// The program's short pauses are, as the PC made them, counts of empty loop passes; here every
// such count lasts the same time, this many counts a second.
inline constexpr long kEmptyCountsPerSecond = 100000;
// How long the pause of an empty count from 1 to `counts` lasts.
constexpr std::chrono::microseconds EmptyCount(long counts) {
  return std::chrono::microseconds(counts * 1'000'000 / kEmptyCountsPerSecond);
}
// The PC's clock ticks 18.2 times a second; tones and SecondsSinceMidnight count in ticks.
inline constexpr double kTicksPerSecond = 18.2;

// Everything the console needs from the platform, chosen by app/ (or by a test).
struct ConsoleParts {
  Frontend& frontend;
  Clock& clock;
  Speaker& speaker;
  Printer& printer;
  std::filesystem::path station_dir;
};

// The emulated PC: the one interface the program uses for screen, keys, sound, clock, files,
// command lines and printer. Device and file failures are thrown as DeviceError.
class Console {
 public:
  explicit Console(ConsoleParts parts);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Screen.
  ScreenModel& screen() { return screen_; }
  const ScreenModel& screen() const { return screen_; }
  void ClearScreen() { screen_.ClearScreen(); }
  void SetColor(int fg, int bg) { screen_.SetColor(fg, bg); }
  void Locate(int row, int col) { screen_.Locate(row, col); }
  void PutText(std::string_view text, bool newline = false) { screen_.PutText(text, newline); }
  // Locate and PutText without a newline: the common case of the program's fixed texts.
  void WriteAt(int row, int col, std::string_view text) {
    Locate(row, col);
    PutText(text, false);
  }
  void SetGraphicsMode() { screen_.SetGraphicsMode(); }
  void SetPoint(int x, int y) { screen_.SetPoint(x, y); }
  void SetPoint(int x, int y, int colour) { screen_.SetPoint(x, y, colour); }
  void Draw(std::string_view commands, std::span<const DrawVariable> variables = {}) {
    screen_.Draw(commands, variables);
  }

  // Keyboard. F12 in any shift state never reaches the program: it saves a screenshot (see
  // SaveScreenshot). PollKey gives nothing when no key waits, else the key (an ordinary key's
  // character or an extended key's scan code). It pumps input and serves pending key events. The
  // type-ahead buffer keeps 16 presses. Polled again and again with no NoteActivity between,
  // each empty poll after the first waits about a millisecond, so a key wait does not spin.
  std::optional<Key> PollKey();
  // How often the program has looked for a key (PollKey, and the wait for a key after the notice
  // that no shell can run): a program that has stopped counting up no longer reads the keyboard.
  uint64_t key_looks() const { return key_looks_; }
  // Slots 15 to 20. An enabled event takes every press with exactly its scan code and shift
  // state (0xA0: cursor block, NumLock on, nothing else); such a press never reaches PollKey and
  // waits, one per slot at most, until its handler runs. Other presses, the same key in another
  // shift state included, go to PollKey.
  void DefineKeyEvent(int slot, uint8_t shift_flags, uint8_t scan, std::function<void()> handler) {
    key_events_.Define(slot, shift_flags, scan, std::move(handler));
  }
  void EnableKeyEvent(int slot) { key_events_.Enable(slot); }
  // Serves the pending step-key events now, in slot order, unless held, already serving (never
  // nested), disabled, or a command line runs; held or already serving, the line-free service
  // runs instead. Called at every exchange boundary by the radio link and by every pause of the
  // console.
  void ServeKeyEvents();
  // While held (a reply still owed, a memory programming sequence), matched presses wait.
  void HoldKeyEvents() { key_events_.Hold(); }
  void ReleaseKeyEvents() { key_events_.Release(); }
  // Pending presses are dropped and no event is served again (the link is closing); the keys go
  // to PollKey like any others from then on.
  void DisableKeyEvents() { key_events_.Disable(); }
  // Runs `service` wherever the step keys are served (see KeyEvents::SetBoundaryService).
  void SetBoundaryService(std::function<void()> service) {
    key_events_.SetBoundaryService(std::move(service));
  }
  // Runs `service` where the radio line is busy (see KeyEvents::SetLineFreeService).
  void SetLineFreeService(std::function<void()> service) {
    key_events_.SetLineFreeService(std::move(service));
  }
  // Runs the line-free service now, unless key events are suspended or disabled: called by the
  // radio link while it waits for reply bytes.
  void ServeLineFree() {
    if (!KeyEventsSuspended()) key_events_.ServeLineFree();
  }
  // Runs `hook` before the process stops (see Frontend::SetBeforeStop).
  void SetBeforeStop(const std::function<void()>& hook) { parts_.frontend.SetBeforeStop(hook); }
  // Reads the front-end's keys into the key buffer and the pending events, waiting at most
  // wait_ms for the first; also shows the screen when it changed.
  void PumpInput(int wait_ms = 0);

  // Sound: the speaker sounds hz for ticks clock ticks; the call returns when the tone is over,
  // having pumped input and served key events meanwhile. Beep is 800 Hz for a quarter second.
  void Tone(int hz, double ticks);
  void Beep();

  // Clock.
  // Advances in ticks of 1/18.2 s. Pumps input and serves key events like a poll (a loop that
  // watches the clock is a wait).
  double SecondsSinceMidnight();
  std::string DateText();  // "12-31-1995"
  std::string TimeText();  // "23:59:59"
  // The same texts of one clock reading, so that a date and a time taken together agree at
  // midnight.
  static std::string DateText(const LocalTime& t);
  static std::string TimeText(const LocalTime& t);
  LocalTime Now() { return parts_.clock.Now(); }
  double MonotonicSeconds() { return parts_.clock.MonotonicSeconds(); }
  // A pause of the program: waits `duration` of real time, pumping input and serving key events
  // all the while.
  void Pause(Seconds duration) { WaitSeconds(duration.count()); }
  // The same for a length of time in seconds, as MonotonicSeconds gives them.
  void WaitSeconds(double seconds);
  // Tells the console that the program did real work (an exchange on the link), so that a
  // loop of PollKey calls in between is not taken for idle spinning.
  void NoteActivity() { idle_polls_ = 0; }

  // Command processor. Lines are split into words on blanks and run as programs with an
  // argument vector, never through a shell; a program of the station directory comes first,
  // then a built-in command, then a program on PATH (names without regard to case). The program
  // runs in the station directory with no input and its output discarded, the screen left as it is.
  // Returns the exit status (127 when the program cannot be run). Key events are not served
  // while it runs: a step-key press made meanwhile is dropped. Ordinary presses made meanwhile
  // stay in the type-ahead buffer (16 at most) for the program to read afterwards, as the PC's
  // keyboard buffer kept them while a voice prompt played. The text cursor is kept.
  int RunCommand(std::string_view line);
  void RegisterBuiltinCommand(const std::string& name, BuiltinCommand command) {
    commands_.RegisterBuiltin(name, std::move(command));
  }
  // The user's shell ($SHELL, else /bin/sh) with the front-end suspended; returns when the shell
  // ends. Key presses made meanwhile are discarded. Where the front-end has no terminal to give
  // the shell, says so below the screen's first rows and returns after a key.
  void RunShell();

  // Files of the station directory, by channel number, names matched without regard to case
  // (see DosFiles). The name "lpt1" is the printer. Plain names only: error 75 otherwise, and
  // for anything but a regular file, or a file for input longer than `max_bytes`.
  void OpenFile(int channel, std::string_view name, FileMode mode,
                size_t max_bytes = kLargestStationFile) {
    files_.Open(channel, name, mode, max_bytes);
  }
  // A temporary file beside `name`, made new for output under a name of this process alone;
  // returns its name (see DosFiles::OpenTemporary).
  std::string OpenTemporaryFile(int channel, std::string_view name) {
    return files_.OpenTemporary(channel, name);
  }
  void CloseFile(int channel) { files_.Close(channel); }
  void CloseAllFiles() { files_.CloseAll(); }
  // One line without its CR LF; error 62 past the end.
  std::string ReadLine(int channel) { return files_.ReadLine(channel); }
  // One comma-separated field, quotes removed; error 62 past the end.
  std::string ReadField(int channel) { return files_.ReadField(channel); }
  // The rest of the file, line ends and all; empty at the end.
  std::string ReadRest(int channel) { return files_.ReadRest(channel); }
  void WriteText(int channel, std::string_view text, bool newline) {
    files_.Write(channel, text, newline);
  }
  // Forces what was written to the disk (fsync); raises a failure now rather than at close.
  void FlushFile(int channel) { files_.Flush(channel); }
  bool AtEndOfFile(int channel) { return files_.AtEnd(channel); }
  long FileLength(int channel) { return files_.Length(channel); }
  // Writes the names matching `pattern` at the cursor in columns 16 characters wide, from the
  // cursor's row down to row 23 at most, then "NNN Bytes free" on the next row; error 53 when
  // nothing matches.
  void ListFiles(std::string_view pattern);
  // Removes the files matching `pattern`; error 53 when none does.
  void DeleteFiles(std::string_view pattern) { files_.Delete(pattern); }
  // The length of an existing file without creating it; nullopt when there is none.
  std::optional<long> FileSize(std::string_view name) const { return files_.Size(name); }
  // The last byte of an existing, non-empty file; nullopt otherwise (see DosFiles).
  std::optional<char> FileLastByte(std::string_view name) const { return files_.LastByte(name); }
  // Puts the finished file `from` in place of `to` in one step (a file written anew is then
  // never left short).
  void ReplaceFile(std::string_view from, std::string_view to) { files_.Replace(from, to); }
  const std::filesystem::path& station_dir() const { return parts_.station_dir; }
  // The existing file whose name matches without regard to case, or the exact name to create.
  std::filesystem::path ResolveFileName(std::string_view name) const {
    return files_.Resolve(name);
  }

 private:
  // The PC keyboard's type-ahead buffer holds 16 presses; further ones are lost.
  static constexpr size_t kKeyBufferSize = 16;

  void TakeKey(const KeyPress& key);
  void WaitUntil(double monotonic_deadline_s);
  // Reads and drops whatever keys the front-end holds.
  void DiscardInput();
  // Takes in the keys the front-end holds while a command line runs (see RunCommand).
  void TakeInputDuringCommand();
  // A wait of about a millisecond once the caller is seen polling with nothing else to do.
  int IdleWaitMs();
  void WaitForShell(ChildProcess& shell);
  void ShowNoShellNotice(const std::string& why);
  // Writes the current picture as pelmo-screen-N.png into the station directory, N the first
  // free number from 1; rings the bell when it cannot.
  void SaveScreenshot();
  // While a command line or the shell runs, no key event is served.
  bool KeyEventsSuspended() const { return commands_.running() || running_shell_; }

  ConsoleParts parts_;
  ScreenModel screen_;
  DosFiles files_;
  std::deque<KeyPress> key_buffer_;
  KeyEvents key_events_;
  CommandProcessor commands_;
  bool running_shell_ = false;
  int idle_polls_ = 0;
  uint64_t key_looks_ = 0;
  uint64_t presented_generation_ = 0;
  bool presented_once_ = false;
};

}  // namespace pelmo
