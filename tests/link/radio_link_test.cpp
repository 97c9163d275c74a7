#include "link/radio_link.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/device_error.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

using Strings = std::vector<std::string>;

// The first of the key-event slots, where the program puts its step keys.
constexpr int kStepKeySlot = 15;

// Every test starts with COM1 open and no frame sent. The radio takes its time from the console's
// clock, so waits advance test time; the members must keep this order, because each one uses those
// above it.
class RadioLinkTest : public ::testing::Test {
 protected:
  RadioLinkTest() { link.OpenLink("1"); }

  // PgUp as the program defines it: one step key sending three fine steps.
  void DefineStepKey() {
    // The handler sends through the same link that the tests use, so a key served at the wrong
    // moment shows up as a frame out of place in the radio's record.
    t.console.DefineKeyEvent(kStepKeySlot, kShiftNumLock | kShiftCursorBlock, scan::kPgUp, [this] {
      for (int i = 0; i < 3; ++i) link.Send(FineStep(Direction::kUp));
    });
    t.console.EnableKeyEvent(kStepKeySlot);
  }

  TestConsole t;
  ScriptedRadio radio{&t.clock};
  RadioLink link{t.console, ComPorts{"/dev/ttyCOM1", "/dev/ttyCOM2", {}}, radio.Opener()};
};

// The fourth byte must be 10 and the fifth 00, in hex. The last case has 10 followed by 00 twice,
// but at other positions, and is refused: the pair is not searched for.
TEST_F(RadioLinkTest, IdentificationLooksOnlyAtBytesFourAndFive) {
  struct Case {
    std::vector<uint8_t> reply;
    bool accepted;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x10, 0x00}, true},  {{0xFF, 0x0D, 0x1A, 0x10, 0x00}, true},
      {{0x10, 0x00, 0x0A, 0x10, 0x00}, true},  {{0x00, 0x00, 0x00, 0x10, 0x01}, false},
      {{0x00, 0x00, 0x00, 0x11, 0x00}, false}, {{0x10, 0x00, 0x10, 0x00, 0x10}, false},
  };
  for (const auto& c : cases) {
    radio.ClearFrames();
    radio.QueueReply(c.reply);
    EXPECT_EQ(link.IdentifyRadio(), c.accepted) << ::testing::PrintToString(c.reply);
    EXPECT_EQ(radio.FramesText(), Strings{"00 00 00 00 FA"});
    EXPECT_EQ(radio.pending_bytes(), 0u) << "the whole reply is consumed";
    EXPECT_EQ(link.bytes_owed(), 0);
  }
}

TEST_F(RadioLinkTest, RefusedRadioGetsNothingMoreAndEndsOnTheErrorScreen) {
  // Here the refusal comes from the radio's own flags, not from a queued reply. The flags request
  // stays the one frame sent, and the error screen closes the port before the program ends.
  radio.state().flags = {0, 0, 0, 0x10, 0x01};
  ASSERT_FALSE(link.IdentifyRadio());
  EXPECT_THROW(link.ShowLinkError(), ProgramEnd);
  EXPECT_EQ(radio.FramesText(), Strings{"00 00 00 00 FA"});
  EXPECT_EQ(radio.open_ports(), 0);
  EXPECT_FALSE(link.is_open());
}

// Characters after the first are ignored, so "2 " opens COM2, but a leading blank is not skipped
// and " 1" is refused. The third port has no name here, and "3" ends like a bad digit.
TEST(RadioLinkOpenTest, ComPortFromTheFirstCharacter) {
  struct Case {
    std::string config;
    std::string opened;  // empty: nothing is opened, a beep and the error screen
  };
  const Case cases[] = {
      {"1", "/dev/ttyCOM1"},
      {"2", "/dev/ttyCOM2"},
      {"2 ", "/dev/ttyCOM2"},
      {"3", ""},
      {"", ""},
      {"0", ""},
      {" 1", ""},
  };
  for (const auto& c : cases) {
    TestConsole t;
    ScriptedRadio radio(&t.clock);
    RadioLink link(t.console, ComPorts{"/dev/ttyCOM1", "/dev/ttyCOM2", {}}, radio.Opener());
    if (c.opened.empty()) {
      EXPECT_THROW(link.OpenLink(c.config), ProgramEnd) << c.config;
      EXPECT_TRUE(radio.opened_names().empty()) << c.config;
      EXPECT_EQ(t.speaker.beeps(), 1) << c.config;
      EXPECT_NE(t.Row(3).find("*** COMM ERROR ***"), std::string::npos) << c.config;
    } else {
      link.OpenLink(c.config);
      EXPECT_EQ(radio.opened_names(), Strings{c.opened}) << c.config;
      EXPECT_EQ(t.speaker.beeps(), 0) << c.config;
      EXPECT_TRUE(link.is_open());
    }
  }
}

