#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

constexpr uint8_t kStepShift = kShiftNumLock | kShiftCursorBlock;  // 0xA0

struct Case {
  const char* what;
  KeyPress key;
  Key expected;
};

TEST(ConsoleKeys, PollKeyGivesNothingOrTheKeyWithoutItsShiftState) {
  const Case cases[] = {
      {"letter", CharKey('a'), 'a'},
      {"enter", CharKey('\r'), kEnter},
      {"F1", ExtendedKey(scan::kF1, kShiftNumLock), kF1},
      {"F11", ExtendedKey(scan::kF11, kShiftNumLock), kF11},
      {"up arrow", ExtendedKey(scan::kUp), kUp},
      {"shifted up arrow", ExtendedKey(scan::kUp, kShiftCursorBlock | kShiftBoth), kUp},
  };
  for (const Case& c : cases) {
    TestConsole t;
    EXPECT_EQ(t.console.PollKey(), std::nullopt) << c.what;
    t.frontend.Push(c.key);
    EXPECT_EQ(t.console.PollKey(), c.expected) << c.what;
    EXPECT_EQ(t.console.PollKey(), std::nullopt) << c.what;
  }
}

// F1's scan code is the code of ';', PgUp's that of 'I': an extended key is never the ordinary
// key of the same number, whatever its shift state.
TEST(ConsoleKeys, AnExtendedKeyIsNeverTheOrdinaryKeyOfItsScanCode) {
  struct KeyCase {
    KeyPress press;
    Key same_code;
  };
  const KeyCase cases[] = {
      {ExtendedKey(scan::kF1, kShiftNumLock), ';'},
      {StepKey(scan::kPgUp), 'I'},
      {ExtendedKey(scan::kIns, kShiftNumLock), 'R'},
  };
  for (const KeyCase& c : cases) {
    TestConsole t;
    t.frontend.Push(c.press);
    t.frontend.Push(CharKey(c.same_code.ch()));
    const std::optional<Key> extended = t.console.PollKey();
    const std::optional<Key> ordinary = t.console.PollKey();
    ASSERT_TRUE(extended && ordinary);
    EXPECT_TRUE(extended->extended());
    EXPECT_FALSE(ordinary->extended());
    EXPECT_NE(*extended, *ordinary);
    EXPECT_EQ(*ordinary, c.same_code);
  }
}

TEST(ConsoleKeys, TypeAheadHoldsSixteenPresses) {
  TestConsole t;
  t.frontend.PushText("abcdefghijklmnopqrst");  // 20 keys at once
  t.console.PumpInput();
  std::string got;
  for (std::optional<Key> k = t.console.PollKey(); k; k = t.console.PollKey()) got += k->ch();
  EXPECT_EQ(got, "abcdefghijklmnop");
}

// The Ins key with every shift state a keyboard can give it: only the exact 0xA0 is the event.
TEST(ConsoleKeys, EventMatchesExactShiftStateOnly) {
  struct ShiftCase {
    uint8_t shift;
    bool is_event;
  };
  const ShiftCase cases[] = {
      {kStepShift, true},
      {kShiftNumLock, false},                                       // number pad, not the block
      {kShiftCursorBlock, false},                                   // NumLock off
      {kStepShift | 0x01, false},                                   // right Shift
      {kStepShift | kShiftBoth, false},                             // both Shift keys
      {kStepShift | kShiftCtrl, false},                             // Ctrl
      {kStepShift | kShiftAlt, false},                              // Alt
      {kStepShift | kShiftCapsLock, false},                         // CapsLock on
      {kShiftNumLock | kShiftCapsLock | kShiftCursorBlock, false},  // the same, spelt out
  };
  for (const ShiftCase& c : cases) {
    TestConsole t;
    int served = 0;
    t.console.DefineKeyEvent(15, kStepShift, scan::kIns, [&] { ++served; });
    t.console.EnableKeyEvent(15);
    t.frontend.Push(ExtendedKey(scan::kIns, c.shift));
    const std::optional<Key> key = t.console.PollKey();
    SCOPED_TRACE(testing::Message() << "shift 0x" << std::hex << int(c.shift));
    EXPECT_EQ(served, c.is_event ? 1 : 0);
    EXPECT_EQ(key, c.is_event ? std::nullopt : std::optional<Key>(kIns));
  }
}

TEST(ConsoleKeys, DefinedButNotEnabledEventLeavesTheKeyToPollKey) {
  TestConsole t;
  int served = 0;
  t.console.DefineKeyEvent(19, kStepShift, scan::kPgUp, [&] { ++served; });
  t.frontend.Push(StepKey(scan::kPgUp));
  EXPECT_EQ(t.console.PollKey(), kPgUp);
  EXPECT_EQ(served, 0);
}

// Six step keys as the program defines them, recording the order their handlers run in.
struct StepKeys {
  explicit StepKeys(TestConsole& t) {
    const uint8_t scans[] = {scan::kIns, scan::kDel,  scan::kHome,
                             scan::kEnd, scan::kPgUp, scan::kPgDn};
    for (int slot = 15; slot <= 20; ++slot) {
      t.console.DefineKeyEvent(slot, kStepShift, scans[slot - 15], [this, slot] {
        served.push_back(slot);
        if (during) during(slot);
      });
      t.console.EnableKeyEvent(slot);
    }
  }
  std::vector<int> served;
  std::function<void(int)> during;
};

