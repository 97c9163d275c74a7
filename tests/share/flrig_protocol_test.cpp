/*
 * Feeds flrig calls to AnswerFlrigCall together with a session and radio readings made up in
 * memory, so no socket or radio takes part. Each answer, a value or a fault, and the radio frames
 * that come with it are turned into text and compared by Check. The session carries the chosen VFO
 * from one call to the next, so tests that keep one session depend on the order of their checks,
 * while the table tests start a new one for each row. The FlrigXml tests cover the layer around
 * this: parsing a request into a call and writing an answer as a response document.
 */
#include "share/flrig_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "share/flrig_xml.h"

namespace pelmo {
namespace {

using Strings = std::vector<std::string>;
using V = FlrigValue;

// Main VFO 14.195.00 USB 2.4 kHz, sub 7.050.00 RTTY upper side 500 Hz; receiving, split off;
// the meter byte at 105.
RigReadings Radio() {
  RigReadings readings;
  // The first number counts steps of 10 Hz: 1'419'500 here is the 14195000 that rig.get_vfo
  // answers.
  readings.main = VfoReading{1'419'500, 1, 0};
  // The filter byte carries two things: 128 turns mode 5 from RTTY(L) into RTTY(U), and the 2
  // below it gives the 500 Hz width.
  readings.sub = VfoReading{705'000, 5, 128 + 2};
  readings.flags = FlagsReading{0x08, 0x20, 0x00};
  // Read as an S-meter value while receiving, where 105 comes out as 56; the power meter then
  // answers 0.
  readings.meter = 105;
  return readings;
}

// A value as the table writes it: 'text', 7 (an int), 7.5d, [a, b]; a fault as "fault: text".
std::string Text(const FlrigValue& value) {
  switch (value.kind) {
    case FlrigValue::Kind::kInt:
    // A boolean prints like an int, so a table row cannot tell the two kinds apart.
    case FlrigValue::Kind::kBool:
      return std::to_string(value.integer);
    case FlrigValue::Kind::kDouble:
      // std::to_string writes six decimals, so 7.5 comes out as 7.500000d.
      return std::to_string(value.real) + "d";
    case FlrigValue::Kind::kArray: {
      std::string text = "[";
      for (size_t i = 0; i < value.items.size(); ++i) {
        text += (i > 0 ? ", " : "") + Text(value.items[i]);
      }
      return text + "]";
    }
    // Both kinds leave the switch for the quoted text below, so a kOther value looks like a string
    // in a table.
    case FlrigValue::Kind::kString:
    case FlrigValue::Kind::kOther:
      break;
  }
  return "'" + value.text + "'";
}

std::string Text(const FlrigAnswer& answer) {
  // A value, when present, wins over the fault text. The fault code is not part of the result, so
  // the tables do not check it.
  return answer.value ? Text(*answer.value) : "fault: " + answer.fault_string;
}

Strings FramesOf(const FlrigAnswer& answer) {
  Strings frames;
  // Frames keep their order, each as hex bytes with spaces between, such as "00 74 40 01 0A".
  for (const Frame& frame : answer.frames) frames.push_back(FrameText(frame));
  return frames;
}

// One call and what must come of it: the answer in the notation of Text, and the frames in order.
// An empty frame list is a claim too, that the call sends nothing to the radio.
struct Case {
  std::string method;
  std::vector<FlrigValue> params;
  std::string answer;
  Strings frames;
};

// The session may be changed by the call and is passed on to the next check. The readings are
// const, so a set does not show up in a later get unless the test changes them itself. The method
// name goes into the failure message because table rows share these lines.
void Check(const Case& c, FlrigSession& session, const RigReadings& readings) {
  const FlrigAnswer answer = AnswerFlrigCall({c.method, c.params}, session, readings);
  EXPECT_EQ(Text(answer), c.answer) << c.method;
  EXPECT_EQ(FramesOf(answer), c.frames) << c.method;
}

// The sub VFO is addressed in two ways. A frequency gets another last byte, 8A in place of 0A; a
// mode keeps 0C and has 0x80 added to its fourth byte, so PKT(L), 0A, becomes 8A for
// rig.set_modeB.
TEST(FlrigProtocol, AnswersAndFramesOfEachMethodAsFlrigGivesThem) {
  // Frequency frames hold 10 Hz steps as decimal digit pairs, lowest pair first: 14074000 Hz is
  // 01407400 steps, sent as 00 74 40 01. The odd 5 Hz of 14074055 are cut off, not rounded up,
  // giving 05 as the first byte. A frequency of 99999 or 30000001 Hz sends no frame, yet the
  // answer is the same empty string as after a set that went out.
  const Case cases[] = {
      {"main.get_version", {}, "'1.4.7'", {}},
      {"rig.get_xcvr", {}, "'FT-1000/D'", {}},
      // Frequencies are strings of Hz; sets take a double and answer nothing.
      {"rig.get_vfo", {}, "'14195000'", {}},
      {"rig.get_vfoA", {}, "'14195000'", {}},
      {"rig.get_vfoB", {}, "'7050000'", {}},
      {"rig.set_vfo", {V::Double(14074000)}, "''", {"00 74 40 01 0A"}},
      {"rig.set_vfoA", {V::Double(14074055)}, "''", {"05 74 40 01 0A"}},
      {"rig.set_vfoB", {V::Double(7074000)}, "''", {"00 74 70 00 8A"}},
      {"rig.set_frequency", {V::Double(14250000)}, "1", {"00 50 42 01 0A"}},
      {"main.set_frequency", {V::Double(14250000)}, "''", {"00 50 42 01 0A"}},
      {"rig.set_vfo", {V::String("14074000")}, "fault: type error", {}},
      {"rig.set_vfo", {V::Int(14074000)}, "fault: type error", {}},
      {"rig.set_vfo", {}, "''", {}},
      {"rig.set_vfo", {V::Double(99999)}, "''", {}},
      {"rig.set_vfo", {V::Double(30000001)}, "''", {}},
      // flrig's names for the radio's modes; a set it carried out says 1, one it did not ''.
      {"rig.get_mode", {}, "'USB'", {}},
      {"rig.get_modeA", {}, "'USB'", {}},
      {"rig.get_modeB", {}, "'RTTY(U)'", {}},
      {"rig.get_modes",
       {},
       "['LSB', 'USB', 'CW2.4', 'CW500', 'AM6.0', 'AM2.4', 'FM1', 'FM2', 'RTTY(L)', 'RTTY(U)', "
       "'PKT(L)', 'PKT(FM)']",
       {}},
      {"rig.set_mode", {V::String("LSB")}, "1", {"00 00 00 00 0C"}},
      {"rig.set_modeA", {V::String("CW500")}, "1", {"00 00 00 03 0C"}},
      {"rig.set_modeB", {V::String("PKT(L)")}, "1", {"00 00 00 8A 0C"}},
      {"rig.set_mode", {V::String("FM2")}, "1", {"00 00 00 06 0C"}},
      {"rig.set_mode", {V::String("CW")}, "''", {}},
      {"rig.set_mode", {V::Int(1)}, "fault: type error", {}},
      {"rig.get_sideband", {}, "'U'", {}},
      // Bandwidths: the width and an empty high edge; sets take an index into the list.
      {"rig.get_bw", {}, "['2400', '']", {}},
      {"rig.get_bwB", {}, "['500', '']", {}},
      {"rig.get_bws", {}, "[['Bandwidth', '2400', '2000', '500', '250', '6000']]", {}},
      {"rig.set_bw", {V::Int(1)}, "''", {"00 00 00 01 8C"}},
      {"rig.set_bw", {V::Int(3)}, "''", {"00 00 00 03 8C"}},
      {"rig.set_bw", {V::Int(4)}, "''", {"00 00 00 00 8C"}},
      {"rig.set_bw", {V::Int(500)}, "''", {"00 00 00 02 8C"}},
      {"rig.set_bw", {V::Int(1800)}, "''", {"00 00 00 01 8C"}},
      {"rig.set_bw", {V::Int(50)}, "''", {}},
      {"rig.set_bw", {V::String("500")}, "fault: type error", {}},
      // PTT, split, the VFO in use.
      {"rig.get_ptt", {}, "0", {}},
      {"rig.set_ptt", {V::Int(1)}, "''", {"00 00 00 01 0F"}},
      {"rig.set_ptt", {V::Int(0)}, "''", {"00 00 00 00 0F"}},
      {"rig.set_ptt", {V::String("1")}, "fault: type error", {}},
      {"rig.set_ptt", {V::Double(1)}, "fault: type error", {}},
      {"rig.get_split", {}, "0", {}},
      {"rig.set_split", {V::Int(1)}, "''", {"00 00 00 01 01"}},
      {"rig.set_split", {V::Int(0)}, "''", {"00 00 00 00 01"}},
      {"rig.set_split", {V::String("1")}, "fault: type error", {}},
      {"rig.get_AB", {}, "'A'", {}},
      {"rig.set_AB", {V::String("C")}, "''", {}},
      // Meters: flrig's 0 to 100 S-meter, watts while transmitting.
      {"rig.get_smeter", {}, "'56'", {}},
      {"rig.get_pwrmeter", {}, "'0'", {}},
      {"rig.get_pwrmeter_scale", {}, "1", {}},
      {"rig.get_swrmeter", {}, "'0'", {}},
      {"rig.get_notch", {}, "0", {}},
      {"rig.get_info",
       {},
       "'R:FT-1000/D\nT:R\nFA:14195000\nM:USB\nL:2400\nU:\nN:0\nVol:0\nMic:0\nRfg:0\n'",
       {}},
      // What flrig does not have.
      {"rig.set_bwA", {V::Int(500)}, "fault: rig.set_bwA: unknown method name", {}},
      {"rig.no_such", {}, "fault: rig.no_such: unknown method name", {}},
  };
  // In the bandwidth rows a small number is an index into the rig.get_bws list, counted after its
  // title, so 1 is 2000 and 4 is 6000. A number beyond the list is taken as a width: 500 sends the
  // frame of 500, 1800 that of 2000, and 50 sends nothing.
  for (const Case& c : cases) {
    // A new session for each row keeps VFO A in use, whatever an earlier row chose.
    FlrigSession session;
    Check(c, session, Radio());
  }
}

TEST(FlrigProtocol, ModesAndWidthsReadFromTheRecord) {
  struct Reading {
    uint8_t mode;
    uint8_t filter;
    std::string name;
    std::string width;
  };
  // The mode number alone does not settle the name. In mode 2 filters 2 and 3 are both CW500 but
  // differ in width, 500 and 250; in mode 3 filter 0 is AM6.0 and 4 is AM2.4. Filter 100 is 0x64,
  // whose low three bits are 4, and it reads as 4 does. With 128 set, mode 6 becomes PKT(FM).
  const Reading readings[] = {
      {0, 0, "LSB", "2400"},     {2, 0, "CW2.4", "2400"},     {2, 2, "CW500", "500"},
      {2, 3, "CW500", "250"},    {3, 0, "AM6.0", "6000"},     {3, 4, "AM2.4", "2400"},
      {3, 100, "AM2.4", "2400"}, {4, 0, "FM1", "2400"},       {5, 2, "RTTY(L)", "500"},
      {6, 0, "PKT(L)", "2400"},  {6, 128, "PKT(FM)", "2400"},
  };
  for (const Reading& r : readings) {
    // Only the main VFO is altered; a new session has A in use, so the methods without a letter
    // read it.
    RigReadings radio = Radio();
    radio.main->mode = r.mode;
    radio.main->filter = r.filter;
    FlrigSession session;
    Check({"rig.get_mode", {}, "'" + r.name + "'", {}}, session, radio);
    Check({"rig.get_bw", {}, "['" + r.width + "', '']", {}}, session, radio);
  }
}

// In AM a width goes out as a mode frame ending in 0C, not as the 8C frame used in USB. Index 1,
// 2000 Hz, sends mode byte 05 and index 4, 6000 Hz, sends 04.
TEST(FlrigProtocol, AmPassbandsComeWithTheirMode) {
  RigReadings radio = Radio();
  radio.main->mode = 3;
  FlrigSession session;
  Check({"rig.set_bw", {V::Int(1)}, "''", {"00 00 00 05 0C"}}, session, radio);
  Check({"rig.set_bw", {V::Int(4)}, "''", {"00 00 00 04 0C"}}, session, radio);
}

TEST(FlrigProtocol, SetAbChoosesTheVfoOfTheMethodsWithoutALetter) {
  // One session for the whole test: the checks up to the switch back to A rely on the B chosen
  // first. The choice lives in the session and sends no frame.
  FlrigSession session;
  Check({"rig.set_AB", {V::String("B")}, "''", {}}, session, Radio());
  Check({"rig.get_AB", {}, "'B'", {}}, session, Radio());
  Check({"rig.get_vfo", {}, "'7050000'", {}}, session, Radio());
  Check({"rig.get_mode", {}, "'RTTY(U)'", {}}, session, Radio());
  Check({"rig.set_vfo", {V::Double(7074000)}, "''", {"00 74 70 00 8A"}}, session, Radio());
  // USB is 01 for the main VFO; with B in use 0x80 is added, giving 81. The width frame below gets
  // 80 in the same way.
  Check({"rig.set_mode", {V::String("USB")}, "1", {"00 00 00 81 0C"}}, session, Radio());
  Check({"rig.set_bw", {V::Int(0)}, "''", {"00 00 00 80 8C"}}, session, Radio());
  // A method that names its VFO ignores the choice, so A is still read while B is in use.
  Check({"rig.get_vfoA", {}, "'14195000'", {}}, session, Radio());
  // The needs follow the session too: with B in use rig.get_vfo asks for the sub record and leaves
  // the main one alone.
  EXPECT_EQ(FlrigNeedsOf({"rig.get_vfo", {}}, session).sub, true);
  EXPECT_EQ(FlrigNeedsOf({"rig.get_vfo", {}}, session).main, false);
  Check({"rig.set_AB", {V::String("A")}, "''", {}}, session, Radio());
  Check({"rig.get_vfo", {}, "'14195000'", {}}, session, Radio());
}

TEST(FlrigProtocol, TransmittingSplitAndTheMeters) {
  RigReadings radio = Radio();
  // With both bits set the radio reads as transmitting and as split, which the first two checks
  // confirm.
  radio.flags->flag1 = 0x80 | 0x01;
  // One meter byte has two readings: signal strength while receiving and power while transmitting.
  // Byte 154 is 85 on the S-meter and 130 watts. The watts do not grow in proportion: 97 gives 59,
  // while 255 gives 200.
  struct Meter {
    uint8_t meter;
    std::string smeter;
    std::string watts;
  };
  // flrig's readings of this radio's S-meter: 37 is 17, 54 is 27, 97 is 52.
  const Meter meters[] = {{0, "5", "0"},      {15, "5", "5"},   {37, "17", "13"},
                          {54, "27", "20"},   {97, "52", "59"}, {154, "85", "130"},
                          {255, "100", "200"}};
  FlrigSession session;
  Check({"rig.get_ptt", {}, "1", {}}, session, radio);
  Check({"rig.get_split", {}, "1", {}}, session, radio);
  // The byte is still 105 here, but while transmitting it is no signal strength, so the S-meter
  // answers 0.
  Check({"rig.get_smeter", {}, "'0'", {}}, session, radio);
  for (const Meter& m : meters) {
    radio.meter = m.meter;
    Check({"rig.get_pwrmeter", {}, "'" + m.watts + "'", {}}, session, radio);
    // The S-meter needs a radio that is receiving, so the same byte goes into fresh readings
    // without the transmit flags.
    RigReadings receiving = Radio();
    receiving.meter = m.meter;
    Check({"rig.get_smeter", {}, "'" + m.smeter + "'", {}}, session, receiving);
  }
  radio.meter = 105;
  // Against the report of the receiving radio only the T line changes, from R to X; the split does
  // not alter FA.
  Check({"rig.get_info",
         {},
         "'R:FT-1000/D\nT:X\nFA:14195000\nM:USB\nL:2400\nU:\nN:0\nVol:0\nMic:0\nRfg:0\n'",
         {}},
        session, radio);
}

TEST(FlrigProtocol, KeyingAndTuningAreRefusedWhileTheProgramTunesTheRadio) {
  RigReadings radio = Radio();
  radio.keying_refused = true;
  FlrigSession session;
  Check({"rig.set_ptt", {V::Int(1)}, "fault: rig.set_ptt: the radio is busy tuning", {}}, session,
        radio);
  // Releasing the key is let through even now, since refusing it could leave a transmitter on the
  // air.
  Check({"rig.set_ptt", {V::Int(0)}, "''", {"00 00 00 00 0F"}}, session, radio);
  // Nor may a client tune it: the scan would be thrown off its course.
  Check(
      {"rig.set_vfo", {V::Double(14060000.0)}, "fault: rig.set_vfo: the radio is busy tuning", {}},
      session, radio);
  Check({"rig.set_mode", {V::String("LSB")}, "fault: rig.set_mode: the radio is busy tuning", {}},
        session, radio);
  Check({"rig.set_split", {V::Int(1)}, "fault: rig.set_split: the radio is busy tuning", {}},
        session, radio);
}

TEST(FlrigProtocol, BeforeTheRadioOnlyWhatNeedsNoRadioIsAnswered) {
  // Not ready and not answering are different faults: radio_ready false gives "not connected",
  // while default readings, ready but empty, give "did not answer" at the end of this test.
  RigReadings none;
  none.radio_ready = false;
  const Case cases[] = {
      {"main.get_version", {}, "'1.4.7'", {}},
      {"rig.get_xcvr", {}, "'FT-1000/D'", {}},
      {"rig.get_AB", {}, "'A'", {}},
      {"rig.get_pwrmeter_scale", {}, "1", {}},
      {"rig.get_bws", {}, "[['Bandwidth', '2400', '2000', '500', '250', '6000']]", {}},
      {"rig.get_vfo", {}, "fault: rig.get_vfo: the radio is not connected", {}},
      {"rig.set_ptt", {V::Int(1)}, "fault: rig.set_ptt: the radio is not connected", {}},
      {"rig.get_ptt", {}, "fault: rig.get_ptt: the radio is not connected", {}},
      {"rig.nothing", {}, "fault: rig.nothing: unknown method name", {}},
  };
  for (const Case& c : cases) {
    FlrigSession session;
    Check(c, session, none);
    // The expectation comes from the row itself: FlrigNeedsRadio must be true for just the rows
    // that fault with "not connected". An unknown method needs no radio, so its own fault comes
    // first.
    EXPECT_EQ(FlrigNeedsRadio({c.method, c.params}),
              c.answer.find("not connected") != std::string::npos)
        << c.method;
  }
  // Without the readings asked for there is nothing true to say.
  FlrigSession session;
  Check({"rig.get_vfo", {}, "fault: rig.get_vfo: the radio did not answer", {}}, session,
        RigReadings{});
}

TEST(FlrigProtocol, ListsTheMethodsItServes) {
  FlrigSession session;
  const FlrigAnswer answer = AnswerFlrigCall({"system.listMethods", {}}, session, RigReadings{});
  // The loop below dereferences the value, so a fault has to end the test here.
  ASSERT_TRUE(answer.value);
  Strings names;
  for (const FlrigValue& item : answer.value->items) names.push_back(item.text);
  for (const std::string method : {"main.get_version", "rig.get_vfo", "rig.set_vfoA", "rig.get_bws",
                                   "rig.set_ptt", "rig.get_pwrmeter_scale", "system.listMethods"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), method), names.end()) << method;
  }
  // The names above are a sample, so a new method needs no change there, but it must keep the
  // whole list in sorted order.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(FlrigXml, ReadsCallsAsHamlibAndPythonSendThem) {
  // Hamlib's client: a processing instruction of its own, untyped strings.
  const std::optional<FlrigCall> hamlib = ParseFlrigCall(
      "<?xml version=\"1.0\"?>\r\n<?clientid=\"hamlib(53466)\"?>\r\n<methodCall><methodName>"
      "rig.set_modeA</methodName>\r\n<params><param><value>USB</value></param></params>"
      "</methodCall>\r\n");
  ASSERT_TRUE(hamlib);
  EXPECT_EQ(hamlib->method, "rig.set_modeA");
  // XML-RPC takes a value without a type element as a string, so USB must arrive equal to a typed
  // one.
  EXPECT_EQ(hamlib->params, std::vector<FlrigValue>{V::String("USB")});
  const std::optional<FlrigCall> typed = ParseFlrigCall(
      "<?xml version='1.0'?><methodCall><methodName>rig.set_vfoB</methodName><params>"
      "<param><value><double>14080000.000000</double></value></param><param><value><i4>7</i4>"
      "</value></param><param><value><string>x</string></value></param><param><value>"
      "<boolean>1</boolean></value></param></params></methodCall>");
  ASSERT_TRUE(typed);
  // Ends the test on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(typed->params.size(), 4U);
  EXPECT_EQ(typed->params[0], V::Double(14080000));
  EXPECT_EQ(typed->params[1], V::Int(7));
  EXPECT_EQ(typed->params[2], V::String("x"));
  EXPECT_EQ(typed->params[3].kind, FlrigValue::Kind::kBool);
  // A call without a params element is valid and gives an empty list.
  const std::optional<FlrigCall> bare = ParseFlrigCall(
      "<?xml version=\"1.0\"?><methodCall><methodName>rig.get_ptt</methodName>"
      "</methodCall>");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->params.empty());
  // Nothing at all, plain text, a call that is never closed and a document with another root all
  // give no call instead of a partly filled one.
  for (const std::string_view garbage :
       {"", "garbage", "<methodCall><methodName>x</methodName>", "<methodResponse/>"}) {
    EXPECT_FALSE(ParseFlrigCall(garbage)) << garbage;
  }
}

