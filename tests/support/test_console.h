#pragma once

// The console of scenario tests: a Console built on a fake clock, scripted keys, a recording
// speaker, a capturing printer and a fresh station directory of its own.
//
//   TestConsole t;                       // clock at 12-31-1995 12:00:00, empty station dir
//   t.frontend.PushText("S");            // keys the user types (all there at once), or
//   t.frontend.PushAt(2.5, StepKey(scan::kPgUp));  // a press that arrives 2.5 s later
//   t.WriteFile("VOLK.CFG", "\"1\",\"3\",\"Y\",\"N\"\r\n");
//   RunSomething(t.console);
//   EXPECT_EQ(t.Row(8).substr(22, 10), ...);  EXPECT_EQ(t.speaker.tones.size(), 1u);
//
// Time moves only when the code under test waits: every ReadKeys(wait_ms) that finds no key
// advances the fake clock by wait_ms (or to the next scheduled press, if that is sooner), so
// busy loops of the program end without sleeping.

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "device/clock.h"
#include "device/console.h"
#include "device/frontend.h"
#include "device/key_press.h"
#include "device/printer.h"
#include "device/sound/voice_player.h"
#include "device/speaker.h"

namespace pelmo {

// An ordinary key (character), a PC extended key, and a step key as the cursor block sends it
// (NumLock on, cursor-block bit: the shift state 0xA0 the step-key events ask for).
KeyPress CharKey(char ch);
KeyPress ExtendedKey(uint8_t scan, uint8_t shift = kShiftNumLock | kShiftCursorBlock);
KeyPress StepKey(uint8_t scan);
// A key in a failed expectation: 'a', or "extended 59" for F1.
void PrintTo(const Key& key, std::ostream* os);

// Keys pushed by the test. A press without a time is there at once; one with a time arrives when
// the fake clock reaches it. With one_per_read, each ReadKeys returns at most one press.
class ScriptedFrontend : public Frontend {
 public:
  explicit ScriptedFrontend(FakeClock& clock) : clock_(clock) {}

  void Push(KeyPress key) { keys_.push_back({key, std::nullopt}); }
  void PushText(std::string_view text);  // one ordinary key per character
  // A press arriving at this fake monotonic time (seconds, as clock.MonotonicSeconds()).
  void PushAt(double monotonic_s, KeyPress key);
  size_t keys_left() const { return keys_.size(); }

  void Present(ScreenModel& screen) override;
  std::vector<KeyPress> ReadKeys(int wait_ms) override;
  void Suspend() override {
    ++suspends;
    if (on_suspend) on_suspend();
  }
  void Resume() override { ++resumes; }
  std::optional<std::string> ShellUnavailable() const override { return shell_unavailable; }
  bool KeepAlive(int) override {
    ++keep_alives;
    return keeps_alive;
  }
  void Finish(const ScreenModel& screen, std::string_view message) override;
  void Bell() override { ++bells; }

  bool one_per_read = false;
  // Runs on every Present: a look at the screen also where the program waits without polling.
  std::function<void(const ScreenModel&)> on_present;
  // Runs while the front-end is suspended (a shell runs): lets a test type into the shell.
  std::function<void()> on_suspend;
  int presents = 0;
  int reads = 0;
  int suspends = 0;
  int resumes = 0;
  int bells = 0;
  // As a window without a terminal says it: no shell can run.
  std::optional<std::string> shell_unavailable;
  // As a window does: KeepAlive is called while the shell runs.
  bool keeps_alive = false;
  int keep_alives = 0;
  std::optional<std::string> finish_message;  // set by Finish
  std::string finish_screen;                  // the screen's Dump() at Finish

 private:
  struct Scheduled {
    KeyPress key;
    std::optional<double> at_s;
  };
  bool Due(const Scheduled& s) const { return !s.at_s || *s.at_s <= clock_.MonotonicSeconds(); }

  FakeClock& clock_;
  std::deque<Scheduled> keys_;
};

// Every tone started, with the fake time it started at; Beep is recorded as a beep.
class RecordingSpeaker : public Speaker {
 public:
  struct Sound {
    int hz = 0;
    double duration_s = 0;
    bool beep = false;
    double start_s = 0;
  };
  explicit RecordingSpeaker(Clock& clock) : clock_(clock) {}
  void StartTone(int hz, double duration_s) override;
  void StartBeep() override;
  int beeps() const;
  // Tones other than beeps.
  std::vector<Sound> tones_only() const;

  std::vector<Sound> sounds;

 private:
  Clock& clock_;
};

// Records each print job; with fail_with set, every job throws DeviceError(fail_with) with the
// text `refusal` instead.
class CapturePrinter : public Printer {
 public:
  void PrintJob(const std::string& text) override;
  std::vector<std::string> jobs;
  std::optional<int> fail_with;
  std::string refusal = "test printer refuses the job";
};

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file of the directory with exactly these bytes; throws when it cannot.
  void Write(const std::string& name, const std::string& bytes) const;
  // The bytes of a file of the directory, or nullopt when there is none.
  std::optional<std::string> Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct TestConsole {
  explicit TestConsole(LocalTime start = {1995, 12, 31, 12, 0, 0, 0});

  // Files of the station directory, byte for byte.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;
  // Names of the directory's temporary files (NAME$PID-N): none is left once a file written
  // anew has taken its place or was given up.
  std::vector<std::string> TemporaryFiles() const;
  // The screen the program's functions start from: graphics mode, white on blue, all blank.
  void BlankGraphicsScreen();
  // From now on the voice-file player is a built-in that records each command line it is run
  // with ("vplay mainf /q") in voice_lines, in order.
  void RecordVoicePrompts();
  std::vector<std::string> voice_lines;
  // From now on "vplay" is the program's own voice-file player, silent but keeping time, with
  // no speech synthesiser: a prompt plays for as long as its file NAME.WAV of the station
  // directory lasts (see SilentPrompt), one without a file takes no time.
  void UseVoicePlayer();
  // NAME.WAV in the station directory: `seconds` of silence.
  void SilentPrompt(const std::string& name, double seconds) const;
  // Row (1..25) of the screen as its 80 characters.
  std::string Row(int row) const { return console.screen().RowText(row); }

  FakeClock clock;
  ScriptedFrontend frontend{clock};
  RecordingSpeaker speaker{clock};
  CapturePrinter printer;
  TempDir dir;
  Console console;
  SilentAudio silent_audio;
  std::unique_ptr<VoicePlayer> voice_player;
};

}  // namespace pelmo