TEST(ConsoleKeys, HeldEventsWaitEachPressOnceInTheOrderPressed) {
  TestConsole t;
  StepKeys keys(t);
  t.console.HoldKeyEvents();
  t.frontend.Push(StepKey(scan::kPgDn));
  t.frontend.Push(StepKey(scan::kPgUp));
  t.frontend.Push(StepKey(scan::kPgUp));  // pressed again while the first waits
  t.frontend.Push(StepKey(scan::kPgUp));
  t.frontend.Push(StepKey(scan::kIns));
  t.frontend.Push(CharKey('x'));
  EXPECT_EQ(t.console.PollKey(), Key('x'));  // ordinary keys still flow while events are held
  t.console.ServeKeyEvents();
  EXPECT_TRUE(keys.served.empty());

  t.console.HoldKeyEvents();  // holds nest
  t.console.ReleaseKeyEvents();
  t.console.ServeKeyEvents();
  EXPECT_TRUE(keys.served.empty());

  t.console.ReleaseKeyEvents();
  t.console.ServeKeyEvents();
  EXPECT_EQ(keys.served, (std::vector<int>{20, 19, 19, 19, 15}));
  t.console.ServeKeyEvents();
  EXPECT_EQ(keys.served.size(), 5u);
}

TEST(ConsoleKeys, SixteenHeldPressesWaitAndFurtherOnesAreLost) {
  TestConsole t;
  StepKeys keys(t);
  t.console.HoldKeyEvents();
  for (int i = 0; i < 20; ++i) t.frontend.Push(StepKey(i < 16 ? scan::kHome : scan::kEnd));
  t.console.PumpInput();
  t.console.ReleaseKeyEvents();
  t.console.ServeKeyEvents();
  EXPECT_EQ(keys.served, std::vector<int>(16, 17));
}

TEST(ConsoleKeys, HandlersNeverNest) {
  TestConsole t;
  StepKeys keys(t);
  std::vector<int> depth;
  int active = 0;
  keys.during = [&](int slot) {
    ++active;
    depth.push_back(active);
    if (slot == 15) {
      // The handler's own frames reach exchange boundaries and look at the keyboard meanwhile.
      t.frontend.Push(StepKey(scan::kDel));
      t.console.PumpInput();
      t.console.ServeKeyEvents();
      EXPECT_EQ(t.console.PollKey(), std::nullopt);
    }
    --active;
  };
  t.frontend.Push(StepKey(scan::kIns));
  t.console.PollKey();
  EXPECT_EQ(keys.served, (std::vector<int>{15, 16}));  // Del taken in the same sweep, after Ins
  EXPECT_EQ(depth, (std::vector<int>{1, 1}));
}

// Work from outside that may use the radio line runs only where the step keys may; work that
// never does runs where they cannot: while held, inside a handler, and when the link asks for it.
TEST(ConsoleKeys, TheLineFreeServiceRunsWhereTheBoundaryServiceCannot) {
  TestConsole t;
  StepKeys keys(t);
  std::string ran;
  t.console.SetBoundaryService([&] { ran += 'B'; });
  t.console.SetLineFreeService([&] { ran += 'L'; });
  keys.during = [&](int) {
    ran += 'H';
    t.console.ServeKeyEvents();  // the handler's own frames pass exchange boundaries
  };
  const auto after = [&](const std::function<void()>& act) {
    ran.clear();
    act();
    return ran;
  };
  EXPECT_EQ(after([&] { t.console.ServeKeyEvents(); }), "B");
  EXPECT_EQ(after([&] { t.console.ServeLineFree(); }), "L");
  EXPECT_EQ(after([&] {
              t.frontend.Push(StepKey(scan::kPgUp));
              t.console.PumpInput();
              t.console.ServeKeyEvents();
            }),
            "HLB");
  t.console.HoldKeyEvents();
  EXPECT_EQ(after([&] { t.console.ServeKeyEvents(); }), "L");
  EXPECT_EQ(after([&] { t.console.Pause(EmptyCount(1000)); }).find('B'), std::string::npos);
  // A hold that begins inside a handler: what follows it is line-free too.
  t.console.ReleaseKeyEvents();
  keys.during = [&](int) { t.console.HoldKeyEvents(); };
  EXPECT_EQ(after([&] {
              t.frontend.Push(StepKey(scan::kPgDn));
              t.console.PumpInput();
              t.console.ServeKeyEvents();
            }),
            "L");
  t.console.ReleaseKeyEvents();
  t.console.DisableKeyEvents();
  EXPECT_EQ(after([&] {
              t.console.ServeKeyEvents();
              t.console.ServeLineFree();
            }),
            "");
}