// The COM port field comes from VOLK.CFG: the message quoting it shows escape sequences as text
// and cuts a long field short.
TEST(RadioLinkOpenTest, ComPortFieldIsQuotedVisiblyAndCut) {
  TestConsole t;
  ScriptedRadio radio(&t.clock);
  RadioLink link(t.console, ComPorts{}, radio.Opener());
  try {
    // An escape and a bell character are followed by ten million digits. They must appear as ^[
    // and ^G, since printed raw they would act on the terminal, and the message must stay under
    // 200 characters.
    link.OpenLink("\x1b]0;owned\x07" + std::string(10'000'000, '9'));
    FAIL() << "opened";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.message.rfind("pelmo: VOLK.CFG selects COM port \"^[]0;owned^G999", 0), 0u)
        << end.message;
    EXPECT_EQ(end.message.find('\x1b'), std::string::npos);
    EXPECT_LT(end.message.size(), 200u);
  }
}

// A valid selection whose port fails to open is reported by its error number, unlike a bad
// selection, which ends the program. The link must not count as open afterwards.
TEST(RadioLinkOpenTest, PortThatCannotBeOpenedIsADeviceError) {
  TestConsole t;
  ScriptedRadio radio(&t.clock);
  radio.FailOpen(kErrDeviceUnavailable);
  RadioLink link(t.console, ComPorts{}, radio.Opener());
  try {
    link.OpenLink("1");
    FAIL() << "opened";
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.number(), kErrDeviceUnavailable);
  }
  EXPECT_FALSE(link.is_open());
}

TEST_F(RadioLinkTest, ReplyIsLateOnlyAfterTheLineTimeAndTheGrace) {
  // Status request 3: the request's 5 bytes and the reply's 32 at 11/4800 s each (37 x 2.2917 ms
  // = 84.79 ms), then half a second of grace.
  constexpr double deadline_s = 0.584792;
  struct Case {
    double reply_delay_s;
    bool in_time;
  };
  // The two delays lie about 2 ms on either side of the deadline.
  const Case cases[] = {
      {0.0, true},
      {0.5828, true},
      {0.5868, false},
  };
  for (const auto& c : cases) {
    // A new console for each case starts the clock afresh, so the times can be compared with the
    // deadline directly.
    TestConsole t;
    ScriptedRadio radio(&t.clock);
    RadioLink link(t.console, ComPorts{}, radio.Opener());
    link.OpenLink("1");
    radio.SetReplyDelay(c.reply_delay_s);
    link.Send(StatusRequest(kStatusBothVfos));
    if (c.in_time) {
      EXPECT_EQ(link.ReadReply(32).size(), 32u) << c.reply_delay_s;
      EXPECT_EQ(radio.frames().size(), 1u) << "asked again after a reply in time";
      continue;
    }
    // Every reply as late: the one asked again too.
    EXPECT_THROW(link.ReadReply(32), DeviceError) << c.reply_delay_s;
    ASSERT_EQ(radio.FramesText(), (Strings{"00 00 00 03 10", "00 00 00 03 10"}));
    EXPECT_GE(radio.frames()[1].time_s, deadline_s - 1e-6) << "asked again before the deadline";
  }
}

