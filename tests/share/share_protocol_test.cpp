#include "share/share_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmo {
namespace {

using Strings = std::vector<std::string>;

// Main VFO 14.195.00 USB 2.4 kHz, sub 7.050.00 RTTY upper side 500 Hz, clarifiers off; receiving,
// split off, dials unlocked; the S-meter at S9 + 5 dB.
RigReadings Radio() {
  RigReadings readings;
  readings.main = VfoReading{1'419'500, 1, 0};
  readings.sub = VfoReading{705'000, 5, 128 + 2};
  readings.flags = FlagsReading{0x08, 0x20, 0x00};
  readings.meter = 105;  // S9 + 5 dB
  return readings;
}

struct Exchange {
  std::string answer;
  Strings frames;
};

// Every request in what a client sent, each answered in turn, as the endpoint reads them.
Exchange Ask(std::string_view sent, ShareSession& session, const RigReadings& readings = Radio()) {
  Exchange exchange;
  while (true) {
    const ShareParse parse = NextShareRequest(sent, true);
    if (parse.consumed == 0) return exchange;
    sent.remove_prefix(parse.consumed);
    const ShareAnswer answer = AnswerShareRequest(parse.request, session, readings);
    exchange.answer += answer.text;
    for (const Frame& frame : answer.frames) exchange.frames.push_back(FrameText(frame));
  }
}

TEST(ShareProtocol, AnswersAndFramesOfEachRequest) {
  struct Case {
    std::string line;
    std::string answer;
    Strings frames;
  };
  const Case cases[] = {
      {"f", "14195000\n", {}},
      {"\\get_freq", "14195000\n", {}},
      {"m", "USB\n2400\n", {}},
      {"v", "VFOA\n", {}},
      {"t", "0\n", {}},
      {"s", "0\nVFOA\n", {}},
      {"i", "0\n", {}},
      {"\\chk_vfo", "0\n", {}},
      {"\\get_powerstat", "1\n", {}},
      // rigctld closes this get's short answer with its code too.
      {"\\get_lock_mode", "0\nRPRT 0\n", {}},
      {"+\\get_lock_mode", "get_lock_mode:\nLocked: 0\nRPRT 0\n", {}},
      {"F 14250000", "RPRT 0\n", {"00 50 42 01 0A"}},
      {"F 7074000.4\r", "RPRT 0\n", {"00 74 70 00 0A"}},
      {"I 14260000", "RPRT 0\n", {"00 60 42 01 8A"}},
      {"M USB 2400", "RPRT 0\n", {"00 00 00 01 0C", "00 00 00 00 8C"}},
      {"M LSB 1800", "RPRT 0\n", {"00 00 00 00 0C", "00 00 00 01 8C"}},
      {"M CW 500", "RPRT 0\n", {"00 00 00 02 0C", "00 00 00 02 8C"}},
      {"M RTTYR 0", "RPRT 0\n", {"00 00 00 09 0C", "00 00 00 00 8C"}},
      {"M PKTLSB 100", "RPRT 0\n", {"00 00 00 0A 0C", "00 00 00 03 8C"}},
      {"M USB -1", "RPRT 0\n", {"00 00 00 01 0C"}},
      {"M USB 12014200000", "RPRT 0\n", {"00 00 00 01 0C", "00 00 00 00 8C"}},
      {"M USB -2", "RPRT -1\n", {}},
      {"M AM 6000", "RPRT 0\n", {"00 00 00 04 0C"}},
      {"M AM 2400", "RPRT 0\n", {"00 00 00 05 0C"}},
      {"M FM 0", "RPRT 0\n", {"00 00 00 06 0C"}},
      {"M PKTFM 0", "RPRT 0\n", {"00 00 00 0B 0C"}},
      {"T 1", "RPRT 0\n", {"00 00 00 01 0F"}},
      {"T 0", "RPRT 0\n", {"00 00 00 00 0F"}},
      {"S 1 VFOB", "RPRT 0\n", {"00 00 00 01 01"}},
      {"S 0 VFOA", "RPRT 0\n", {"00 00 00 00 01"}},
      {"V VFOA", "RPRT 0\n", {}},
      // Split mode is the sub VFO's; the clarifier is RIT (receive) and XIT (transmit).
      {"x", "RTTYR\n500\n", {}},
      {"+x", "get_split_mode:\nTX Mode: RTTYR\nTX Passband: 500\nRPRT 0\n", {}},
      {"X USB -1", "RPRT 0\n", {"00 00 00 81 0C"}},
      {"X CW 500", "RPRT 0\n", {"00 00 00 82 0C", "00 00 00 82 8C"}},
      {"j", "0\n", {}},
      {"z", "0\n", {}},
      {"+j", "get_rit:\nRIT: 0\nRPRT 0\n", {}},
      {"J 100", "RPRT 0\n", {"00 00 00 01 09", "10 00 00 FF 09"}},
      {"J -155", "RPRT 0\n", {"00 00 00 01 09", "15 00 FF FF 09"}},
      {"J 0", "RPRT 0\n", {"00 00 00 00 09"}},
      {"Z 9990", "RPRT 0\n", {"00 00 00 81 09", "99 09 00 FF 09"}},
      {"Z 0", "RPRT 0\n", {"00 00 00 80 09"}},
      {"+Z 300", "set_xit: 300\nRPRT 0\n", {"00 00 00 81 09", "30 00 00 FF 09"}},
      {"J 10000", "RPRT -1\n", {}},
      {"Z abc", "RPRT -1\n", {}},
      // The S-meter as pelmo's meter box shows it, in dB over S9; the dial lock.
      {"l STRENGTH", "5\n", {}},
      {"+l STRENGTH", "get_level: STRENGTH\n5\nRPRT 0\n", {}},
      {"l AF", "RPRT -1\n", {}},
      {"u LOCK", "0\n", {}},
      {"+u LOCK", "get_func: LOCK\n0\nRPRT 0\n", {}},
      {"U LOCK 1", "RPRT 0\n", {"00 00 00 01 04"}},
      {"U LOCK 0", "RPRT 0\n", {"00 00 00 00 04"}},
      {"U LOCK 2", "RPRT 0\n", {"00 00 00 01 04"}},
      {"U LOCK on", "RPRT -1\n", {}},
      {"u NB", "RPRT -1\n", {}},
      {"U NB 1", "RPRT -11\n", {}},
      {"q", "RPRT 0\n", {}},
      // Long answers: each value named, '+' a line each, another mark between them.
      {"+f", "get_freq:\nFrequency: 14195000\nRPRT 0\n", {}},
      {";m", "get_mode:;Mode: USB;Passband: 2400;RPRT 0\n", {}},
      {"+F 14074000", "set_freq: 14074000\nRPRT 0\n", {"00 74 40 01 0A"}},
      {"+\\chk_vfo", "ChkVFO: 0\n", {}},
      // Refused: values the radio cannot take, commands not served, garbage.
      {"F 30000001", "RPRT -1\n", {}},
      {"F 99999", "RPRT -1\n", {}},
      {"F abc", "RPRT -1\n", {}},
      {"F nan", "RPRT -1\n", {}},
      {"M PKTUSB 2400", "RPRT -1\n", {}},
      {"M CWR 500", "RPRT -1\n", {}},
      {"T 4", "RPRT -1\n", {}},
      {"V MEM", "RPRT -1\n", {}},
      {"+S 2 VFOB", "set_split_vfo: 2 VFOB\nRPRT -1\n", {}},
      {"\\get_fr", "RPRT -11\n", {}},
      {"L AF 0.5", "RPRT -11\n", {}},
      {"\\send_morse CQ", "RPRT -11\n", {}},
      {"yzw", "RPRT -11\n", {}},
      {"\x01\xff", "RPRT -11\n", {}},
      {"F \x01", "RPRT -11\n", {}},
  };
  for (const Case& c : cases) {
    ShareSession session;
    const Exchange got = Ask(c.line, session);
    EXPECT_EQ(got.answer, c.answer) << c.line;
    EXPECT_EQ(got.frames, c.frames) << c.line;
  }
}

// What other programs ask to learn the radio: each VFO, both with split, the VFOs and modes there
// are; and the operations the radio has frames for, the rest refused as rigctld refuses them.
TEST(ShareProtocol, TheRadiosVfosModesAndOperations) {
  struct Case {
    std::string line;
    std::string answer;
    Strings frames;
  };
  const Case cases[] = {
      {"\\get_vfo_info VFOA", "14195000\nUSB\n2400\n0\n0\n", {}},
      {"\\get_vfo_info VFOB", "7050000\nRTTYR\n500\n0\n0\n", {}},
      {"\\get_vfo_info xx", "14195000\nUSB\n2400\n0\n0\n", {}},
      {"+\\get_vfo_info VFOB",
       "get_vfo_info: VFOB\nFreq: 7050000\nMode: RTTYR\nWidth: 500\nSplit: 0\nSatMode: 0\nRPRT 0\n",
       {}},
      {"\\get_vfo_list", "VFOA VFOB \n", {}},
      {"+\\get_vfo_list", "get_vfo_list:\nVFOs: VFOA VFOB \nRPRT 0\n", {}},
      {"\\get_rig_info",
       "VFO=VFOA Freq=14195000 Mode=USB Width=2400 RX=1 TX=1\n"
       "VFO=VFOB Freq=7050000 Mode=RTTYR Width=500 RX=0 TX=0\n"
       "Split=0 SatMode=0\nRig=FT-1000D\nApp=pelmo\nVersion=20210506 1.0.0\nCRC=0x8ac6c398\n\n",
       {}},
      {"G CPY", "RPRT 0\n", {"00 00 00 00 85"}},
      {"G XCHG", "RPRT 0\n", {"00 00 00 01 05"}},
      {"G TOGGLE", "RPRT 0\n", {"00 00 00 01 05"}},
      {"G UP", "RPRT 0\n", {"00 00 00 00 8E"}},
      {"G DOWN", "RPRT 0\n", {"00 00 00 01 8E"}},
      {"G TUNE", "RPRT 0\n", {"00 00 00 00 82"}},
      {"+G CPY", "vfo_op: CPY\nRPRT 0\n", {"00 00 00 00 85"}},
      {"G FROM_VFO", "RPRT -11\n", {}},
      {"G BAND_UP", "RPRT -11\n", {}},
      {"G foo", "RPRT -1\n", {}},
      // Hamlib's other names of the packet and reversed RTTY modes.
      {"M FM-D 0", "RPRT 0\n", {"00 00 00 0B 0C"}},
      {"M LSB-D 0", "RPRT 0\n", {"00 00 00 0A 0C", "00 00 00 00 8C"}},
      {"M RTTY-R 500", "RPRT 0\n", {"00 00 00 09 0C", "00 00 00 02 8C"}},
  };
  for (const Case& c : cases) {
    ShareSession session;
    const Exchange got = Ask(c.line, session);
    EXPECT_EQ(got.answer, c.answer) << c.line;
    EXPECT_EQ(got.frames, c.frames) << c.line;
  }
  RigReadings split = Radio();
  split.flags->flag1 |= 0x01;
  ShareSession session;
  EXPECT_EQ(
      Ask("\\get_rig_info", session, split).answer,
      "VFO=VFOA Freq=14195000 Mode=USB Width=2400 RX=1 TX=0\n"
      "VFO=VFOB Freq=7050000 Mode=RTTYR Width=500 RX=0 TX=1\n"
      "Split=1 SatMode=0\nRig=FT-1000D\nApp=pelmo\nVersion=20210506 1.0.0\nCRC=0xe36a375a\n\n");
  EXPECT_EQ(Ask("\\get_vfo_info VFOA", session, split).answer, "14195000\nUSB\n2400\n1\n0\n");
  // The tuner tunes on a carrier: no more than PTT while the program tunes the radio.
  split.keying_refused = true;
  EXPECT_EQ(Ask("G TUNE", session, split).answer, "RPRT -1\n");
}

// The capabilities and the modes need no radio; each is one answer, ending as rigctld ends it.
TEST(ShareProtocol, CapabilitiesAndModesAreAnsweredBeforeTheRadio) {
  RigReadings none;
  none.radio_ready = false;
  ShareSession session;
  for (const std::string line : {"\\dump_caps", "1"}) {
    const std::string caps = Ask(line, session, none).answer;
    EXPECT_TRUE(caps.starts_with("Caps dump for model: 1003\nModel name:\tFT-1000D\n")) << line;
    EXPECT_TRUE(caps.ends_with("\nOverall backend warnings: 0   \nRPRT 0\n")) << line;
    EXPECT_NE(caps.find("\nVFO Ops: CPY XCHG UP DOWN TUNE TOGGLE \n"), std::string::npos);
  }
  const std::string modes = Ask("\\get_modes", session, none).answer;
  EXPECT_TRUE(
      modes.starts_with("AM CW USB LSB RTTY FM FM-D RTTYR RTTY-R PKTLSB LSB-D PKTFM\n"
                        "Bandwidths:\n\tAM\tNormal: 6.0000 kHz,\tNarrow: 2.4000 kHz,"))
      << modes;
  EXPECT_EQ(Ask("+\\get_modes", session, none).answer, "get_modes:\nModes: " + modes + "RPRT 0\n");
  EXPECT_EQ(Ask("\\get_vfo_list", session, none).answer, "VFOA VFOB \n");
  EXPECT_EQ(Ask("\\get_vfo_info VFOA G CPY \\get_rig_info", session, none).answer,
            "RPRT -6\nRPRT -6\nRPRT -6\n");
}

// Without split the radio has no transmit frequency of its own; in split it is the sub VFO's.
TEST(ShareProtocol, TheSplitFrequencyIsTheSubVfosOnlyInSplit) {
  RigReadings readings = Radio();
  ShareSession session;
  EXPECT_EQ(Ask("i +i", session, readings).answer, "0\nget_split_freq:\nTX Frequency: 0\nRPRT 0\n");
  readings.flags->flag1 |= 0x01;
  EXPECT_EQ(Ask("i", session, readings).answer, "7050000\n");
}

// Before the radio has identified itself, what needs no radio is answered as ever, and the rest
// gets the error of a radio out of reach without a frame.
TEST(ShareProtocol, BeforeTheRadioIsThereOnlyWhatNeedsNoRadioIsAnswered) {
  RigReadings none;
  none.radio_ready = false;
  ShareSession session;
  EXPECT_EQ(Ask("\\chk_vfo", session, none).answer, "0\n");
  EXPECT_TRUE(Ask("\\dump_state", session, none).answer.ends_with("\ndone\n"));
  for (const std::string line : {"f", "t", "v", "\\get_powerstat", "F 14250000", "T 1"}) {
    const Exchange got = Ask(line, session, none);
    EXPECT_EQ(got.answer, "RPRT -6\n") << line;
    EXPECT_EQ(got.frames, Strings{}) << line;
  }
  EXPECT_EQ(Ask("+f", session, none).answer, "get_freq:\nRPRT -6\n");
  EXPECT_EQ(Ask("q", session, none).answer, "RPRT 0\n");
}

TEST(ShareProtocol, ModeAndPassbandFromTheRecord) {
  struct Case {
    uint8_t mode;
    uint8_t filter;
    std::string answer;
  };
  const Case cases[] = {
      {0, 1, "LSB\n2000\n"},    {2, 3, "CW\n250\n"},       {3, 0, "AM\n6000\n"},
      {3, 4, "AM\n2400\n"},     {3, 100, "AM\n2400\n"},    {4, 0, "FM\n8000\n"},
      {5, 2, "RTTY\n500\n"},    {5, 129, "RTTYR\n2000\n"}, {6, 3, "PKTLSB\n250\n"},
      {6, 128, "FM-D\n8000\n"}, {7, 0, "None\n2400\n"},
  };
  for (const Case& c : cases) {
    RigReadings readings = Radio();
    readings.main = VfoReading{1'419'500, c.mode, c.filter};
    ShareSession session;
    EXPECT_EQ(Ask("m", session, readings).answer, c.answer) << int{c.mode} << " " << int{c.filter};
  }
}

TEST(ShareProtocol, TheChosenVfoIsTheOneFrequencyAndModeAddress) {
  ShareSession session;
  EXPECT_EQ(Ask("V VFOB", session).answer, "RPRT 0\n");
  EXPECT_EQ(Ask("v", session).answer, "VFOB\n");
  EXPECT_EQ(Ask("f", session).answer, "7050000\n");
  EXPECT_EQ(Ask("m", session).answer, "RTTYR\n500\n");
  EXPECT_EQ(Ask("F 7040000", session).frames, Strings{"00 40 70 00 8A"});
  EXPECT_EQ(Ask("M CW 500", session).frames, (Strings{"00 00 00 82 0C", "00 00 00 82 8C"}));
  EXPECT_EQ(Ask("V currVFO", session).answer, "RPRT 0\n");
  EXPECT_EQ(Ask("v", session).answer, "VFOB\n");
  EXPECT_EQ(Ask("J 100", session).frames, (Strings{"00 00 00 01 89", "10 00 00 FF 89"}));
  EXPECT_EQ(Ask("U LOCK 1", session).frames, Strings{"00 00 00 81 04"});
  EXPECT_EQ(Ask("V Main", session).answer, "RPRT 0\n");
  EXPECT_EQ(Ask("f", session).answer, "14195000\n");
}

// RIT is the offset while the receive clarifier is on, XIT while the transmit one is; both share
// the one offset.
TEST(ShareProtocol, RitAndXitFromTheClarifier) {
  struct Case {
    uint8_t clarifier;
    int offset_10hz;
    std::string answer;
  };
  const Case cases[] = {
      {0, 25, "0\n0\n"},        {2, 25, "250\n0\n"}, {1, -15, "0\n-150\n"},
      {3, 999, "9990\n9990\n"}, {6, 10, "100\n0\n"},
  };
  for (const Case& c : cases) {
    RigReadings readings = Radio();
    readings.main->clarifier = c.clarifier;
    readings.main->offset_10hz = c.offset_10hz;
    ShareSession session;
    EXPECT_EQ(Ask("j z", session, readings).answer, c.answer) << int{c.clarifier};
  }
}

TEST(ShareProtocol, TheMeterAndTheDialLockAsTheRadioReportsThem) {
  RigReadings readings = Radio();
  ShareSession session;
  for (const auto& [meter, db] : {std::pair{0, "-54"}, {95, "0"}, {80, "-6"}, {255, "75"}}) {
    readings.meter = static_cast<uint8_t>(meter);
    EXPECT_EQ(Ask("l STRENGTH", session, readings).answer, std::string(db) + "\n") << meter;
  }
  readings.flags = FlagsReading{0x08, 0x28, 0x80};  // main and sub dials locked
  EXPECT_EQ(Ask("u LOCK", session, readings).answer, "1\n");
  readings.flags = FlagsReading{0x08, 0x20, 0x80};  // the sub dial only
  EXPECT_EQ(Ask("u LOCK V VFOB u LOCK", session, readings).answer, "0\nRPRT 0\n1\n");
}

TEST(ShareProtocol, FlagsGiveTransmitAndSplit) {
  RigReadings readings = Radio();
  readings.flags = FlagsReading{0x89, 0x20, 0x00};  // transmitting in split
  ShareSession session;
  EXPECT_EQ(Ask("t", session, readings).answer, "1\n");
  EXPECT_EQ(Ask("s", session, readings).answer, "1\nVFOB\n");
}

// While a loop of the program tunes the radio, PTT on is refused and nothing is sent; PTT off
// is still taken.
// While a loop of the program tunes the radio (a scan), a client may neither key it nor tune it:
// a frequency or mode set in between would throw the scan off its course. Gets and PTT off are
// taken.
TEST(ShareProtocol, PttOnAndSetsAreRefusedWhileTheProgramTunesTheRadio) {
  RigReadings readings = Radio();
  readings.keying_refused = true;
  ShareSession session;
  for (const std::string line :
       {"T 1", "T 2", "T 3", "F 14050000", "M LSB 2400", "S 1 VFOB", "I 7074000", "X USB -1",
        "J 300", "Z 100", "G UP", "G CPY", "G XCHG", "G TUNE", "U LOCK 1"}) {
    const Exchange got = Ask(line, session, readings);
    EXPECT_EQ(got.answer, "RPRT -1\n") << line;
    EXPECT_EQ(got.frames, Strings{}) << line;
  }
  const Exchange off = Ask("T 0", session, readings);
  EXPECT_EQ(off.answer, "RPRT 0\n");
  EXPECT_EQ(off.frames, Strings{"00 00 00 00 0F"});
  const Exchange get = Ask("f", session, readings);
  EXPECT_EQ(get.answer, "14195000\n");
}

TEST(ShareProtocol, EachRequestNeedsOnlyWhatItAnswersFrom) {
  ShareSession on_a;
  ShareSession on_b{ShareVfo::kB};
  const auto needs = [](const std::string& line, const ShareSession& session) {
    const ReadingNeeds n = NeedsOf(NextShareRequest(line, true).request, session);
    return std::string(n.main ? "M" : "") + (n.sub ? "S" : "") + (n.flags ? "F" : "") +
           (n.meter ? "R" : "");
  };
  EXPECT_EQ(needs("f", on_a), "M");
  EXPECT_EQ(needs("m", on_b), "S");
  EXPECT_EQ(needs("i", on_a), "SF");
  EXPECT_EQ(needs("t", on_a), "F");
  EXPECT_EQ(needs("s", on_b), "F");
  EXPECT_EQ(needs("x", on_a), "S");
  EXPECT_EQ(needs("j", on_b), "S");
  EXPECT_EQ(needs("z", on_a), "M");
  EXPECT_EQ(needs("u LOCK", on_a), "F");
  EXPECT_EQ(needs("l STRENGTH", on_a), "R");
  EXPECT_EQ(needs("l AF", on_a), "");
  EXPECT_EQ(needs("\\get_vfo_info VFOB", on_a), "SF");
  EXPECT_EQ(needs("\\get_vfo_info currVFO", on_b), "SF");
  EXPECT_EQ(needs("\\get_rig_info", on_a), "MSF");
  EXPECT_EQ(needs("G CPY", on_a), "");
  for (const std::string line : {"F 14250000", "v", "\\dump_state", "T 1", "yzw"}) {
    EXPECT_EQ(needs(line, on_a), "") << line;
  }
  // Without the reading it needs there is nothing true to answer.
  RigReadings nothing;
  EXPECT_EQ(Ask("f", on_a, nothing).answer, "RPRT -11\n");
}

TEST(ShareProtocol, DumpStateIsWhatHamlibsNetworkClientReads) {
  ShareSession session;
  const std::string text = Ask("\\dump_state", session).answer;
  // The protocol version first, the key=value part last, ending in "done".
  EXPECT_EQ(text.rfind("1\n1003\n0\n100000.000000 30000000.000000 0x153f", 0), 0u);
  EXPECT_TRUE(text.ends_with("\ndone\n"));
  EXPECT_NE(text.find("\nptt_type=0x1\n"), std::string::npos);
  EXPECT_NE(text.find("\nvfo_ops=0x1863\n"), std::string::npos);
  // The clarifier's reach, no preamplifier or attenuator, LOCK read and set, STRENGTH read.
  EXPECT_NE(text.find("\n9990\n9990\n1200\n0\n\n\n0x10000\n0x10000\n0x40000000\n0x0\n0x0\n0x0\n"),
            std::string::npos);
  EXPECT_EQ(Ask("+\\dump_state", session).answer, "dump_state:\n" + text + "RPRT 0\n");
}

}  // namespace
}  // namespace pelmo