TEST(ConsoleKeys, DisabledEventsDropWhatWaitsAndServeNothingMore) {
  TestConsole t;
  StepKeys keys(t);
  t.console.HoldKeyEvents();
  t.frontend.Push(StepKey(scan::kHome));
  t.console.PumpInput();
  t.console.DisableKeyEvents();
  t.console.ReleaseKeyEvents();
  t.console.ServeKeyEvents();
  t.frontend.Push(StepKey(scan::kEnd));
  t.console.PollKey();
  t.console.ServeKeyEvents();
  EXPECT_TRUE(keys.served.empty());
}

TEST(ConsoleKeys, DuringACommandNoEventIsServedAndOrdinaryPressesWaitForAfterIt) {
  TestConsole t;
  StepKeys keys(t);
  t.console.HoldKeyEvents();
  t.frontend.Push(StepKey(scan::kPgUp));  // pressed before the command: served after it
  t.console.PumpInput();
  t.console.ReleaseKeyEvents();
  size_t served_during = 99;
  t.console.RegisterBuiltinCommand("vplay", [&](std::span<const std::string>) {
    t.frontend.Push(StepKey(scan::kIns));
    t.frontend.Push(CharKey('y'));
    t.frontend.Push(ExtendedKey(scan::kF1, kShiftNumLock));
    t.console.WaitSeconds(0.5);  // pumps input and would serve events
    t.console.ServeKeyEvents();
    served_during = keys.served.size();
    t.frontend.Push(CharKey('z'));  // typed as the command ends
    return 0;
  });
  EXPECT_EQ(t.console.RunCommand("vplay 14 /q"), 0);
  EXPECT_EQ(served_during, 0u);
  EXPECT_EQ(t.console.PollKey(), Key('y'));
  EXPECT_EQ(t.console.PollKey(), kF1);
  EXPECT_EQ(t.console.PollKey(), Key('z'));
  EXPECT_EQ(t.console.PollKey(), std::nullopt);
  EXPECT_EQ(keys.served, (std::vector<int>{19})) << "Ins pressed during the command is not served";
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ConsoleKeys, PressesDuringTheShellAreDiscarded) {
  TestConsole t;
  StepKeys keys(t);
  ScopedEnv shell("SHELL", "/bin/true");
  t.frontend.PushText("a");  // typed before the shell: kept for the program
  t.frontend.on_suspend = [&] {
    // What the front-end still hands over after the shell was typed into the shell.
    t.frontend.Push(CharKey('b'));
    t.frontend.Push(StepKey(scan::kIns));
  };
  t.console.RunShell();
  EXPECT_EQ(t.frontend.suspends, 1);
  EXPECT_EQ(t.frontend.resumes, 1);
  EXPECT_EQ(t.console.PollKey(), Key('a'));
  EXPECT_EQ(t.console.PollKey(), std::nullopt);
  EXPECT_TRUE(keys.served.empty());
}

TEST(ConsoleKeys, IdlePollingWaitsOnTheClockButBusyPollingDoesNot) {
  TestConsole t;
  const double start = t.clock.MonotonicSeconds();
  for (int i = 0; i < 1000; ++i) {
    t.console.NoteActivity();  // an exchange on the link between polls
    t.console.PollKey();
  }
  EXPECT_EQ(t.clock.MonotonicSeconds(), start);

  t.console.NoteActivity();
  for (int i = 0; i < 1000; ++i) t.console.PollKey();
  EXPECT_NEAR(t.clock.MonotonicSeconds() - start, 0.999, 1e-6);

  // A key arriving later ends the wait loop as it would on the real keyboard.
  t.frontend.PushAt(start + 5.0, CharKey('q'));
  std::optional<Key> key;
  for (int polls = 0; polls < 100000 && !key; ++polls) key = t.console.PollKey();
  EXPECT_EQ(key, Key('q'));
  EXPECT_NEAR(t.clock.MonotonicSeconds() - start, 5.0, 0.002);
}

// Input that never blocks, like standard input at its end.
class NonBlockingFrontend : public Frontend {
 public:
  void Present(ScreenModel&) override {}
  std::vector<KeyPress> ReadKeys(int) override { return {}; }
  void Suspend() override {}
  void Resume() override {}
  void Finish(const ScreenModel&, std::string_view) override {}
};

TEST(ConsoleKeys, WaitsKeepTheirTimeWhenTheFrontEndDoesNotBlock) {
  FakeClock clock;
  NonBlockingFrontend frontend;
  RecordingSpeaker speaker(clock);
  CapturePrinter printer;
  TempDir dir;
  Console console({frontend, clock, speaker, printer, dir.path()});
  for (int i = 0; i < 1001; ++i) console.PollKey();
  EXPECT_NEAR(clock.MonotonicSeconds(), 1.0, 1e-6);
  console.Pause(EmptyCount(250000));
  EXPECT_NEAR(clock.MonotonicSeconds(), 3.5, 0.001);
}

TEST(ConsoleKeys, ScreenIsPresentedOnlyWhenItChanged) {
  TestConsole t;
  t.console.PollKey();
  t.console.PollKey();
  EXPECT_EQ(t.frontend.presents, 1);
  t.console.WriteAt(3, 15, "14.250.00");
  t.console.PollKey();
  t.console.PollKey();
  EXPECT_EQ(t.frontend.presents, 2);
}

}  // namespace
}  // namespace pelmo