TEST_F(RadioLinkTest, SilentRadioIsAskedOnceMoreThenTimesOutAndEndsTheExchange) {
  DefineStepKey();
  radio.SetSilent(true);
  link.Send(ReadMeter());
  try {
    // One byte is asked for, but the deadline allows for the whole five-byte reply that the
    // request is owed.
    link.ReadReply(1);
    FAIL() << "no time-out";
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.number(), kErrDeviceTimeout);
  }
  // The meter request's 5 bytes and the reply's 5 at 11/4800 s each (22.92 ms), then 0.5 s;
  // then 0.3 s of a quiet line before it is asked again, and the same deadline once more.
  constexpr double ask_again_s = 0.822917;
  // Worked out as 0.0229 + 0.5 + 0.3 = 0.8229 s for the second asking, and another 0.5229 s until
  // the link gives up. The checks allow 21 ms beyond each time.
  constexpr double deadline_s = 1.345833;
  ASSERT_EQ(radio.FramesText(), (Strings{"00 00 00 00 F7", "00 00 00 00 F7"}));
  EXPECT_GE(radio.frames()[1].time_s, ask_again_s - 1e-6);
  EXPECT_LT(radio.frames()[1].time_s, ask_again_s + 0.021);
  EXPECT_GE(t.clock.MonotonicSeconds(), deadline_s - 1e-6);
  EXPECT_LT(t.clock.MonotonicSeconds(), deadline_s + 0.021);
  // The exchange is over: step keys are no longer held back.
  EXPECT_EQ(link.bytes_owed(), 0);
  // Had the failed exchange left bytes owed, this key would wait for a reply that never comes. It
  // sends its three fine steps instead.
  t.frontend.Push(StepKey(scan::kPgUp));
  t.console.PollKey();
  EXPECT_EQ(radio.FramesWithOpcode(opcode::kFineStep).size(), 3u);
}

