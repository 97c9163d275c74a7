/*
 * Converts a RadioState to the text of a state file and back. Writing goes setting by setting
 * under an explanatory header; reading cuts the text into lines, drops comments and hands each
 * remaining line to ParseLine, which picks the target by the first word. Errors travel up as
 * strings, empty meaning success, and ParseState puts the line number in front. Writer and reader
 * share their names and number codes only by agreement, so a setting changed on one side must be
 * changed on the other.
 */
#include "sim/state_file.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace pelmo::sim {
namespace {

// Each line has to begin with "#", since ParseState reads this text back along with the settings.
constexpr std::string_view kHeader =
    "# ft1000d-sim state. Loaded at start, written back at exit.\n"
    "# One setting a line; \"#\" starts a comment; settings left out keep their start values.\n"
    "# vfo_a, vfo_b, memory_tune: freq_10hz (10 Hz units), mode (0 LSB, 1 USB, 2 CW, 3 AM,\n"
    "#   4 FM, 5 RTTY, 6 PKT), filter (0 2.4 kHz or 6 kHz in AM, 1 2.0 kHz, 2 500 Hz, 3 250 Hz,\n"
    "#   4 2.4 kHz in AM; +128 RTTY upper side or PKT FM), rx_clarifier and tx_clarifier (0, 1),\n"
    "#   offset_10hz (-999 to 999), shift (0 simplex, 1 minus, 2 plus).\n"
    "#   memory_tune is what the main display shows while a memory channel is recalled.\n"
    "# dial: vfo, memory or memory_tune.  channel: the current memory channel, 1 to 99.\n"
    "# dual, split, main_lock, sub_lock: 0 or 1.\n"
    "# keypad: 1 while a frequency is being typed on the front panel (KB on the status line).\n"
    "# memory: the channel (1 to 99) and its 16 record bytes, as a line of a memory file;\n"
    "#   byte 1 above 128 marks an empty channel, byte 15 = 1 skips it in a memory scan.\n"
    "# Transmit and the tuner are not kept: the radio always starts receiving.\n";

// Indexed by the numeric value of DialMode in both directions, so the order must follow that enum:
// "memory" is index 1 and becomes DialMode 1.
constexpr std::string_view kDialNames[] = {"vfo", "memory", "memory_tune"};

std::string VfoLine(std::string_view name, const VfoState& vfo) {
  std::ostringstream line;
  // The casts to int make the stream print numbers; a uint8_t would otherwise go out as a
  // character, 65 as "A".
  line << name << " freq_10hz=" << vfo.freq_10hz << " mode=" << static_cast<int>(vfo.mode)
       << " filter=" << static_cast<int>(vfo.filter) << " rx_clarifier=" << vfo.rx_clarifier
       << " tx_clarifier=" << vfo.tx_clarifier << " offset_10hz=" << vfo.clarifier_offset_10hz
       << " shift=" << static_cast<int>(vfo.shift) << '\n';
  return line.str();
}

// The parts are views into text, which must outlive them. Empty parts are dropped, so repeated
// blanks between words count as one.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The bound includes text.size() because a trailing separator leaves start exactly there; the
  // last, empty part is then found and dropped.
  while (start <= text.size()) {
    const size_t end = text.find(separator, start);
    const std::string_view part =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// Accepts the number only if it uses up the whole text and lies within low to high. "12x", "+5",
// an empty text and a value too big for int all give nullopt, while "-999" parses.
std::optional<int> Number(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Reads the fields after a VFO name into vfo; returns what is wrong, or an empty text.
std::string ParseVfo(const std::vector<std::string_view>& words, VfoState& vfo) {
  // Word 0 is the VFO name. Fields may come in any order, a missing one keeps its value, and of a
  // repeated one the last counts.
  for (size_t i = 1; i < words.size(); ++i) {
    const size_t equals = words[i].find('=');
    if (equals == std::string_view::npos)
      return "expected name=value, got " + std::string(words[i]);
    const std::string_view key = words[i].substr(0, equals);
    const std::string_view text = words[i].substr(equals + 1);
    struct Field {
      std::string_view key;
      int low;
      int high;
    };
    // The ranges are checked before the casts below, so no out-of-range number reaches an enum or
    // a uint8_t. In 10 Hz units the frequency limits are 100 kHz and 29.99999 MHz. A new field
    // needs a row here and an assignment below.
    constexpr Field kFields[] = {
        {"freq_10hz", 10000, 2999999},
        {"mode", 0, 6},
        {"filter", 0, 255},
        {"rx_clarifier", 0, 1},
        {"tx_clarifier", 0, 1},
        {"offset_10hz", -999, 999},
        {"shift", 0, 2},
    };
    const Field* field = nullptr;
    for (const Field& f : kFields) {
      if (f.key == key) field = &f;
    }
    if (field == nullptr) return "unknown field " + std::string(key);
    const auto value = Number(text, field->low, field->high);
    if (!value) return "bad value for " + std::string(key);
    if (key == "freq_10hz") vfo.freq_10hz = static_cast<uint32_t>(*value);
    if (key == "mode") vfo.mode = static_cast<Mode>(*value);
    if (key == "filter") vfo.filter = static_cast<uint8_t>(*value);
    if (key == "rx_clarifier") vfo.rx_clarifier = *value == 1;
    if (key == "tx_clarifier") vfo.tx_clarifier = *value == 1;
    if (key == "offset_10hz") vfo.clarifier_offset_10hz = *value;
    if (key == "shift") vfo.shift = static_cast<RepeaterShift>(*value);
  }
  return "";
}

// Needs at least one word in line, which ParseState ensures by skipping blank lines. On an error
// state may be half changed, as ParseVfo writes field by field; ParseState then discards its copy.
std::string ParseLine(std::string_view line, RadioState& state) {
  const std::vector<std::string_view> words = Split(line, ' ');
  const std::string_view name = words[0];
  if (name == "vfo_a") return ParseVfo(words, state.vfo_a);
  if (name == "vfo_b") return ParseVfo(words, state.vfo_b);
  if (name == "memory_tune") return ParseVfo(words, state.memory_tune);
  if (words.size() != 2) return "expected one value after " + std::string(name);
  const std::string_view value = words[1];
  if (name == "memory") {
    // Channel and bytes form a single word, so a blank after a comma already fails the two-word
    // check above.
    const std::vector<std::string_view> numbers = Split(value, ',');
    if (numbers.size() != kRecordBytes + 1) return "a memory needs 17 numbers";
    const auto channel = Number(numbers[0], 1, kMemoryChannels);
    if (!channel) return "bad channel";
    DataRecord record{};
    for (size_t i = 0; i < kRecordBytes; ++i) {
      const auto byte = Number(numbers[i + 1], 0, 255);
      if (!byte) return "bad record byte " + std::to_string(i + 1);
      record[i] = static_cast<uint8_t>(*byte);
    }
    // Stored only once all 16 bytes have parsed. Channels count from 1 in the text and from 0 in
    // the array: channel 7 goes to index 6.
    state.memories[static_cast<size_t>(*channel - 1)] = record;
    return "";
  }
  if (name == "dial") {
    for (size_t i = 0; i < std::size(kDialNames); ++i) {
      if (value == kDialNames[i]) {
        state.dial_mode = static_cast<DialMode>(i);
        return "";
      }
    }
    return "dial is vfo, memory or memory_tune";
  }
  if (name == "channel") {
    const auto channel = Number(value, 1, kMemoryChannels);
    if (!channel) return "channel is 1 to 99";
    state.current_channel = *channel - 1;
    return "";
  }
  // Each name is paired with the flag it sets in the caller's state, so another 0-or-1 setting
  // needs only a row here and a line in StateText.
  const std::pair<std::string_view, bool*> switches[] = {
      {"dual", &state.dual},
      {"split", &state.split},
      {"main_lock", &state.main_dial_locked},
      {"sub_lock", &state.sub_dial_locked},
      {"keypad", &state.keypad_entry},
  };
  for (const auto& [key, flag] : switches) {
    if (name != key) continue;
    const auto on = Number(value, 0, 1);
    if (!on) return std::string(key) + " is 0 or 1";
    *flag = *on == 1;
    return "";
  }
  return "unknown setting " + std::string(name);
}

}  // namespace

std::string StateText(const RadioState& state) {
  std::string text(kHeader);
  text += VfoLine("vfo_a", state.vfo_a);
  text += VfoLine("vfo_b", state.vfo_b);
  text += VfoLine("memory_tune", state.memory_tune);
  text += "dial " + std::string(kDialNames[static_cast<size_t>(state.dial_mode)]) + '\n';
  text += "channel " + std::to_string(state.current_channel + 1) + '\n';
  text += "dual " + std::to_string(state.dual) + '\n';
  text += "split " + std::to_string(state.split) + '\n';
  text += "main_lock " + std::to_string(state.main_dial_locked) + '\n';
  text += "sub_lock " + std::to_string(state.sub_dial_locked) + '\n';
  text += "keypad " + std::to_string(state.keypad_entry) + '\n';
  for (int channel = 1; channel <= kMemoryChannels; ++channel) {
    text += "memory " + std::to_string(channel);
    for (const uint8_t byte : state.memories[static_cast<size_t>(channel - 1)])
      text += ',' + std::to_string(byte);
    text += '\n';
  }
  return text;
}

StateParse ParseState(std::string_view text, const RadioState& base) {
  // Works on a copy, so settings left out keep base's values and a bad line yields no state at
  // all.
  RadioState state = base;
  int line_number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // For a last line without a newline end is text.size(), so start passes it and the loop ends.
    start = end + 1;
    // Counted before blank and comment lines are skipped, so that the number in an error matches
    // what an editor shows.
    ++line_number;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    // Tabs and a carriage return from another system's editor count as blanks.
    std::string cleaned(line);
    for (char& c : cleaned) {
      if (c == '\t' || c == '\r') c = ' ';
    }
    if (cleaned.find_first_not_of(' ') == std::string::npos) continue;
    const std::string error = ParseLine(cleaned, state);
    if (!error.empty()) return {std::nullopt, "line " + std::to_string(line_number) + ": " + error};
  }
  return {state, ""};
}

}  // namespace pelmo::sim
