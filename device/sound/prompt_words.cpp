#include "device/sound/prompt_words.h"

#include <array>

#include "device/ascii_text.h"

namespace pelmo {
namespace {

// Written for the ear: letters that operators spell out are given one by one ("V F O"), and
// numbers as words, so the synthesiser's own reading of digits and abbreviations plays no part.
// A lone "A" would be read as the article; joined to its neighbours it is the letter.
constexpr std::array<PromptWords, 58> kPrompts = {{
    // The clarifier and repeater menu.
    {"clairo", "clarifier options"},
    {"rptp", "repeater plus"},
    {"rpt-", "repeater minus"},
    {"rpts", "repeater simplex"},
    {"rxon", "receive clarifier on"},
    {"rxof", "receive clarifier off"},
    {"txon", "transmit clarifier on"},
    {"txof", "transmit clarifier off"},
    {"clcl", "clear clarifier"},
    // The sound option, the hour chime and the set-up dialog's voice test.
    {"voice", "voice"},
    {"oclock", "o'clock"},
    {"test", "voice test"},
    // Digits of frequencies and channels, and the hours of the chime.
    {"0", "zero"},
    {"1", "one"},
    {"2", "two"},
    {"3", "three"},
    {"4", "four"},
    {"5", "five"},
    {"6", "six"},
    {"7", "seven"},
    {"8", "eight"},
    {"9", "nine"},
    {"10", "ten"},
    {"11", "eleven"},
    {"12", "twelve"},
    // Frequency entry.
    {"freqs", "frequency set"},
    {"mainf", "main V F O"},
    {"subf", "sub V F O"},
    {"point", "point"},
    {"mhz", "megahertz"},
    // Mode select: the key followed by m.
    {"modes", "mode select"},
    {"1m", "L S B"},
    {"2m", "U S B"},
    {"3m", "C W wide"},
    {"4m", "C W narrow"},
    {"5m", "A M wide"},
    {"6m", "A M narrow"},
    {"7m", "F M"},
    {"8m", "R T T Y L S B"},
    {"9m", "R T T Y U S B"},
    {"0m", "packet L S B"},
    {"-m", "packet F M"},
    // Bandpass filter: the key followed by bw.
    {"bandws", "bandwidth"},
    {"1bw", "two point four kilohertz"},
    {"2bw", "two point zero kilohertz"},
    {"3bw", "five hundred hertz"},
    {"4bw", "two hundred fifty hertz"},
    // VFO functions.
    {"vfos", "V F O functions"},
    {"dualo", "dual on"},
    {"dualof", "dual off"},
    {"splito", "split on"},
    {"splitof", "split off"},
    {"abswap", "A-B swap"},
    {"atob", "A-to-B"},
    // Memory functions: go to and write, then the channel's two digits.
    {"cmem", "go to memory channel"},
    {"wmem", "write memory channel"},
    {"sch", "switched to channel"},
    {"wch", "written to channel"},
}};

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::span<const PromptWords> KnownPrompts() { return kPrompts; }

std::optional<std::string> WordsForPrompt(std::string_view name) {
  for (const PromptWords& prompt : kPrompts) {
    if (EqualsIgnoringCase(prompt.name, name)) return std::string(prompt.words);
  }
  if (name.empty()) return std::nullopt;
  for (const char c : name) {
    if (!IsLetterOrDigit(c)) return std::nullopt;
  }
  return std::string(name);
}

}  // namespace pelmo