TEST_F(RadioLinkTest, AReplyThatStartsLateAndCompletesIsDrainedAndAskedAgain) {
  radio.SetLinePaced(true);
  radio.state().meter = {9, 8, 7, 6, 5};
  // The late reply arrives while the line is drained; the radio answers the second asking at
  // once.
  radio.SetReplyDelay(0.7);
  link.Send(StatusRequest(kStatusBothVfos));
  // The first reply keeps the delay that held when its request went out; the new value applies to
  // the second asking.
  radio.SetReplyDelay(0);
  const std::vector<uint8_t> reply = link.ReadReply(32);
  const std::optional<std::vector<uint8_t>> expected =
      radio.DefaultReply(StatusRequest(kStatusBothVfos));
  ASSERT_TRUE(expected);
  EXPECT_EQ(reply, *expected);
  // The late reply starts at about 0.7 s, between the deadline at 0.585 s and the end of the 0.3 s
  // drain, so the drain swallows it. Two requests and no leftover bytes show that it was neither
  // used nor left in the port.
  EXPECT_EQ(radio.FramesText(), (Strings{"00 00 00 03 10", "00 00 00 03 10"}));
  EXPECT_EQ(radio.pending_bytes(), 0u);
  // The next exchange starts at its own first byte.
  link.Send(ReadMeter());
  EXPECT_EQ(link.ReadReply(5), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
  EXPECT_EQ(radio.pending_bytes(), 0u);
}

// The deadline and the drain end at about 0.885 s, just before this reply starts at 0.9 s, so the
// drain cannot catch it. The extra 32 bytes have to be dropped before the meter reply is read, or
// its five bytes would be status bytes.
TEST_F(RadioLinkTest, AReplyLateBeyondTheDrainIsNeverTakenForTheNextReply) {
  radio.SetLinePaced(true);
  radio.state().meter = {9, 8, 7, 6, 5};
  // Late past the deadline and the quiet drain: it comes while the second asking is awaited, and
  // the second reply after it. One of the two is read; the other must not become the meter's.
  radio.SetReplyDelay(0.9);
  link.Send(StatusRequest(kStatusBothVfos));
  radio.SetReplyDelay(0);
  EXPECT_EQ(link.ReadReply(32).size(), 32u);
  link.Send(ReadMeter());
  EXPECT_EQ(link.ReadReply(5), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
  EXPECT_EQ(radio.pending_bytes(), 0u);
}

// An exchange reads as many bytes as the command table gives its request, and nothing for a
// command without a reply; a reply found short is taken whole from the request asked again, so
// no byte of the short one is used.
TEST_F(RadioLinkTest, AnExchangeReadsTheWholeReplyTheTableGivesItsRequest) {
  radio.state().meter = {9, 8, 7, 6, 5};
  EXPECT_EQ(link.Exchange(ReadMeter()), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
  EXPECT_TRUE(link.Exchange(FineStep(Direction::kUp)).empty());
  EXPECT_EQ(link.bytes_owed(), 0);

  radio.QueueReply(std::vector<uint8_t>(31, 0xEE));
  const std::vector<uint8_t> both = link.Exchange(StatusRequest(kStatusBothVfos));
  EXPECT_EQ(std::optional(both), radio.DefaultReply(StatusRequest(kStatusBothVfos)));
  EXPECT_EQ(radio.FramesText(),
            (Strings{"00 00 00 00 F7", "00 00 00 00 8E", "00 00 00 03 10", "00 00 00 03 10"}));
  EXPECT_EQ(link.bytes_owed(), 0);
}

TEST_F(RadioLinkTest, AShortReplyReadInPiecesKeepsEachByteInItsPlace) {
  // The first answer lacks its last byte and is made of bytes no true reply has; the one asked
  // again is the radio's own.
  radio.QueueReply(std::vector<uint8_t>(31, 0xEE));
  link.Send(StatusRequest(kStatusBothVfos));
  const std::vector<uint8_t> first = link.ReadReply(16);
  // Only 15 of the 31 bytes are left for this piece. They are thrown away and the whole request is
  // repeated; the link then skips the 16 bytes already handed out, so the caller still gets
  // positions 17 to 32. Joining the 15 old bytes to the first new one would shift the data.
  const std::vector<uint8_t> second = link.ReadReply(16);
  EXPECT_EQ(first, std::vector<uint8_t>(16, 0xEE)) << "read before the reply was found short";
  const std::optional<std::vector<uint8_t>> expected =
      radio.DefaultReply(StatusRequest(kStatusBothVfos));
  ASSERT_TRUE(expected);
  EXPECT_EQ(second, std::vector<uint8_t>(expected->begin() + 16, expected->end()))
      << "bytes 17 to 32 of the reply asked again";
  EXPECT_EQ(radio.FramesText(), (Strings{"00 00 00 03 10", "00 00 00 03 10"}));
  EXPECT_EQ(link.bytes_owed(), 0);
  EXPECT_EQ(radio.pending_bytes(), 0u);
}

TEST_F(RadioLinkTest, StepKeyDuringAReplyGoesOutAfterItsLastByte) {
  DefineStepKey();
  radio.SetChunkBytes(3);
  bool pressed = false;
  radio.OnRead([&] {
    if (!pressed) t.frontend.Push(StepKey(scan::kPgUp));
    pressed = true;
  });
  link.Send(StatusRequest(kStatusBothVfos));
  // Read as the status update does, with other work between the pieces.
  for (const int n : {1, 16, 8}) {
    link.ReadReply(n);
    t.console.ServeKeyEvents();
    t.console.Pause(EmptyCount(1000));
    EXPECT_EQ(radio.frames().size(), 1u) << "a step frame inside the exchange";
  }
  link.ReadReply(7);
  ASSERT_EQ(radio.frames().size(), 4u);
  for (const auto& f : radio.frames()) EXPECT_FALSE(f.reply_owed) << FrameText(f.bytes);
  EXPECT_EQ(FrameText(radio.frames()[1].bytes), "00 00 00 00 8E");
  EXPECT_EQ(radio.frames()[1].boundary, 1);
}

TEST_F(RadioLinkTest, PendingStepKeyGoesOutBeforeTheNextFrame) {
  DefineStepKey();
  t.frontend.Push(StepKey(scan::kPgUp));
  // Takes the key in without running its handler. Send has to run it first, and the handler calls
  // Send in its turn, so the three steps precede the frequency frame.
  t.console.PumpInput(0);
  link.Send(SetFrequency(Vfo::kMain, 1'425'000));
  EXPECT_EQ(radio.FramesText(),
            (Strings{"00 00 00 00 8E", "00 00 00 00 8E", "00 00 00 00 8E", "00 50 42 01 0A"}));
}

TEST_F(RadioLinkTest, UnreadRestOfAReplyIsDroppedBeforeTheNextFrame) {
  radio.state().meter = {1, 2, 3, 4, 5};
  link.Send(StatusRequest(kStatusBothVfos));
  // Leaves 22 bytes unread. Send must take them off the line before it writes the meter request;
  // otherwise ReadReply would return the rest of the status data as the meter's.
  link.ReadReply(10);
  link.Send(ReadMeter());
  EXPECT_EQ(link.ReadReply(5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  for (const auto& f : radio.frames()) EXPECT_FALSE(f.reply_owed) << FrameText(f.bytes);
}

// Send does not wait for the line to empty, so the meter request stands behind 500 bytes. A
// deadline counted from the call with just its own ten bytes would run out after 0.52 s, long
// before the reply can start.
TEST_F(RadioLinkTest, HundredFineStepsThenAPollIsNoFalseTimeOut) {
  radio.SetLinePaced(true);
  radio.SetReplyDelay(0.4);
  for (int i = 0; i < 100; ++i) link.Send(FineStep(Direction::kUp));
  link.Send(ReadMeter());
  EXPECT_EQ(link.ReadReply(5).size(), 5u);
  link.Send(StatusRequest(kStatusBothVfos));
  EXPECT_EQ(link.ReadReply(32).size(), 32u);
  EXPECT_EQ(radio.partial_bytes(), 0u) << "only whole frames on the line";
  // The line was busy for the 100 frames; the replies came in behind them.
  // 101 frames of 5 bytes at 11/4800 s each (1.1573 s), then the radio's 0.4 s.
  EXPECT_GT(t.clock.MonotonicSeconds(), 1.55729);
}

// Fine steps owe no reply and are not repeated: after the time-out the status request alone goes
// out again.
TEST_F(RadioLinkTest, DeadlineCountsTheFramesStillOnTheLine) {
  radio.SetSilent(true);
  for (int i = 0; i < 100; ++i) link.Send(FineStep(Direction::kDown));
  link.Send(StatusRequest(kStatusMemoryChannel));
  EXPECT_THROW(link.ReadReply(1), DeviceError);
  // 101 frames of 5 bytes and the 1-byte reply at 11/4800 s each (506 x 2.2917 ms = 1.1596 s),
  // then 0.5 s, before the request is asked again after 0.3 s of a quiet line.
  constexpr double ask_again_s = 1.959583;
  const std::vector<Frame> requests = radio.FramesWithOpcode(opcode::kStatusUpdate);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_GE(radio.frames().back().time_s, ask_again_s - 1e-6);
  EXPECT_LT(radio.frames().back().time_s, ask_again_s + 0.021);
}

// A port error is passed on with its own number instead of turning into a time-out, and it clears
// the bytes owed. A request whose write fails must not leave a reply owed either, or step keys
// would be held back for nothing.
TEST_F(RadioLinkTest, PortFailureEndsTheExchange) {
  radio.FailReads(kErrDeviceIo);
  link.Send(ReadFlags());
  try {
    link.ReadReply(5);
    FAIL() << "no failure";
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.number(), kErrDeviceIo);
  }
  EXPECT_EQ(link.bytes_owed(), 0);

  radio.FailWrites(kErrDeviceIo);
  EXPECT_THROW(link.Send(ReadFlags()), DeviceError);
  EXPECT_EQ(link.bytes_owed(), 0);
}

TEST_F(RadioLinkTest, CloseLinkIsHarmlessTwiceAndStopsTheStepKeys) {
  DefineStepKey();
  t.frontend.Push(StepKey(scan::kPgUp));
  t.console.PumpInput(0);
  link.CloseLink();
  link.CloseLink();
  EXPECT_FALSE(link.is_open());
  EXPECT_EQ(radio.open_ports(), 0);
  t.frontend.Push(StepKey(scan::kPgUp));
  t.console.PollKey();
  t.console.Pause(EmptyCount(1000));
  EXPECT_TRUE(radio.frames().empty());
  try {
    link.Send(ReadFlags());
    FAIL() << "sent on a closed link";
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.number(), kErrDeviceUnavailable);
  }

  TestConsole never_opened;
  RadioLink unused(never_opened.console, ComPorts{}, radio.Opener());
  unused.CloseLink();
  unused.CloseLink();
  EXPECT_TRUE(radio.opened_names().size() == 1u);
}

TEST_F(RadioLinkTest, UnkeyInTheMiddleOfAReplySendsTransmitOffAndNothingAfter) {
  const auto path = t.dir.path() / "unkey.trace";
  link.StartTrace(path.string());
  DefineStepKey();
  radio.SetChunkBytes(4);
  link.Send(Transmit(true));
  link.Send(StatusRequest(kStatusBothVfos));
  link.ReadReply(4);
  ASSERT_EQ(link.bytes_owed(), 28);
  t.frontend.Push(StepKey(scan::kPgUp));  // waits behind the reply
  t.console.PumpInput(0);
  t.frontend.Push(CharKey('q'));  // still in the keyboard when the program ends
  const int port_reads = radio.reads();
  const int key_reads = t.frontend.reads;

  link.UnkeyAndCloseLink();

  EXPECT_EQ(radio.FramesText(), (Strings{"00 00 00 01 0F", "00 00 00 03 10", "00 00 00 00 0F"}));
  EXPECT_EQ(radio.reads(), port_reads) << "nothing more is read from the radio";
  EXPECT_EQ(t.frontend.reads, key_reads) << "the keyboard is not read again";
  EXPECT_FALSE(link.is_open());
  EXPECT_EQ(radio.open_ports(), 0);
  t.console.ServeKeyEvents();
  t.console.Pause(EmptyCount(1000));
  EXPECT_EQ(radio.frames().size(), 3u) << "no step key goes out afterwards";

  std::ifstream in(path);
  Strings lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "# forgetting 28 reply bytes owed");
  EXPECT_EQ(lines[lines.size() - 2].substr(12), "> 00 00 00 00 0F  transmit");
  EXPECT_EQ(lines.back(), "# close");
}

// The program is ending when this is called, so a failed write is noted in the trace and not
// thrown, and the port is closed all the same.
TEST_F(RadioLinkTest, UnkeyOnABrokenLineClosesWithoutThrowing) {
  const auto path = t.dir.path() / "unkey.trace";
  link.StartTrace(path.string());
  radio.FailWrites(kErrDeviceIo);
  EXPECT_NO_THROW(link.UnkeyAndCloseLink());
  EXPECT_FALSE(link.is_open());
  EXPECT_TRUE(radio.frames().empty());
  std::ifstream in(path);
  Strings lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "# transmit off failed: scripted radio: write failed");
  EXPECT_EQ(lines[2], "# close");

  // Closed already: nothing to write, and harmless again.
  radio.FailWrites(std::nullopt);
  // The line works again here, so the empty frame record shows that a closed link does not even
  // try to write.
  EXPECT_NO_THROW(link.UnkeyAndCloseLink());
  EXPECT_TRUE(radio.frames().empty());
}

TEST_F(RadioLinkTest, LinkErrorScreenEndsTheProgramOnce) {
  t.console.SetColor(15, 1);
  t.console.WriteAt(1, 1, "main screen");
  try {
    link.ShowLinkError("no reply");
    FAIL() << "returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 1);
    EXPECT_EQ(end.message, "pelmo: no reply");
  }
  // The screen itself, the check-list and the cause below it, is the golden screen
  // link_error_screen_no_reply (tests/program/golden_screens_test.cpp).
  // The cursor stays where the check-list leaves it.
  EXPECT_EQ(t.console.screen().cursor_row(), 18);
  EXPECT_EQ(t.console.screen().cursor_col(), 35);
  EXPECT_EQ(t.console.screen().CellAt(3, 6).fg, 15);
  EXPECT_EQ(t.console.screen().CellAt(3, 6).bg, 1);
  EXPECT_EQ(t.console.screen().CellAt(25, 80).bg, 1);
  EXPECT_FALSE(link.is_open());

  // Entered again (a failure while it was shown): the screen is not drawn a second time.
  t.console.WriteAt(20, 1, "left as it is");
  EXPECT_THROW(link.ShowLinkError("again"), ProgramEnd);
  EXPECT_EQ(t.Row(20).substr(0, 13), "left as it is");
}

// The error text is drawn in whichever mode the screen is in; switching to text mode is not part
// of it. Row 13 is compared from column 2, where the text starts.
TEST_F(RadioLinkTest, LinkErrorScreenKeepsTheGraphicsScreen) {
  t.console.SetGraphicsMode();
  EXPECT_THROW(link.ShowLinkError(), ProgramEnd);
  EXPECT_EQ(t.console.screen().mode(), ScreenMode::kGraphics);
  EXPECT_EQ(t.Row(13).substr(1, 31), "This radio is not a FT-1000  or");
}

TEST(RadioLinkTraceTest, OneLinePerBurstWithTimeAndDirection) {
  TestConsole t;
  ScriptedRadio radio(&t.clock);
  RadioLink link(t.console, ComPorts{"/dev/ttyCOM1", "/dev/ttyCOM2", {}}, radio.Opener());
  const auto path = t.dir.path() / "link.trace";
  link.StartTrace(path.string());
  link.OpenLink("2");
  t.clock.Advance(12.345678);
  radio.SetChunkBytes(3);
  link.Send(StatusRequest(kStatusMainVfo));
  link.ReadReply(16);
  link.Send(FineStep(Direction::kDown));
  link.CloseLink();

  std::ifstream in(path);
  Strings lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0].rfind("# link trace from 12-31-1995 12:00:00", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "# open COM2 /dev/ttyCOM2");
  EXPECT_EQ(lines[2], "  12.345678 > 00 00 00 02 10  status update: main VFO");
  EXPECT_EQ(lines[3], "  12.345678 < 00 15 BE");  // 14.250.00: 0x15BE68 in 10 Hz
  EXPECT_EQ(lines[4], "  12.345678 < 68 00 00");
  EXPECT_EQ(lines[8], "  12.345678 < 00");
  EXPECT_EQ(lines[9], "  12.345678 > 00 00 00 01 8E  fine step");
  EXPECT_EQ(lines[10], "# close");
}

}  // namespace
}  // namespace pelmo

