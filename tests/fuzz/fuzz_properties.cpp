// One check per parser of outside input, kept together so that the seeded tests and the
// libFuzzer programs run exactly the same properties.
#include "tests/fuzz/fuzz_properties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "app/platform_options.h"
#include "calldb/adif_file.h"
#include "calldb/contact_log.h"
#include "common/record_syntax.h"
#include "device/ascii_text.h"
#include "device/device_error.h"
#include "device/number_text.h"
#include "device/screen_model.h"
#include "device/sound/voc_file.h"
#include "device/sound/wav_file.h"
#include "device/terminal/terminal_keys.h"
#include "device/visible_text.h"
#include "link/command_set.h"
#include "link/meter_decoding.h"
#include "link/status_decoding.h"
#include "memory/memory_file.h"
#include "scan/scan_digits.h"
#include "scan/scan_file.h"
#include "setup/config_file.h"
#include "share/flrig_protocol.h"
#include "share/flrig_xml.h"
#include "share/share_protocol.h"
#include "sim/radio_model.h"
#include "sim/simulated_radio.h"
#include "sim/state_file.h"

namespace pelmo::fuzz {

namespace {

// Findings quote the input; a long one is cut, the fuzzer keeps the whole of it.
constexpr size_t kShownChars = 200;

Finding Fail(std::string what) { return what; }

std::string Shown(std::string_view text) { return "\"" + VisibleText(text, kShownChars) + "\""; }

bool HoldsQuote(std::string_view field) { return field.find('"') != std::string_view::npos; }

// --- the keyboard ---------------------------------------------------------------------------

Finding CheckTerminalKeys(std::string_view input) {
  TerminalKeyDecoder decoder;
  double now_s = 0;
  std::vector<KeyPress> keys;
  for (const char byte : input) {
    // Every few bytes a pause longer than the ESC time-out, as a slow typist makes.
    now_s += (static_cast<uint8_t>(byte) % 7 == 0) ? 0.2 : 0.001;
    for (const KeyPress& k : decoder.Flush(now_s)) keys.push_back(k);
    for (const KeyPress& k : decoder.Feed(static_cast<uint8_t>(byte), now_s)) keys.push_back(k);
  }
  for (const KeyPress& k : decoder.Finish()) keys.push_back(k);
  if (decoder.Deadline()) return Fail("a sequence is still pending after Finish");
  for (const KeyPress& k : keys) {
    // A press is a character or an extended key with its scan code, never neither.
    if (k.ch == 0 && k.scan == 0) return Fail("a press with neither character nor scan code");
  }
  if (keys.size() > input.size()) return Fail("more presses than bytes");

  // All bytes at once, nothing after them: what the scripts' KeysFromTerminalBytes gives.
  TerminalKeyDecoder together;
  std::vector<KeyPress> at_once;
  for (const char byte : input) {
    for (const KeyPress& k : together.Feed(static_cast<uint8_t>(byte), 0)) at_once.push_back(k);
  }
  for (const KeyPress& k : together.Finish()) at_once.push_back(k);
  if (at_once != KeysFromTerminalBytes(input)) {
    return Fail("KeysFromTerminalBytes differs from feeding the bytes together");
  }
  return std::nullopt;
}

// --- VOLK.CFG and pelmo.ini -------------------------------------------------------------------

std::array<const std::string*, 4> FieldsOf(const ConfigFields& fields) {
  return {&fields.com_port, &fields.meter_reset, &fields.voice, &fields.sam};
}

Finding CheckConfigLine(std::string_view input) {
  // The configuration is the file's first line.
  const std::vector<std::string_view> lines = FileLines(input);
  const std::string_view line = lines.empty() ? std::string_view() : lines.front();
  const ConfigFields fields = ParseConfigLine(line);
  bool quoted = false;
  for (const std::string* field : FieldsOf(fields)) {
    if (field->size() > line.size()) return Fail("a field longer than its line");
    quoted = quoted || HoldsQuote(*field);
  }
  // A number too large for a double reads as infinity, which as a limit means "never thin the
  // meter" as any huge one does; no text may make it NaN, which no comparison would take.
  if (std::isnan(LeadingNumber(fields.meter_reset))) {
    return Fail("meter reset " + Shown(fields.meter_reset) + " reads as NaN");
  }
  // What the set-up dialog writes back reads as the same four fields.
  if (quoted) return std::nullopt;
  const std::string written = FormatConfigLine(fields);
  const ConfigFields again = ParseConfigLine(written);
  for (size_t i = 0; i < 4; ++i) {
    if (*FieldsOf(again)[i] != *FieldsOf(fields)[i]) {
      return Fail("field " + std::to_string(i + 1) + " written as " + Shown(written) +
                  " reads back as " + Shown(*FieldsOf(again)[i]));
    }
  }
  return std::nullopt;
}

Finding CheckIniFile(std::string_view input) {
  // The command line names the directory and the front-end; it wins over whatever the file says.
  const std::vector<std::string> args = {"--dir", "/nonexistent-station", "--ui", "headless"};
  const OptionsResult result = ParsePlatformOptions(
      args, [&](const std::filesystem::path&) -> IniText { return std::string(input); });
  if (const auto* error = std::get_if<OptionsError>(&result)) {
    // One line for standard error, whatever the file held.
    if (error->message.empty()) return Fail("an empty error message");
    if (error->message.find('\n') != std::string::npos) {
      return Fail("error message of more than one line: " + Shown(error->message));
    }
    return std::nullopt;
  }
  const PlatformOptions& options = std::get<PlatformOptions>(result);
  if (options.station_dir != "/nonexistent-station") return Fail("the file moved the directory");
  if (options.ui != UiKind::kHeadless) return Fail("the file overrode --ui");
  return std::nullopt;
}

// --- the simulator's files and line ---------------------------------------------------------

Finding CheckStateFile(std::string_view input) {
  const sim::StateParse parsed = sim::ParseState(input);
  if (!parsed.state) {
    if (parsed.error.empty()) return Fail("refused without a reason");
    return std::nullopt;
  }
  // What was accepted writes back to a file that reads as the same state.
  const std::string text = sim::StateText(*parsed.state);
  const sim::StateParse again = sim::ParseState(text);
  if (!again.state) return Fail("the written state is refused: " + again.error);
  if (sim::StateText(*again.state) != text) return Fail("the written state reads back otherwise");
  return std::nullopt;
}

sim::Frame FrameAt(std::string_view bytes, size_t at) {
  sim::Frame frame{};
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(bytes[at + i]);
  return frame;
}

int ReplyLengthOf(const sim::Frame& frame) { return ReplyLength(frame); }

Finding CheckRadioFrames(std::string_view input) {
  sim::RadioModel radio;
  double now_s = 0;
  for (size_t at = 0; at + sim::kFrameBytes <= input.size(); at += sim::kFrameBytes) {
    const sim::Frame frame = FrameAt(input, at);
    now_s += 0.05;
    const std::vector<uint8_t> reply = radio.HandleFrame(frame, now_s);
    // The program reads replies by length alone: the radio must answer exactly that many.
    if (static_cast<int>(reply.size()) != ReplyLengthOf(frame)) {
      return Fail(HexBytes(frame.data(), frame.size()) + " answered with " +
                  std::to_string(reply.size()) + " bytes");
    }
  }
  return std::nullopt;
}

// The simulator's frame reader takes the line's bytes in writes of any size at any time. The
// input is a list of writes: a byte for the pause before it (in milliseconds; 255 stands for a
// client that leaves and another that opens the line), a byte for its length, then its bytes.
// Whatever the writes, every frame made of five bytes that came close enough together is
// answered, and with exactly the reply length of the command table: the replies that come out
// add up to what the frames ask for.
constexpr uint8_t kClientChange = 255;

Finding CheckSimFrameReader(std::string_view input) {
  sim::SimOptions options;
  options.paced = false;
  sim::SimulatedRadio radio(options);
  std::vector<uint8_t> frame;
  double frame_start_s = 0;
  double now_s = 0;
  size_t owed = 0;
  size_t received = 0;
  std::array<uint8_t, 64> out{};
  const auto drain = [&] {
    for (size_t got = 1; got > 0;) {
      got = radio.Transmit(out, now_s);
      received += got;
    }
  };
  size_t at = 0;
  while (at + 2 <= input.size()) {
    const auto pause = static_cast<uint8_t>(input[at]);
    const size_t length =
        std::min<size_t>(static_cast<uint8_t>(input[at + 1]), input.size() - at - 2);
    at += 2;
    if (pause == kClientChange) {
      drain();
      radio.ResetFrame();
      frame.clear();
    } else {
      now_s += pause / 1000.0;
    }
    const std::string_view bytes = input.substr(at, length);
    at += length;
    radio.Receive({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, now_s);
    for (const char byte : bytes) {
      if (!frame.empty() && now_s - frame_start_s > sim::kPartialFrameSeconds) frame.clear();
      if (frame.empty()) frame_start_s = now_s;
      frame.push_back(static_cast<uint8_t>(byte));
      if (frame.size() == sim::kFrameBytes) {
        owed +=
            static_cast<size_t>(ReplyLength({frame[0], frame[1], frame[2], frame[3], frame[4]}));
        frame.clear();
      }
    }
    drain();
    if (received != owed) {
      return Fail(std::to_string(received) + " reply bytes for frames that ask for " +
                  std::to_string(owed));
    }
  }
  return std::nullopt;
}

// --- the radio's replies --------------------------------------------------------------------

// The status area's fields are fixed: texts that do not fill them leave old characters behind,
// texts that overfill them run into the next field.
constexpr size_t kStripWidth = 10;
constexpr size_t kModeWidth = 5;
constexpr size_t kFilterWidthMost = 9;  // FM's blank is one wider than the filter texts
constexpr size_t kFrequencyFieldWidth = 9;
constexpr int64_t kWidestInField10Hz = 9'999'999;  // 99.999.99 MHz
constexpr size_t kDualWidth = 21;
constexpr size_t kVfoWidth = 3;
// A number text of a frequency or an offset: sign, seven digits and a point (the offset's and
// the record frequency's values have no leading zeros after the point).
constexpr size_t kNumberTextMost = 10;

Finding CheckDecodedRecord(std::span<const uint8_t> record, StripForm form) {
  const DecodedRecord decoded = DecodeRecord(record, form);
  if (decoded.strip_text.size() != kStripWidth) return Fail("strip text of another width");
  if (decoded.mode_text && decoded.mode_text->size() != kModeWidth) {
    return Fail("mode text of another width");
  }
  if (decoded.filter_text && decoded.filter_text->size() > kFilterWidthMost) {
    return Fail("filter text too wide");
  }
  const int64_t shown = decoded.shown_freq_10hz();
  const std::string field = FrequencyFieldText(shown);
  // A frequency the field holds fills it exactly; a wider one is marked.
  const bool fits = shown >= 0 && shown <= kWidestInField10Hz;
  const bool marked = field.front() == '%';
  if (fits ? field.size() != kFrequencyFieldWidth || marked
           : field.size() != kFrequencyFieldWidth && !marked) {
    return Fail("frequency " + std::to_string(shown) + " shown as " + Shown(field));
  }
  // The offset text is a number text with two blanks behind it.
  if (OffsetText(decoded.offset_10hz).size() > kNumberTextMost + 2) {
    return Fail("offset text too wide: " + Shown(OffsetText(decoded.offset_10hz)));
  }
  if (FrequencyMhzText(decoded.freq_10hz).size() > kNumberTextMost) {
    return Fail("frequency text too wide: " + Shown(FrequencyMhzText(decoded.freq_10hz)));
  }
  return std::nullopt;
}

// The input as the replies of one poll pass: both VFOs' records (32 bytes), then the flags.
Finding CheckStatusReply(std::string_view input) {
  std::array<uint8_t, 2 * kRecordBytes + 5> reply{};
  std::copy_n(input.begin(), std::min(input.size(), reply.size()), reply.begin());
  const std::span<const uint8_t> bytes(reply);
  for (const StripForm form : {StripForm::kMain, StripForm::kSub}) {
    if (Finding f = CheckDecodedRecord(bytes.first(kRecordBytes), form)) return f;
    if (Finding f = CheckDecodedRecord(bytes.subspan(kRecordBytes, kRecordBytes), form)) return f;
    // A record cut short decodes its missing bytes as zero.
    if (Finding f = CheckDecodedRecord(bytes.first(std::min<size_t>(input.size(), 9)), form)) {
      return f;
    }
  }
  const std::span<const uint8_t> flags = bytes.subspan(2 * kRecordBytes);
  const DecodedFlags decoded = DecodeFlags(flags[0], flags[1], flags[2]);
  if (decoded.dual_text.size() != kDualWidth) return Fail("dual text of another width");
  if (decoded.vfo_text && decoded.vfo_text->size() != kVfoWidth) {
    return Fail("VFO text of another width");
  }
  return std::nullopt;
}

// The opcodes a sharing client's request may put on the line: frequency (main, sub), mode,
// bandwidth, transmit, split, clarifier (main, sub), dial lock.
constexpr std::array<uint8_t, 13> kShareOpcodes = {
    opcode::kSetMainFrequency, opcode::kSetSubFrequency, opcode::kSetMode,   opcode::kSetBandwidth,
    opcode::kTransmit,         opcode::kSplit,           opcode::kClarifier, opcode::kSubClarifier,
    opcode::kDialLock,         opcode::kCopyAToB,        opcode::kSwapVfos,  opcode::kFineStep,
    opcode::kTunerStart};
// No answer but the radio's state description comes near this.
constexpr size_t kShareAnswerMost = 4096;

// The first eight bytes are the radio's readings (main and sub VFO mode and filter, the flags,
// which readings are there); the rest are request lines of one client, as the endpoint takes
// them (a line too long ends the client).
Finding CheckShareRequest(std::string_view input) {
  std::array<uint8_t, 8> head{};
  std::copy_n(input.begin(), std::min(input.size(), head.size()), head.begin());
  input.remove_prefix(std::min(input.size(), head.size()));
  RigReadings readings;
  if (head[7] & 1) readings.main = VfoReading{1'419'500, head[0], head[1]};
  if (head[7] & 2) readings.sub = VfoReading{705'000, head[2], head[3]};
  if (head[7] & 4) readings.flags = FlagsReading{head[4], head[5], head[6]};
  if (head[7] & 8) readings.meter = head[0];
  if ((head[7] & 16) != 0 && readings.main) readings.main->clarifier = head[1];
  ShareSession session;
  for (const std::string_view line : FileLines(input)) {
    if (line.size() > kMaxShareLineBytes) return std::nullopt;
  }
  while (true) {
    const ShareParse parse = NextShareRequest(input, true);
    if (parse.consumed == 0) break;
    if (parse.consumed > input.size()) return Fail("a request past the end of " + Shown(input));
    const std::string_view line = input.substr(0, parse.consumed);
    input.remove_prefix(parse.consumed);
    const ShareAnswer answer = AnswerShareRequest(parse.request, session, readings);
    if (parse.request.command == ShareCommand::kNone) {
      if (!answer.text.empty()) return Fail("an answer to blanks " + Shown(line));
      continue;
    }
    if (answer.text.empty() || answer.text.back() != '\n') {
      return Fail("answer to " + Shown(line) + " is not whole lines");
    }
    if (answer.text.size() > kShareAnswerMost) return Fail("answer too long to " + Shown(line));
    for (const char c : answer.text) {
      const auto byte = static_cast<unsigned char>(c);
      // Tabs lay out the capability and mode lists, as rigctld's do.
      if ((byte < 0x20 || byte > 0x7E) && c != '\n' && c != '\t') {
        return Fail("a byte other than printable ASCII in the answer to " + Shown(line));
      }
    }
    if (answer.frames.size() > 2) return Fail("more than two frames for " + Shown(line));
    for (const Frame& frame : answer.frames) {
      if (std::find(kShareOpcodes.begin(), kShareOpcodes.end(), frame[4]) == kShareOpcodes.end()) {
        return Fail("frame " + FrameText(frame) + " for " + Shown(line));
      }
    }
    if (answer.close) break;
  }
  return std::nullopt;
}

// The first byte says which readings are there (as for ShareRequest); the rest is the body of an
// HTTP request to flrig's endpoint. A body that is a call gets a value or a fault, at most one
// frame of those a sharing client may send, and a whole response.
Finding CheckFlrigCall(std::string_view input) {
  const uint8_t which = input.empty() ? 0 : static_cast<uint8_t>(input.front());
  if (!input.empty()) input.remove_prefix(1);
  RigReadings readings;
  if (which & 1) readings.main = VfoReading{1'419'500, which, 0};
  if (which & 2) readings.sub = VfoReading{705'000, 5, which};
  if (which & 4) readings.flags = FlagsReading{which, 0, 0};
  if (which & 8) readings.meter = which;
  readings.radio_ready = (which & 16) == 0;
  const std::optional<FlrigCall> call = ParseFlrigCall(input);
  if (!call) return std::nullopt;
  FlrigSession session;
  const FlrigAnswer answer = AnswerFlrigCall(*call, session, readings);
  if (answer.value.has_value() == !answer.fault_string.empty()) {
    return Fail("neither a value nor a fault, or both, for " + Shown(call->method));
  }
  if (answer.frames.size() > 1) return Fail("more than one frame for " + Shown(call->method));
  for (const Frame& frame : answer.frames) {
    if (std::find(kShareOpcodes.begin(), kShareOpcodes.end(), frame[4]) == kShareOpcodes.end()) {
      return Fail("frame " + FrameText(frame) + " for " + Shown(call->method));
    }
  }
  if (FlrigResponseXml(answer).find("</methodResponse>") == std::string::npos) {
    return Fail("no whole response for " + Shown(call->method));
  }
  return std::nullopt;
}

// Meter texts are nine characters; one row's is ten, its last blank beyond the field.
constexpr size_t kMeterTextMost = 10;

// Every byte is a meter reading as the 0xF7 reply gives it; the readings are summed and
// averaged as the meter box does.
Finding CheckMeterReply(std::string_view input) {
  double sum = 0;
  int count = 0;
  for (const char byte : input) {
    const double reading = static_cast<uint8_t>(byte);
    sum += reading;
    ++count;
    for (const bool transmitting : {false, true}) {
      // Every whole reading has its text; an average between two rows may have none.
      const auto text = MeterScaleText(reading, transmitting);
      if (!text) return Fail("no meter text for " + std::to_string(byte & 0xff));
      if (text->size() > kMeterTextMost) return Fail("meter text too wide: " + Shown(*text));
      const auto average_text = MeterScaleText(sum / count, transmitting);
      if (average_text && average_text->size() > kMeterTextMost) {
        return Fail("meter text too wide: " + Shown(*average_text));
      }
    }
  }
  return std::nullopt;
}

// --- the program's files --------------------------------------------------------------------

Finding CheckMemoryFile(std::string_view input) {
  MemoryRecordReader reader{std::string(input), "FUZZ.MEM"};
  for (;;) {
    MemoryFileRecord record;
    try {
      record = reader.Next();
    } catch (const DeviceError& error) {
      const int number = error.number();
      if (number == kErrPastEndOfFile || number == kErrTypeMismatch ||
          number == kErrIllegalFunctionCall) {
        return std::nullopt;
      }
      return Fail("error " + std::to_string(number) + " reading a memory file");
    }
    // Only a record fit for the radio's commands is handed out, and its line reads back the same.
    if (record.channel < 1 || record.channel > kMemoryChannels) {
      return Fail("channel " + std::to_string(record.channel) + " handed out");
    }
    const std::string line = MemoryFileLine(record.channel, record.record);
    MemoryRecordReader again{line + "\r\n", "LINE.MEM"};
    if (again.Next() != record || !again.AtEnd()) {
      return Fail("the line " + Shown(line) + " reads back otherwise");
    }
  }
}

std::string WithoutQuotes(std::string text) {
  std::erase(text, '"');
  return text;
}

ScanEntry WithoutQuotes(ScanEntry entry) {
  for (std::string& digit : entry.start_digits) digit = WithoutQuotes(digit);
  for (std::string& digit : entry.stop_digits) digit = WithoutQuotes(digit);
  for (std::string& digit : entry.step_digits) digit = WithoutQuotes(digit);
  for (std::string* field :
       {&entry.step_text, &entry.mode_key, &entry.loop_count, &entry.description}) {
    *field = WithoutQuotes(*field);
  }
  return entry;
}

Finding CheckScanEntry(std::string_view line, const ScanEntry& entry) {
  // A digit field of a hand-edited file still makes a frequency digit.
  for (const auto* digits : {&entry.start_digits, &entry.stop_digits}) {
    for (const int value : DigitValues(*digits)) {
      if (value < 0 || value > 9) return Fail("digit value " + std::to_string(value));
    }
  }
  for (const std::string& digit : entry.step_digits) {
    if (DigitValue(digit) < 0 || DigitValue(digit) > 9) return Fail("step digit out of range");
  }
  // Written back, the entry reads as itself (a double quote cannot be written and is left out).
  const std::string written = FormatScanLine(entry);
  if (written.size() < 2 || written.substr(written.size() - 2) != "\r\n") {
    return Fail("a scan line without its CR LF");
  }
  const std::vector<std::string_view> lines = FileLines(written);
  if (lines.size() != 1) return Fail("entry of " + Shown(line) + " written as several lines");
  const std::optional<ScanEntry> again = ParseScanLine(lines.front());
  if (!again || *again != WithoutQuotes(entry)) {
    return Fail("the entry of " + Shown(line) + " written as " + Shown(written) +
                " reads back otherwise");
  }
  return std::nullopt;
}

Finding CheckScanFile(std::string_view input) {
  for (const std::string_view line : FileLines(input)) {
    const std::optional<ScanEntry> entry = ParseScanLine(line);
    if (!entry) {
      if (!WithoutOuterBlanks(line).empty()) return Fail("no entry from " + Shown(line));
      continue;
    }
    if (Finding f = CheckScanEntry(line, *entry)) return f;
  }
  return std::nullopt;
}

// A record of the contact log or the prefix file: its fields are made of the line's own
// characters, and a record without double quotes in its fields reads back from what the record
// writer makes of it.
Finding CheckRecordLine(std::string_view line, const std::vector<std::string>& fields) {
  size_t characters = 0;
  for (const std::string& field : fields) characters += field.size();
  if (characters > line.size()) return Fail("fields longer than the line " + Shown(line));
  if (fields.size() > line.size() + 1) return Fail("more fields than commas in " + Shown(line));
  if (std::any_of(fields.begin(), fields.end(), HoldsQuote)) return std::nullopt;
  const std::string written = FormatRecord(fields);
  if (ParseRecord(written) != fields) {
    return Fail("the record of " + Shown(line) + " written as " + Shown(written) +
                " reads back otherwise");
  }
  return std::nullopt;
}

constexpr size_t kLogDateField = 4;
constexpr std::string_view kEveryDate = "**-**-**";

Finding CheckLogFile(std::string_view input) {
  for (const std::string_view line : FileLines(input)) {
    const std::vector<std::string> fields = ParseRecord(line);
    if (Finding f = CheckRecordLine(line, fields)) return f;
    // The print filter of wildcards takes every record, and a record's own date takes it too.
    const std::string date = fields.size() > kLogDateField ? fields[kLogDateField] : "";
    if (!LogDateMatches(kEveryDate, date))
      return Fail(Shown(kEveryDate) + " refuses " + Shown(date));
    if (!LogDateMatches(date, date)) return Fail("the date " + Shown(date) + " refuses itself");
  }
  return std::nullopt;
}

// Every tag of a record pelmo wrote is followed by as many bytes as its length says, then by the
// blank before the next tag.
Finding CheckWrittenLengths(std::string_view record) {
  size_t at = 0;
  while ((at = record.find('<', at)) != std::string_view::npos) {
    const size_t close = record.find('>', at);
    if (close == std::string_view::npos) return Fail("a written tag without '>'");
    const std::string_view tag = record.substr(at + 1, close - at - 1);
    if (tag == "EOR") return std::nullopt;
    const size_t colon = tag.find(':');
    if (colon == std::string_view::npos) return Fail("a written tag without a length");
    const size_t length = std::stoul(std::string(tag.substr(colon + 1)));
    at = close + 1 + length;
    if (at >= record.size() || record[at] != ' ') {
      return Fail("the length of " + std::string(tag) + " is not its data's");
    }
  }
  return Fail("a written record without <EOR>");
}

Finding CheckAdifFile(std::string_view input) {
  const AdifRead read = ReadAdif(input);
  if (read.fault) {
    if (!read.contacts.empty()) return Fail("a fault came with contacts");
    const auto lines = static_cast<size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
    if (read.fault->line < 1 || read.fault->line > lines) {
      return Fail("the fault's line " + std::to_string(read.fault->line) + " is not in the text");
    }
    return std::nullopt;
  }
  for (const LoggedContact& contact : read.contacts) {
    if (const auto fault = AdifFaultOf(contact))
      return Fail("a contact read is refused: " + *fault);
    const std::string record = AdifRecordText(contact);
    if (Finding f = CheckWrittenLengths(record)) return f;
    const AdifRead again = ReadAdif(AdifHeaderText() + record);
    if (again.fault) return Fail("a written record does not read back: " + again.fault->reason);
    if (again.contacts != std::vector<LoggedContact>{contact}) {
      return Fail("a written record reads back as another contact: " + Shown(record));
    }
    const std::vector<std::string> fields = FieldsOfContact(contact);
    if (ParseRecord(FormatRecord(fields)) != fields) {
      return Fail("a contact read does not stand as a line of the log: " + Shown(record));
    }
  }
  return std::nullopt;
}

Finding CheckPrefixFile(std::string_view input) {
  for (const std::string_view line : FileLines(input)) {
    if (Finding f = CheckRecordLine(line, ParseRecord(line))) return f;
  }
  return std::nullopt;
}

// --- the screen -----------------------------------------------------------------------------

Finding CheckScreenText(std::string_view input) {
  ScreenModel screen;
  screen.SetGraphicsMode();
  constexpr size_t kPiece = 7;
  for (size_t at = 0; at < input.size(); at += kPiece) {
    const auto byte = static_cast<uint8_t>(input[at]);
    screen.Locate(1 + byte % ScreenModel::kRows, 1 + byte % ScreenModel::kCols);
    screen.PutText(input.substr(at, kPiece), byte % 2 == 0);
    screen.Draw(input.substr(at, kPiece));
    if (screen.cursor_row() < 1 || screen.cursor_row() > ScreenModel::kRows ||
        screen.cursor_col() < 1 || screen.cursor_col() > ScreenModel::kCols + 1) {
      return Fail("cursor at " + std::to_string(screen.cursor_row()) + "," +
                  std::to_string(screen.cursor_col()));
    }
  }
  return std::nullopt;
}

// --- voice files ----------------------------------------------------------------------------

// A decoded voice file plays at a rate a sound output can take, for no longer than a prompt may
// last; a refused one says why.
Finding CheckDecodedSound(const SoundDecode& decoded) {
  if (const auto* fault = std::get_if<DecodeFault>(&decoded)) {
    if (fault->message.empty()) return Fail("refused without a reason");
    return std::nullopt;
  }
  const DecodedSound& sound = std::get<DecodedSound>(decoded);
  if (sound.rate_hz < kMinSoundRateHz || sound.rate_hz > kMaxSoundRateHz) {
    return Fail("rate " + std::to_string(sound.rate_hz));
  }
  if (sound.samples.size() > MaxSoundSamples(sound.rate_hz)) {
    return Fail(std::to_string(sound.samples.size()) + " samples");
  }
  return std::nullopt;
}

// The header of a Creative Voice File of version 1.10 with its data right behind it.
constexpr size_t kVocHeaderBytes = 26;
std::string GoodVocHeader() {
  constexpr uint16_t kVersion = 0x010A;
  constexpr auto kCheck = static_cast<uint16_t>(~kVersion + 0x1234);
  std::string header("Creative Voice File\x1a", 20);
  for (const uint16_t value : {uint16_t{kVocHeaderBytes}, kVersion, kCheck}) {
    header += static_cast<char>(value & 0xff);
    header += static_cast<char>(value >> 8);
  }
  return header;
}

Finding CheckVocFile(std::string_view input) {
  if (Finding f = CheckDecodedSound(DecodeVocFile(input))) return f;
  // Most mutations spoil the header; with a good one in its place they reach the blocks.
  if (input.size() <= kVocHeaderBytes) return std::nullopt;
  return CheckDecodedSound(
      DecodeVocFile(GoodVocHeader() + std::string(input.substr(kVocHeaderBytes))));
}

Finding CheckWavFile(std::string_view input) {
  const SoundDecode decoded = DecodeWavFile(input);
  if (Finding f = CheckDecodedSound(decoded)) return f;
  // Every sample of a WAV file takes at least one byte of it.
  if (const auto* sound = std::get_if<DecodedSound>(&decoded)) {
    if (sound->samples.size() > input.size()) return Fail("more samples than bytes");
  }
  return std::nullopt;
}

constexpr auto kTargets = std::to_array<Target>({
    {"TerminalKeys", CheckTerminalKeys},
    {"ConfigLine", CheckConfigLine},
    {"IniFile", CheckIniFile},
    {"StateFile", CheckStateFile},
    {"RadioFrames", CheckRadioFrames},
    {"SimFrameReader", CheckSimFrameReader},
    {"StatusReply", CheckStatusReply},
    {"MeterReply", CheckMeterReply},
    {"ShareRequest", CheckShareRequest},
    {"FlrigCall", CheckFlrigCall},
    {"MemoryFile", CheckMemoryFile},
    {"ScanFile", CheckScanFile},
    {"AdifFile", CheckAdifFile},
    {"LogFile", CheckLogFile},
    {"PrefixFile", CheckPrefixFile},
    {"ScreenText", CheckScreenText},
    {"VocFile", CheckVocFile},
    {"WavFile", CheckWavFile},
});

}  // namespace

std::span<const Target> Targets() { return kTargets; }

const Target* FindTarget(std::string_view name) {
  for (const Target& target : kTargets) {
    if (target.name == name) return &target;
  }
  return nullptr;
}

int RunFuzzInput(std::string_view target_name, const uint8_t* data, size_t size) {
  const Target* target = FindTarget(target_name);
  if (target == nullptr) std::abort();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const Finding finding = target->check(input)) {
    std::fprintf(stderr, "%.*s: %s\n  input %s\n", static_cast<int>(target_name.size()),
                 target_name.data(), finding->c_str(), Shown(input).c_str());
    std::abort();
  }
  return 0;
}

}  // namespace pelmo::fuzz