// Wraps a value as a successful answer; the fault fields and the frames keep their defaults.
FlrigAnswer Answering(FlrigValue value) {
  FlrigAnswer answer;
  answer.value = std::move(value);
  return answer;
}

TEST(FlrigXml, WritesValuesAndFaultsThatHamlibsClientReads) {
  const std::string value =
      FlrigResponseXml(Answering(V::Array({V::String("2400"), V::String("")})));
  EXPECT_NE(value.find("<methodResponse>"), std::string::npos) << value;
  EXPECT_NE(value.find("<value><array><data>"), std::string::npos) << value;
  EXPECT_NE(value.find("<value><string>2400</string></value>"), std::string::npos) << value;
  // An empty string untyped, as flrig writes it: Hamlib's client reads a typed one as text.
  EXPECT_NE(value.find("<value></value>"), std::string::npos) << value;
  EXPECT_EQ(value.find("<string></string>"), std::string::npos) << value;
  EXPECT_NE(FlrigResponseXml(Answering(V::Int(1))).find("<value><i4>1</i4></value>"),
            std::string::npos);
  // No value is set, and that makes the writer produce a fault document.
  FlrigAnswer fault;
  fault.fault_code = -1;
  fault.fault_string = "rig.x: unknown method name";
  const std::string faulted = FlrigResponseXml(fault);
  EXPECT_NE(faulted.find("<fault>"), std::string::npos) << faulted;
  EXPECT_NE(faulted.find("<i4>-1</i4>"), std::string::npos) << faulted;
  EXPECT_NE(faulted.find("rig.x: unknown method name"), std::string::npos) << faulted;
  // Text in a string value is escaped, never taken for markup.
  const std::string info = FlrigResponseXml(Answering(V::String("a<b&c\n")));
  EXPECT_NE(info.find("a&lt;b&amp;c"), std::string::npos) << info;
}

}  // namespace
}  // namespace pelmo