namespace pelmo {
namespace {

// Whether the radio transmits is the link's to know, from every frame it carries: transmit
// frames whoever sends them, and flag byte 1 of every flags reply whoever asks for it.
TEST_F(RadioLinkTest, TheTransmitStateFollowsTransmitFramesAndFlagsReplies) {
  EXPECT_FALSE(link.transmitting());
  link.Send(Transmit(true));
  EXPECT_TRUE(link.transmitting());
  link.Send(Transmit(false));
  EXPECT_FALSE(link.transmitting());

  radio.state().flags = {0x88, 0, 0, 0x10, 0x00};  // transmitting, keyed at the radio
  link.Send(ReadFlags());
  link.ReadReply(1);
  EXPECT_TRUE(link.transmitting());
  link.ReadReply(4);
  EXPECT_TRUE(link.transmitting()) << "only flag byte 1 says so";
  radio.state().flags = {0x08, 0, 0, 0x10, 0x00};
  link.Send(ReadFlags());
  link.ReadReply(5);
  EXPECT_FALSE(link.transmitting());
}

// Before the process stops: transmit off at once, also inside an exchange, whose reply still
// comes whole; the link stays open. Nothing is sent for a radio that is not transmitting.
TEST_F(RadioLinkTest, BeforeAStopATransmittingRadioIsUnkeyedAtOnce) {
  link.UnkeyBeforeStop();
  EXPECT_EQ(radio.FramesText(), Strings{});

  link.Send(Transmit(true));
  link.Send(ReadMeter());
  link.ReadReply(1);
  link.UnkeyBeforeStop();
  EXPECT_EQ(radio.FramesText(), (Strings{"00 00 00 01 0F", "00 00 00 00 F7", "00 00 00 00 0F"}));
  EXPECT_FALSE(link.transmitting());
  EXPECT_EQ(link.ReadReply(4).size(), 4u);
  EXPECT_TRUE(link.is_open());
}

// Closing the link never leaves the radio keyed, whichever way the program goes; a flags reply
// that says "receive" after the program keyed it (noise on the line, say) does not count for it.
TEST_F(RadioLinkTest, ClosingUnkeysATransmittingRadioFirst) {
  link.Send(Transmit(true));
  radio.state().flags = {0x08, 0, 0, 0x10, 0x00};
  link.Send(ReadFlags());
  link.ReadReply(5);
  EXPECT_FALSE(link.transmitting());
  EXPECT_TRUE(link.may_be_transmitting());
  radio.ClearFrames();
  link.CloseLink();
  EXPECT_EQ(radio.FramesText(), Strings{"00 00 00 00 0F"});
}

}  // namespace
}  // namespace pelmo
